/*
 * Runs each HTTP connection against one fixed deadline for reading the request, instead of a
 * timeout that starts afresh with each read. The server hook wraps the accepted socket in a
 * stream, lets the library parse and answer a single request through it, then closes the socket.
 * The stream waits with poll before it touches the socket, and reads through a small buffer.
 */
#include "content_server/request_deadline_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

namespace dp::content {
namespace {

using Clock = std::chrono::steady_clock;

// For a family other than IPv4 or IPv6, ip becomes empty and port keeps its value.
void Address(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// Waits for events on the socket until the time runs out; false then.
bool WaitFor(int sock, short events, std::chrono::milliseconds time) {
  pollfd entry{sock, events, 0};
  while (true) {
    // poll takes a negative timeout as "wait forever", so a deadline already passed, say by 20 ms,
    // has to become 0: look once and return.
    int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(time.count(), 0)));
    // poll also reports hang-ups and errors here; the recv or send that follows then returns them.
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// The connection as the request parser sees it: every read waits at most
// until the request's deadline, every write at most the write timeout.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int sock, Clock::time_point deadline, std::chrono::milliseconds writeTimeout)
      : sock_(sock), deadline_(deadline), writeTimeout_(writeTimeout) {}

  // Bytes already buffered count as readable even when the socket is silent or the deadline has
  // passed.
  bool is_readable() const override { return begin_ < end_ || WaitFor(sock_, POLLIN, Remaining()); }
  bool is_writable() const override { return WaitFor(sock_, POLLOUT, writeTimeout_); }

  // Returns the bytes copied, 0 when the peer has closed, or -1 on an error or a missed deadline.
  // It may return fewer than asked for.
  ssize_t read(char* ptr, size_t size) override {
    // The parser reads a line a byte at a time: serve it from a buffer.
    if (begin_ == end_) {
      if (!WaitFor(sock_, POLLIN, Remaining())) return -1;
      ssize_t got;
      do {
        got = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<size_t>(got);
    }
    // If recv brought 300 bytes and the parser asks for 1, it gets 1 and 299 stay for later calls;
    // the socket is not read again until all 300 are used.
    size_t count = std::min(size, end_ - begin_);
    std::copy_n(buffer_.data() + begin_, count, ptr);
    begin_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t sent;
    do {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
      // could end the process. Fewer bytes than size may go out, and the count says how many.
      sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Address(address, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Address(address, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // Goes negative once the deadline has passed; WaitFor copes with that.
  std::chrono::milliseconds Remaining() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  }

  int sock_;
  Clock::time_point deadline_;
  std::chrono::milliseconds writeTimeout_;
  std::array<char, 4096> buffer_{};
  // The unread bytes are buffer_[begin_, end_); equal indices mean empty, and begin_ never passes
  // end_.
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace

RequestDeadlineServer::RequestDeadlineServer(std::chrono::milliseconds requestDeadline,
                                             std::chrono::milliseconds writeTimeout)
    : requestDeadline_(requestDeadline), writeTimeout_(writeTimeout) {}

// Needs a bound socket, so call it after binding; without one it returns false.
bool RequestDeadlineServer::SetBacklog(int connections) {
  // Listening again on a listening socket changes only its queue.
  return svr_sock_ != INVALID_SOCKET && ::listen(svr_sock_, connections) == 0;
}

bool RequestDeadlineServer::process_and_close_socket(socket_t sock) {
  bool handled = false;
  {
    // The clock starts when a worker takes up the connection, so time spent queued for a worker
    // does not count. The inner block ends the stream before its socket is closed.
    DeadlineStream stream(sock, Clock::now() + requestDeadline_, writeTimeout_);
    bool closed = false;
    // The true asks for the connection to close after this response, in keeping with the single
    // call here: no second request is read.
    handled = process_request(stream, true, closed, nullptr);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return handled;
}

}  // namespace dp::content
