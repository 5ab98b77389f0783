#pragma once

// Keeps only what the board needs from the recording records until the recorder's own files exist.

#include <string>
#include <vector>

#include "recording/record.h"

namespace dp {

// One recording: its events in ascending time.
struct Records {
  std::string name;
  std::string id;
  float timeLength = 0;
  std::string kitId;
  std::string kitName;
  std::vector<Record> itemRecord;
};

}  // namespace dp
