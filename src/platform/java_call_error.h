#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "services/log/log.h"

namespace dp {

// A failure raised by the Java side of a bridge call (a missing class or
// method, a Java exception). The ads bridge does not swallow it: it reaches
// the code that made the call, as a Java exception would. Engine hooks, UI
// listeners, tasks and messages catch and log it, so it never ends the app.
class JavaCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs call and logs a failure it throws as an error under what, for the
// start-up steps: no failed Java call stops the launch.
template <class Call>
void Guarded(const char* what, Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    Log::Error(std::string(what) + ": " + error.what());
  }
}

}  // namespace dp
