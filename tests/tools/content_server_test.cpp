/*
 * Runs the content server in the test process on a folder of small files and talks to it over
 * loopback. One test holds many raw connections open with unfinished requests and measures both a
 * normal request and the moment the server drops the slow ones. The others use an HTTP client to
 * compare answers with what lies in the folder. Each test declares its folder before the server,
 * so the server goes first and the files outlast it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "content/server_layout.h"
#include "content_server/content_server.h"
#include "platform/packaged_content.h"
#include "tools/content_checks.h"

namespace dp::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The stream is a temporary, so the text is flushed and the file closed before the function
// returns.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A client that sends its request line and then a header line now and then,
// never the blank line that ends the headers.
class SlowClient {
 public:
  // A failed connect leaves isOpen_ false, which turns every later Send into a no-op; the test
  // asserts IsOpen right after construction.
  explicit SlowClient(int port) {
    sock_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    isOpen_ = ::connect(sock_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    Send("GET /a.txt HTTP/1.1\r\n");
  }
  ~SlowClient() { ::close(sock_); }
  SlowClient(const SlowClient&) = delete;
  SlowClient& operator=(const SlowClient&) = delete;

  bool IsOpen() const { return isOpen_; }
  int Socket() const { return sock_; }
  // Each line is a complete header with a new name, such as "X-Line-1: slow", so the server keeps
  // receiving bytes while the request stays unfinished.
  void SendNextLine() { Send("X-Line-" + std::to_string(++lines_) + ": slow\r\n"); }
  // The server closed the connection (or answered, which it must not).
  void SeeWhetherDropped() {
    char byte;
    // A result of 0 means the server closed its end and 1 means a byte of an answer came; both
    // count as dropped. With nothing to read the call returns -1 and the client stays open.
    if (isOpen_ && ::recv(sock_, &byte, 1, MSG_DONTWAIT) >= 0) {
      isOpen_ = false;
      droppedAt_ = Clock::now();
    }
  }
  Clock::time_point DroppedAt() const { return droppedAt_; }

 private:
  // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
  // end the test program.
  void Send(const std::string& text) {
    if (isOpen_ && ::send(sock_, text.data(), text.size(), MSG_NOSIGNAL) < 0) isOpen_ = false;
  }
  int sock_ = -1;
  bool isOpen_ = false;
  int lines_ = 0;
  Clock::time_point droppedAt_{};
};

// Waits up to the given time for any of the clients' connections to be
// closed by the server; this paces the header lines as well.
void WaitForClose(std::vector<std::unique_ptr<SlowClient>>& clients, milliseconds time) {
  // Dropped clients are left out: a closed connection stays readable and would make poll return at
  // once, with no pacing.
  std::vector<pollfd> entries;
  for (const auto& client : clients) {
    if (client->IsOpen()) entries.push_back({client->Socket(), POLLIN, 0});
  }
  // poll returns at the first close, so the time recorded for a drop lies near the real one.
  if (!entries.empty()) ::poll(entries.data(), entries.size(), static_cast<int>(time.count()));
  for (auto& client : clients) client->SeeWhetherDropped();
}

TEST(ContentServerUnderLoad, ThirtyTwoSlowClientsLeaveRoomForANormalOneAndAreDroppedAtTheirDeadline) {
  TempFolder folder;
  WriteFile(folder.Path() / "a.txt", "served");
  auto server = content::ContentServer::Start(folder.Path().string(), 0);
  ASSERT_TRUE(server) << server.error().message;
  const int port = (*server)->Port();

  // Taken before the first connect and used as the start for all 32 clients, so a later client's
  // measured time includes the connects before it. The tolerances at the end absorb that.
  const Clock::time_point connected = Clock::now();
  std::vector<std::unique_ptr<SlowClient>> slow;
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::make_unique<SlowClient>(port));
    ASSERT_TRUE(slow.back()->IsOpen()) << "slow client " << i << " could not connect";
  }
  // A few lines each, so every one of them holds a worker.
  for (int round = 0; round < 3; ++round) {
    // Three rounds of up to 150 ms keep the connections busy for about 450 ms before the normal
    // client asks.
    for (auto& client : slow) client->SendNextLine();
    WaitForClose(slow, milliseconds(150));
  }

  // A thread of its own, so this one can keep feeding the slow clients. It captures just the port
  // and shares no client with the loop below.
  auto normal = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(8, 0);
    const Clock::time_point asked = Clock::now();
    auto answer = client.Get("/a.txt");
    return std::make_pair(answer && answer->status == 200 && answer->body == "served", Clock::now() - asked);
  });
  // The slow clients go on trickling while the normal one is served, until
  // the server drops them or the test gives up on it.
  const Clock::time_point giveUp = connected + content::ContentServer::kRequestDeadline + std::chrono::seconds(4);
  auto anyOpen = [&] {
    for (const auto& client : slow) {
      if (client->IsOpen()) return true;
    }
    return false;
  };
  // The time limit turns a server that holds a client for good into a failed assertion below
  // instead of an endless loop.
  while (anyOpen() && Clock::now() < giveUp) {
    for (auto& client : slow) client->SendNextLine();
    WaitForClose(slow, milliseconds(200));
  }

  auto [served, took] = normal.get();
  EXPECT_TRUE(served);
  EXPECT_LT(took, std::chrono::seconds(2)) << "the normal client waited behind the slow ones";
  for (std::size_t i = 0; i < slow.size(); ++i) {
    // Must hold before DroppedAt is read, which has no meaning for a client still connected.
    ASSERT_FALSE(slow[i]->IsOpen()) << "slow client " << i << " is still held after "
                                    << std::chrono::duration_cast<milliseconds>(Clock::now() - connected).count()
                                    << " ms";
    // The window has two sides: dropping early would cut off requests still within their time, and
    // a deadline restarted by each header line would let a trickling client stay.
    const auto held = slow[i]->DroppedAt() - connected;
    EXPECT_GE(held, content::ContentServer::kRequestDeadline - milliseconds(100)) << "slow client " << i;
    EXPECT_LE(held, content::ContentServer::kRequestDeadline + milliseconds(1500)) << "slow client " << i;
  }
}

// A list built for the local origin (--base-url http://127.0.0.1:8631/) still
// points at this server, whichever port it got.
TEST(ContentServerRoot, AListWrittenForTheLocalOriginNamesTheServersOwnAddress) {
  TempFolder folder;
  const fs::path root = folder.Path() / "root";
  const std::string kits = std::string(packaged::kServerKitsFolder);
  const std::string origin(content::kLocalOrigin);
  // The first entry starts with the local origin and must be rewritten; the second is relative and
  // must stay as it is. The whole body is compared, so any other change to the list fails too.
  WriteFile(root / kits / std::string(packaged::kServerKitList),
            R"({"kits":[{"url":")" + origin + kits + R"(A.zip"},{"url":"B.zip"}]})");
  auto server = content::ContentServer::Start(root.string(), 0);
  ASSERT_TRUE(server) << server.error().message;
  httplib::Client client("127.0.0.1", (*server)->Port());
  // The path is joined without a separator, so the kits folder constant has to end in a slash.
  auto listed = client.Get(("/" + kits + std::string(packaged::kServerKitList)).c_str());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->body, R"({"kits":[{"url":")" + (*server)->Origin() + kits + R"(A.zip"},{"url":"B.zip"}]})");
}

TEST(ContentServerRoot, WhatLiesOutsideTheRootIsNotServedThroughLinksOrClimbs) {
  TempFolder folder;
  const fs::path root = folder.Path() / "root";
  WriteFile(root / "a.txt", "inside");
  WriteFile(root / "sub" / "b.txt", "deeper");
  WriteFile(folder.Path() / "outside" / "secret.txt", "secret");
  // A relative target is resolved from the link's own folder, here root, so this one leads to the
  // file beside root.
  fs::create_symlink("../outside/secret.txt", root / "out.txt");
  fs::create_symlink(folder.Path() / "outside", root / "outdir");
  fs::create_symlink(folder.Path() / "outside" / "secret.txt", root / "sub" / "absolute.txt");
  fs::create_symlink("../outside", root / "sub" / "up");
  fs::create_symlink("a.txt", root / "same.txt");
  // From sub this leads back to root, so /sub/back/a.txt is root's a.txt: a path through a link
  // that stays inside.
  fs::create_symlink("..", root / "sub" / "back");

  auto server = content::ContentServer::Start(root.string(), 0);
  ASSERT_TRUE(server) << server.error().message;
  httplib::Client client("127.0.0.1", (*server)->Port());
  // body is compared for status 200 alone; for a 404 the empty text is just a filler.
  struct Case {
    const char* path;
    int status;
    const char* body;
  };
  const Case cases[] = {
      {"/a.txt", 200, "inside"},
      {"/sub/b.txt", 200, "deeper"},
      // Links that stay inside the root are followed.
      {"/same.txt", 200, "inside"},
      {"/sub/back/a.txt", 200, "inside"},
      // Links that lead out, to a file or through a folder.
      {"/out.txt", 404, ""},
      {"/outdir/secret.txt", 404, ""},
      {"/sub/absolute.txt", 404, ""},
      {"/sub/up/secret.txt", 404, ""},
      {"/sub/back/sub/up/secret.txt", 404, ""},
      // Climbs, plain and encoded.
      {"/../outside/secret.txt", 404, ""},
      {"/sub/%2e%2e/%2e%2e/outside/secret.txt", 404, ""},
      {"/no_such_file.txt", 404, ""},
  };
  for (const Case& test : cases) {
    auto answer = client.Get(test.path);
    ASSERT_TRUE(answer) << test.path;
    EXPECT_EQ(answer->status, test.status) << test.path;
    if (test.status == 200) {
      EXPECT_EQ(answer->body, test.body) << test.path;
    }
    // Applies to the 404 answers as well, and since several paths contain the word, an error page
    // that repeats the requested path would fail here too.
    EXPECT_EQ(answer->body.find("secret"), std::string::npos) << test.path;
  }
}

}  // namespace
}  // namespace dp::test
