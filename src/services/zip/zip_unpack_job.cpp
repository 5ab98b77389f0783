/*
 * Runs each unpack on a thread of its own and passes the result back to the main thread. Both
 * start calls go through StartJob, which takes a ticket from the main-thread queue and starts a
 * thread that writes the bytes if there are any, unpacks, and completes the ticket with a call to
 * onDone. A process-wide list owns the threads: finished ones are joined at the next start, the
 * rest at program end.
 */
#include "services/zip/zip_unpack_job.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "services/engine/main_thread_queue.h"
#include "services/files/files.h"

namespace dp {
namespace {

// The unpack threads, joined when the program ends: an unpack still running
// then finishes before the main-thread queue it reports to goes away (the
// queue is made first, so it is destroyed last).
class UnpackWorkers {
 public:
  static UnpackWorkers& Instance() {
    MainThreadQueue::Instance();
    static UnpackWorkers workers;
    return workers;
  }
  ~UnpackWorkers() {
    std::lock_guard lock(mutex_);
    // Joining under the lock cannot deadlock on the gate, because StartJob copies it before the
    // thread starts.
    for (auto& worker : workers_) worker.thread.join();
  }

  void Run(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    // Only threads that have set their flag, their last step, are joined, so a start hardly waits.
    std::erase_if(workers_, [](Worker& worker) {
      if (!*worker.isDone) return false;
      worker.thread.join();
      return true;
    });
    // Shared with the thread, because the Worker holding it moves when the vector grows or erases.
    auto isDone = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([work = std::move(work), isDone] {
                          work();
                          *isDone = true;
                        }),
                        isDone});
  }

  void SetGate(std::function<void()> gate) {
    std::lock_guard lock(mutex_);
    gate_ = std::move(gate);
  }
  std::function<void()> Gate() {
    std::lock_guard lock(mutex_);
    return gate_;
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> isDone;
  };
  std::mutex mutex_;
  std::vector<Worker> workers_;
  std::function<void()> gate_;
};

}  // namespace

namespace {

void StartJob(std::shared_ptr<std::vector<std::uint8_t>> bytes, std::string archivePath, std::string targetFolder,
              UnpackLimits limits, ZipUnpackJob::Done onDone) {
  UnpackWorkers& workers = UnpackWorkers::Instance();
  // Taken before the thread starts, so the queue knows of the work from the moment Start returns.
  auto ticket = std::make_shared<WorkTicket>(MainThreadQueue::Instance().StartWork());
  workers.Run([ticket, bytes = std::move(bytes), archivePath = std::move(archivePath),
               targetFolder = std::move(targetFolder), limits, onDone = std::move(onDone),
               gate = workers.Gate()]() mutable {
    if (gate) gate();
    Status result;
    if (bytes) result = Files::WriteBytes(archivePath, *bytes);
    // A default Status is a success, so without bytes this runs directly; a failed write skips it
    // and is reported instead.
    if (result) result = ZipArchive::Unpack(archivePath, targetFolder, limits);
    ticket->Complete([onDone = std::move(onDone), result = std::move(result)]() mutable {
      if (onDone) onDone(std::move(result));
    });
  });
}

}  // namespace

void ZipUnpackJob::Start(std::string archivePath, std::string targetFolder, UnpackLimits limits, Done onDone) {
  StartJob(nullptr, std::move(archivePath), std::move(targetFolder), limits, std::move(onDone));
}

void ZipUnpackJob::StartFromBytes(std::vector<std::uint8_t> bytes, std::string archivePath, std::string targetFolder,
                                  UnpackLimits limits, Done onDone) {
  StartJob(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes)), std::move(archivePath),
           std::move(targetFolder), limits, std::move(onDone));
}

void ZipUnpackJob::SetWorkerGateForTests(std::function<void()> gate) {
  UnpackWorkers::Instance().SetGate(std::move(gate));
}

}  // namespace dp
