#pragma once

#include <string>
#include <vector>

namespace dp {

// One configured ad unit: ID is the kind and the network word ("BANNER
// ADMOB"), UnitID the unit id as configured, Sort the network's rank.
struct ItemAds {
  std::string ID;
  std::string UnitID;
  int Sort = 0;
};

// The ad configuration sent once to the Java side. Plain data: any thread.
struct DataLocal {
  std::string test_ads;  // "1" or "0"
  std::string delay;     // decimal
  std::vector<ItemAds> data;

  // Compact JSON, keys "test_ads", "delay", "data"; each unit "ID", "UnitID", "Sort".
  std::string ToJson() const;
};

}  // namespace dp
