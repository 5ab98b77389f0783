#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

// Limits of one GET. The defaults suit the content server's archives.
struct WebOptions {
  long connectTimeoutSeconds = 15;
  long totalTimeoutSeconds = 300;
  // A transfer slower than this many bytes a second for lowSpeedSeconds is cut.
  long lowSpeedBytesPerSecond = 100;
  long lowSpeedSeconds = 30;
  std::size_t maxBodyBytes = std::size_t{256} << 20;
  long maxRedirects = 3;
  // Hosts reached without a proxy; "*" for none at all (tests on loopback).
  std::string noProxy;
};

struct WebResponse {
  long status = 0;  // 200 for a file URL
  std::string url;  // after redirects
  std::vector<std::uint8_t> bytes;
  std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

struct WebRequestState;

// A GET of an http, https or file address, run on a worker thread of the
// WebClient; its callback runs once on the main thread with the body or an
// error. Get and Cancel are called on the main thread only.
class WebRequest {
 public:
  using Callback = std::function<void(Result<WebResponse>)>;

  WebRequest() = default;
  static WebRequest Get(const std::string& url, const WebOptions& options, Callback onDone);
  static WebRequest Get(const std::string& url, Callback onDone) { return Get(url, WebOptions{}, std::move(onDone)); }

  // The callback will not run; a transfer in progress is aborted.
  void Cancel();
  // True once the callback has run or the request was cancelled.
  bool IsDone() const;
  // Bytes of the body received so far, and the length the server announced
  // (0 when it gave none), as the transfer goes.
  std::uint64_t BytesReceived() const;
  std::uint64_t BytesExpected() const;

 private:
  friend class WebClient;
  explicit WebRequest(std::shared_ptr<WebRequestState> state) : state_(std::move(state)) {}
  std::shared_ptr<WebRequestState> state_;
};

}  // namespace dp
