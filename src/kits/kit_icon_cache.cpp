/*
 * Pairs a list in order of use with a map of iterators into it, so finding an icon and moving it
 * to the front need no walk through the list.
 */
#include "kits/kit_icon_cache.h"

namespace dp {
namespace {

std::size_t SizeOf(const Image& icon) { return icon.rgba.size(); }

}  // namespace

std::shared_ptr<const Image> KitIconCache::Find(const std::string& address) {
  auto found = index_.find(address);
  if (found == index_.end()) return nullptr;
  // splice relinks the node without copying it, so the iterator kept in index_ stays valid.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->second;
}

void KitIconCache::Put(const std::string& address, std::shared_ptr<const Image> icon) {
  if (!icon) return;
  if (auto found = index_.find(address); found != index_.end()) {
    bytes_ -= SizeOf(*found->second->second);
    order_.erase(found->second);
    index_.erase(found);
  }
  // An icon bigger than the whole budget is shown but not kept.
  if (SizeOf(*icon) > budget_) return;
  bytes_ += SizeOf(*icon);
  order_.emplace_front(address, std::move(icon));
  index_[address] = order_.begin();
  while (bytes_ > budget_ && !order_.empty()) {
    bytes_ -= SizeOf(*order_.back().second);
    // Erased before pop_back, which destroys the key read here.
    index_.erase(order_.back().first);
    order_.pop_back();
  }
}

}  // namespace dp
