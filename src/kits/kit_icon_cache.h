#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "services/image/image.h"

namespace dp {

// The icons of server kits fetched on this screen, by address, the most
// recently used kept up to a budget of decoded bytes. A row scrolled out of
// view gives its icon up; scrolled back, it finds it here instead of asking
// the server again, and a long list scrolled end to end costs no more than
// the budget. Main thread only.
class KitIconCache {
 public:
  // About sixty icons of 256 × 256.
  static constexpr std::size_t kDefaultBudgetBytes = std::size_t{16} << 20;

  explicit KitIconCache(std::size_t budgetBytes = kDefaultBudgetBytes) : budget_(budgetBytes) {}

  // The icon of address, now the most recently used; nullptr when not kept.
  std::shared_ptr<const Image> Find(const std::string& address);
  // Keeps icon under address, dropping the least recently used past the budget.
  void Put(const std::string& address, std::shared_ptr<const Image> icon);
  std::size_t Count() const { return order_.size(); }
  std::size_t Bytes() const { return bytes_; }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<const Image>>;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace dp
