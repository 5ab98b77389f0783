#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "content_server/request_deadline_server.h"
#include "services/result.h"

namespace dp::content {

// Serves a content-server tree over HTTP on 127.0.0.1, for tests and for
// trying downloads by hand. Only files whose real location lies inside the
// root are served: a symbolic link that leads out of it answers 404, one
// that stays inside is followed. A client gets a few seconds to send its
// request and is dropped after that, and there are enough workers that a
// crowd of slow clients leaves room for the others. Start and Stop from one
// thread; requests are answered on the server's own threads.
class ContentServer {
 public:
  // A client that has not sent its whole request by then is dropped.
  static constexpr std::chrono::milliseconds kRequestDeadline{3000};
  static constexpr std::chrono::milliseconds kWriteTimeout{5000};
  // Connections answered at once; more wait for a free worker.
  static constexpr int kWorkers = 64;

  // port 0 takes any free port.
  static Result<std::unique_ptr<ContentServer>> Start(const std::string& root, int port);
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:" + port + "/": the mirror root to hand to --mirror.
  std::string Origin() const;
  void Stop();

 private:
  ContentServer() : server_(kRequestDeadline, kWriteTimeout) {}
  // Whether the real location of what a request names lies inside the root.
  bool IsInsideRoot(const std::string& requestPath) const;

  RequestDeadlineServer server_;
  std::thread thread_;
  std::string root_;
  std::filesystem::path realRoot_;
  int port_ = 0;
};

}  // namespace dp::content
