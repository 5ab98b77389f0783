#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dp {

// Kit id → entry, iterated in insertion order, where an entry added after
// removals takes the place of the most recently removed one. Other screens
// walk the user list in this order, so it must stay the same from run to run
// of the same actions. Main thread only.
template <class T>
class KitMap {
 public:
  bool Contains(const std::string& id) const { return index_.contains(id); }
  std::size_t Count() const { return index_.size(); }

  // The entry of id, or nullptr.
  T* Find(const std::string& id) {
    auto found = index_.find(id);
    return found == index_.end() ? nullptr : &slots_[found->second]->second;
  }
  const T* Find(const std::string& id) const {
    auto found = index_.find(id);
    return found == index_.end() ? nullptr : &slots_[found->second]->second;
  }

  // False, changing nothing, when id is already there.
  bool Add(const std::string& id, T value) {
    if (Contains(id)) return false;
    std::size_t slot;
    if (!freeSlots_.empty()) {
      slot = freeSlots_.back();
      freeSlots_.pop_back();
      slots_[slot].emplace(id, std::move(value));
    } else {
      slot = slots_.size();
      slots_.emplace_back(std::in_place, id, std::move(value));
    }
    index_[id] = slot;
    return true;
  }

  bool Remove(const std::string& id) {
    auto found = index_.find(id);
    if (found == index_.end()) return false;
    slots_[found->second].reset();
    freeSlots_.push_back(found->second);
    index_.erase(found);
    return true;
  }

  void Clear() {
    slots_.clear();
    freeSlots_.clear();
    index_.clear();
  }

  // (id, entry) in iteration order.
  std::vector<std::pair<std::string, T>> Entries() const {
    std::vector<std::pair<std::string, T>> entries;
    for (const auto& slot : slots_) {
      if (slot) entries.push_back(*slot);
    }
    return entries;
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& slot : slots_) {
      if (slot) ids.push_back(slot->first);
    }
    return ids;
  }

 private:
  std::vector<std::optional<std::pair<std::string, T>>> slots_;
  std::vector<std::size_t> freeSlots_;
  std::map<std::string, std::size_t> index_;
};

}  // namespace dp
