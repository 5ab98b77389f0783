#pragma once

#include <httplib.h>

#include <chrono>

namespace dp::content {

// An HTTP server that gives every connection one request and a deadline to
// send it in. A client that trickles its request line and headers a byte at
// a time keeps each single read inside any read timeout, so per-read
// timeouts alone let a handful of such clients hold every worker thread; the
// deadline counts from the moment a worker takes the connection, whatever
// the client sends. Answers carry
// "Connection: close", so the next request comes on a new connection and
// gets a new deadline. Configure before listening; requests are handled on
// the server's worker threads.
class RequestDeadlineServer : public httplib::Server {
 public:
  explicit RequestDeadlineServer(std::chrono::milliseconds requestDeadline, std::chrono::milliseconds writeTimeout);

  // After binding: the bound socket queues this many connections that wait
  // to be accepted. The default queue of five turns a burst of connections
  // into retries the clients' systems make a second and more later.
  bool SetBacklog(int connections);

 private:
  bool process_and_close_socket(socket_t sock) override;

  std::chrono::milliseconds requestDeadline_;
  std::chrono::milliseconds writeTimeout_;
};

}  // namespace dp::content
