/*
 * Carries a message to the main thread by posting a closure that owns its three strings. The sink
 * is looked up when the closure runs, so one installed after Send but before the drain still
 * receives the message.
 */
#include "services/bridge/bridge_messages.h"

#include <mutex>

#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

BridgeMessages::Sink& SinkSlot() {
  static BridgeMessages::Sink sink;
  return sink;
}

}  // namespace

void BridgeMessages::SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  SinkSlot() = std::move(sink);
}

void BridgeMessages::Send(std::string objectName, std::string method, std::string text) {
  MainThreadQueue::Instance().Post(
      [objectName = std::move(objectName), method = std::move(method), text = std::move(text)] {
        Sink sink;
        {
          // Only the copy is made under the lock; a sink that itself calls SetSink would otherwise
          // deadlock on this non-recursive mutex.
          std::lock_guard lock(SinkMutex());
          sink = SinkSlot();
        }
        if (!sink) {
          Log::Warning("Bridge: no receiver for message " + objectName + "." + method);
          return;
        }
        sink(objectName, method, text);
      });
}

}  // namespace dp
