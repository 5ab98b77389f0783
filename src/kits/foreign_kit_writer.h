#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/json_data.h"
#include "kits/foreign_kit.h"
#include "services/engine/await_request.h"
#include "services/result.h"

namespace dp {

// Turns a ForeignKit into a kit folder of ours: the kit document and one WAV
// a sample (16-bit, 44.1 kHz, its own channels), every sample converted once.
//
// Instruments fill group 1 a0 … c4, then group 2; past kMaxPads they are
// dropped with a note saying how many. Each pad's own sound file (its
// combined id + ".wav") is its loudest layer, so every reader of our kits
// plays the kit; a pad of more than one plain layer lists all of them as
// "layers", the loudest naming the pad's own file and the others named
// combined id + "_" + n + ".wav". A sample that cannot be read is left out
// with a note; a pad left with no sound goes, also with a note.
//
// Write is called on the main thread and answers there; the conversions run
// on the worker pool, a few at a time, and move progress->fraction from 0 to
// 1. Once progress->cancelled turns true no new conversion starts, the
// folder is emptied of what was written and the answer is a failure.
class ForeignKitWriter {
 public:
  static constexpr std::size_t kMaxPads = 30;

  // One sample to convert and the kit files it becomes (several when
  // instruments share a sample: converted once, then copied).
  struct Conversion {
    std::string source;
    std::vector<std::string> files;
  };
  struct Plan {
    JsonData document;
    std::vector<Conversion> conversions;
    std::vector<std::string> notes;
  };
  struct Written {
    JsonData document;
    std::vector<std::string> notes;  // the kit's notes and the writer's own
  };

  // What Write does, before any file is touched. The document has no id:
  // the import gives it one.
  static Plan MakePlan(const ForeignKit& kit);

  // folder ends with "/" and exists; the kit's files go directly in it.
  static AwaitRequest<Result<Written>> Write(ForeignKit kit, std::string folder,
                                             std::shared_ptr<ImportProgress> progress);

  // The same with a callback, called once on the main thread (a run without
  // tasks, such as a benchmark, drains the main-thread queue for it).
  static void Start(ForeignKit kit, std::string folder, std::shared_ptr<ImportProgress> progress,
                    std::function<void(Result<Written>)> onDone);
};

}  // namespace dp
