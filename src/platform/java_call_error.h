#pragma once

#include <stdexcept>
#include <string>

namespace dp {

// A failure raised by the Java side of a bridge call (a missing class or
// method, a Java exception). The ads bridge does not swallow it: it reaches
// the code that made the call, as a Java exception would. Engine hooks, UI
// listeners, tasks and messages catch and log it, so it never ends the app.
class JavaCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace dp
