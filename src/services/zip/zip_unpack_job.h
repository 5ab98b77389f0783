#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/result.h"
#include "services/zip/zip_archive.h"

namespace dp {

// ZipArchive::Unpack on a worker thread, so that checking and inflating a kit
// or a pack does not hold the frame loop: the board keeps playing and drawing
// meanwhile. The answer comes back on the main thread through the main-thread
// queue (a headless run waits for it before its next frame, as for a web
// request).
//
// Start is called on the main thread; onDone runs once, on the main thread.
// The caller runs one unpack per archive and target folder at a time.
class ZipUnpackJob {
 public:
  using Done = std::function<void(Status)>;

  static void Start(std::string archivePath, std::string targetFolder, UnpackLimits limits, Done onDone);
  // The same for an archive still in memory (a download): the bytes are
  // first written to archivePath, on the worker too.
  static void StartFromBytes(std::vector<std::uint8_t> bytes, std::string archivePath, std::string targetFolder,
                             UnpackLimits limits, Done onDone);

  // Tests only: runs on the worker before it unpacks, so a test can hold the
  // unpack while it steps frames. An empty function removes it.
  static void SetWorkerGateForTests(std::function<void()> gate);
};

}  // namespace dp
