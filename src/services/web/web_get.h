#pragma once

#include <memory>
#include <optional>
#include <string>

#include "services/engine/await_request.h"
#include "services/web/web_request.h"

namespace dp {

// One GET a task awaits:
//
//   Result<WebResponse> response = co_await WebGet(url, options);
//
// The transfer starts when the WebGet is made; a task that needs the
// transfer while it waits (to show its progress or cancel it) names it first:
//
//   WebGet download(url, options);
//   row->ShowProgressOf(download.Request());
//   Result<WebResponse> response = co_await download;
//
// Awaiting it directly is safe with g++ 12: the callbacks and the default
// options are made inside WebGet, not in the co_await expression (where that
// compiler destroys a lambda's captures and a default argument twice). A task stopped while it waits drops the answer;
// the transfer itself runs on unless cancelled through Request().
//
// Main thread only.
class WebGet {
 public:
  WebGet(const std::string& url, const WebOptions& options);
  // No default argument: g++ 12 destroys one made in a co_await expression
  // twice, so the default options are made in here.
  explicit WebGet(const std::string& url);

  WebRequest& Request() { return request_; }

  bool await_ready() const noexcept { return false; }
  bool await_suspend(Task::Handle task) { return awaiter_.await_suspend(task); }
  Result<WebResponse> await_resume() { return awaiter_.await_resume(); }

 private:
  using Awaiter = AwaitRequest<Result<WebResponse>>;
  // The answer meets the awaiting task here, whichever comes first.
  struct Meeting {
    std::optional<Result<WebResponse>> answer;
    Awaiter::Done done;
  };

  std::shared_ptr<Meeting> meeting_;
  WebRequest request_;
  Awaiter awaiter_;
};

}  // namespace dp
