/*
 * Runs WebRequest against a small HTTP server on a thread of its own and against files in a
 * temporary folder. A request does its work elsewhere and leaves its answer in MainThreadQueue, so
 * a callback runs only while the test thread drains that queue. Fetch wraps this round trip and
 * also checks the thread of the callback. SetUp and TearDown start and stop the server and the
 * folder around each test.
 */
#include "services/web/web_request.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "services/engine/main_thread_queue.h"
#include "services/web/web_client.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("dp_web_test_" + std::to_string(getpid()));
    fs::create_directories(root_ / "content");
    std::ofstream(root_ / "content" / "list.txt") << "kit list";
    std::ofstream(root_ / "secret.txt") << "not for the web";
    // Only content is allowed; secret.txt lies one level above it, so reaching it by any path must
    // be refused.
    WebClient::Instance().SetAllowedRoots({(root_ / "content").string()});

    server_.Get("/hello",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.Get("/to-hello", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "application/octet-stream");
    });
    // A chunked answer announces no length, so the size limit can only act while the data arrives.
    // Ten chunks of 500 bytes make the 5000.
    server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= 5000) {
          sink.done();
          return true;
        }
        const std::string chunk(500, 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    const std::string fileUrl = "file://" + (root_ / "content" / "list.txt").string();
    server_.Get("/to-file", [fileUrl](const httplib::Request&, httplib::Response& res) { res.set_redirect(fileUrl); });
    // The system picks a free port, so parallel runs do not collide.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // bind_to_any_port already listens: early connections wait in the backlog.
    // A stop() before the loop runs is lost and TearDown would wait forever.
    while (!server_.is_running()) std::this_thread::yield();
  }

  void TearDown() override {
    // Stopping ends the listen loop, without which join would never return. The thread must be
    // joined before its std::thread is destroyed, or the program terminates.
    server_.stop();
    thread_.join();
    fs::remove_all(root_);
  }

  std::string Http(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string File(const fs::path& path) const { return "file://" + path.string(); }

  // Runs one GET the way a frame loop would: the test thread is the main thread.
  Result<WebResponse> Fetch(const std::string& url, WebOptions options = {}) {
    // Keeps a proxy set on the machine from catching requests meant for the local server.
    options.noProxy = "*";
    // Stays empty when the callback never runs, which tells a lost answer apart from a failed
    // request.
    std::optional<Result<WebResponse>> answer;
    bool onMainThread = false;
    const auto mainThread = std::this_thread::get_id();
    WebRequest::Get(url, options, [&](Result<WebResponse> result) {
      onMainThread = std::this_thread::get_id() == mainThread;
      answer = std::move(result);
    });
    // The callback holds references to the locals above, so this wait must finish before Fetch
    // returns.
    MainThreadQueue::Instance().WaitForOpenWork();
    EXPECT_TRUE(answer.has_value()) << url;
    EXPECT_TRUE(onMainThread) << url;
    return answer.value_or(Fail("no answer"));
  }

  fs::path root_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(WebRequestTest, DeliversBytesOnTheMainThread) {
  auto http = Fetch(Http("/hello"));
  ASSERT_TRUE(http) << http.error().message;
  EXPECT_EQ(http->status, 200);
  EXPECT_EQ(http->Text(), "hello");

  // URL schemes ignore case, so the upper-case form has to work the same way.
  auto upperCase = Fetch("HTTP://127.0.0.1:" + std::to_string(port_) + "/hello");
  ASSERT_TRUE(upperCase) << upperCase.error().message;
  EXPECT_EQ(upperCase->Text(), "hello");

  auto redirected = Fetch(Http("/to-hello"));
  ASSERT_TRUE(redirected) << redirected.error().message;
  EXPECT_EQ(redirected->Text(), "hello");

  auto file = Fetch(File(root_ / "content" / "list.txt"));
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->Text(), "kit list");
}

TEST_F(WebRequestTest, RefusedRequestsFailWithAReason) {
  WebOptions small;
  small.maxBodyBytes = 1000;
  WebOptions tiny;
  tiny.maxBodyBytes = 3;
  // Each reason is a piece of the error message, which shows that the request failed for the
  // expected cause. The limits are 1000 bytes against bodies of 5000, and 3 bytes against the 8 of
  // list.txt. The climbing path begins with the allowed folder as text but leads out of it through
  // "..".
  const struct {
    const char* name;
    std::string url;
    WebOptions options;
    const char* reason;
  } cases[] = {
      {"not found", Http("/nothing"), {}, "HTTP 404"},
      {"connection refused", "http://127.0.0.1:1/hello", {}, "connect"},
      {"body over the limit with a length", Http("/big"), small, "over the limit"},
      {"chunked body over the limit", Http("/chunked"), small, "over the limit"},
      {"redirect to a file", Http("/to-file"), {}, "not supported"},
      {"file outside the allowed folders", File(root_ / "secret.txt"), {}, "outside"},
      {"climbing out of an allowed folder", File(root_ / "content" / ".." / "secret.txt"), {}, "outside"},
      {"missing file", File(root_ / "content" / "none.txt"), {}, "No such file"},
      {"file over the limit", File(root_ / "content" / "list.txt"), tiny, "over the limit"},
      {"other scheme", "ftp://127.0.0.1/x", {}, "unsupported"},
  };
  for (const auto& c : cases) {
    auto result = Fetch(c.url, c.options);
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().message.find(c.reason), std::string::npos) << c.name << ": " << result.error().message;
  }
}

TEST_F(WebRequestTest, CancelledRequestNeverCallsBack) {
  bool called = false;
  WebOptions options;
  options.noProxy = "*";
  WebRequest request = WebRequest::Get(Http("/chunked"), options, [&](Result<WebResponse>) { called = true; });
  // Nothing has drained the queue yet, so the callback cannot have run before the cancel, however
  // fast the server answers.
  request.Cancel();
  // Drains whatever the cancelled request still left behind; without this wait the check below
  // would pass even if a callback were pending.
  MainThreadQueue::Instance().WaitForOpenWork();
  EXPECT_FALSE(called);
  EXPECT_TRUE(request.IsDone());
}

}  // namespace
}  // namespace dp
