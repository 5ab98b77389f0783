#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/result.h"

namespace dp {

// One entry of the install list: a packaged file and where its copy goes.
struct FileDataApp {
  std::string source;  // relative to the packaged content folder
  std::string dest;    // relative to the data folder

  // The install list, a JSON array of {"source", "dest"}. A list that does
  // not parse, or an entry without both texts, refuses the whole list, naming
  // the entry: half a list would be taken for a complete install.
  static Result<std::vector<FileDataApp>> ParseList(std::string_view text);

  friend bool operator==(const FileDataApp&, const FileDataApp&) = default;
};

}  // namespace dp
