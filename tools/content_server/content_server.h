#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "services/result.h"

namespace dp::content {

// Serves a content-server tree over HTTP on 127.0.0.1, for tests and for
// trying downloads by hand. Start and Stop from one thread; requests are
// answered on the server's own threads.
class ContentServer {
 public:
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
  ContentServer() = default;
  httplib::Server server_;
  std::thread thread_;
  std::string root_;
  int port_ = 0;
};

}  // namespace dp::content
