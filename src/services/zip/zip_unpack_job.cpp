/*
 * Runs an unpack on the worker pool and hands its Status to the caller's callback. Both entry
 * points meet in StartJob, which gives the pool two functions: the work, and the delivery of the
 * result. The test gate is the one piece of state shared between jobs, guarded by a mutex.
 */
#include "services/zip/zip_unpack_job.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "services/engine/worker_pool.h"
#include "services/files/files.h"

namespace dp {
namespace {

// Lets a test hold every unpack on its worker until it opens the gate.
class UnpackGate {
 public:
  static UnpackGate& Instance() {
    static UnpackGate gate;
    return gate;
  }
  void Set(std::function<void()> gate) {
    std::lock_guard lock(mutex_);
    gate_ = std::move(gate);
  }
  // Hands out a copy, so the gate runs outside the lock and a gate that blocks does not block Set.
  std::function<void()> Get() {
    std::lock_guard lock(mutex_);
    return gate_;
  }

 private:
  std::mutex mutex_;
  std::function<void()> gate_;
};

// Null bytes mean the archive is already on disk. The gate is read here, when the job is made, so
// a later Set affects later jobs only. The atomics that limits points to must outlive the job.
void StartJob(std::shared_ptr<std::vector<std::uint8_t>> bytes, std::string archivePath, std::string targetFolder,
              UnpackLimits limits, ZipUnpackJob::Done onDone) {
  WorkerPool::Instance().Run<Status>(
      [bytes = std::move(bytes), archivePath = std::move(archivePath), targetFolder = std::move(targetFolder), limits,
       gate = UnpackGate::Instance().Get()] {
        if (gate) gate();
        Status result;
        if (bytes) result = Files::WriteBytes(archivePath, *bytes);
        // A failed write skips the unpack and becomes the answer itself.
        if (result) result = ZipArchive::Unpack(archivePath, targetFolder, limits);
        return result;
      },
      [onDone = std::move(onDone)](Status result) mutable {
        if (onDone) onDone(std::move(result));
      });
}

}  // namespace

void ZipUnpackJob::Start(std::string archivePath, std::string targetFolder, UnpackLimits limits, Done onDone) {
  StartJob(nullptr, std::move(archivePath), std::move(targetFolder), limits, std::move(onDone));
}

void ZipUnpackJob::StartFromBytes(std::vector<std::uint8_t> bytes, std::string archivePath, std::string targetFolder,
                                  UnpackLimits limits, Done onDone) {
  // Held by shared pointer, so copying the job's function does not copy the archive.
  StartJob(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes)), std::move(archivePath),
           std::move(targetFolder), limits, std::move(onDone));
}

void ZipUnpackJob::SetWorkerGateForTests(std::function<void()> gate) { UnpackGate::Instance().Set(std::move(gate)); }

}  // namespace dp
