#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/result.h"

namespace dp::content {

// The generator's work list: independent jobs run on every core, since a clean
// build waits for them. Add jobs from one thread, then RunAll.
class Jobs {
 public:
  void Add(std::function<Status()> job) { jobs_.push_back(std::move(job)); }
  size_t Count() const { return jobs_.size(); }
  // Runs every job; the first failures are reported together.
  Status RunAll(unsigned threads = 0);

 private:
  std::vector<std::function<Status()>> jobs_;
};

}  // namespace dp::content
