#pragma once

#include <functional>
#include <string>

namespace dp {

// Messages from the Java side to a named object of the application, with one
// text argument (the engine's SendMessage). Send may be called from any thread
// but the audio thread; the sink always runs on the main thread, at the next
// drain of the main-thread queue. SetSink is called by the program at start-up.
class BridgeMessages {
 public:
  using Sink = std::function<void(const std::string& objectName, const std::string& method, const std::string& text)>;

  static void SetSink(Sink sink);
  static void Send(std::string objectName, std::string method, std::string text);
};

}  // namespace dp
