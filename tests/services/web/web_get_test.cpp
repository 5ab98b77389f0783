/*
 * Awaits WebGet inside engine tasks, against a small HTTP server on the loopback address and a
 * folder opened for file URLs. The server answers on its own thread, while the tasks start and
 * resume on the test's thread, where Step moves the engine on. One test follows the answer or
 * error back into the task, the other stops the task first.
 */
#include "services/web/web_get.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "services/engine/engine.h"
#include "services/log/log.h"
#include "services/web/web_client.h"

namespace dp {
namespace {

// The url is taken by value, so the coroutine keeps its own copy while suspended. The two
// references must outlive the task.
Task Fetch(std::string url, std::optional<Result<WebResponse>>& answer, std::uint64_t& frame) {
  if (url.starts_with("file://")) {
    // The default options, as most callers use them.
    answer = co_await WebGet(url);
  } else {
    WebOptions options;
    // Keeps a proxy set in the environment from taking requests meant for the loopback server.
    options.noProxy = "*";
    answer = co_await WebGet(url, options);
  }
  // Runs after the await, so it records the frame in which the task resumed.
  frame = Engine::Current().FrameCount();
}

class WebGetTest : public ::testing::Test {
 protected:
  WebGetTest() {
    Log::SetQuiet(true);
    std::filesystem::create_directories(root);
    std::ofstream(root / "list.txt") << "kit list";
    // The client is shared by the whole process; the destructor clears this list again.
    WebClient::Instance().SetAllowedRoots({root.string()});
    server.Get("/hello",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    // Binding before the thread starts means the port is known and fixed when Http builds a URL.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~WebGetTest() override {
    // Makes the listening call return; without it the join would wait forever.
    server.stop();
    thread.join();
    WebClient::Instance().SetAllowedRoots({});
    std::filesystem::remove_all(root);
    Log::SetQuiet(false);
  }
  std::string Http(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  std::filesystem::path root = std::filesystem::temp_directory_path() / ("dp_web_get_test_" + std::to_string(getpid()));
  httplib::Server server;
  int port = 0;
  std::thread thread;
  Engine engine{EngineOptions{.isHeadless = true}};
  // Refers to a node inside engine, so it must be declared after it.
  Node& owner = engine.Screen().AddChild("Owner");
};

TEST_F(WebGetTest, AnAwaitedGetResumesTheTaskWithTheBodyOrTheError) {
  struct Case {
    std::string url;
    // Empty when the request has to fail; then error is a part of the expected message. A 404
    // counts as a failure, not as a response.
    std::optional<std::string> body;
    std::string error;
  };
  const Case cases[] = {
      {Http("/hello"), "hello", ""},
      {Http("/missing"), std::nullopt, "HTTP 404"},
      {"file://" + (root / "list.txt").string(), "kit list", ""},
      {"file://" + (root / "gone.txt").string(), std::nullopt, "gone.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::optional<Result<WebResponse>> answer;
    std::uint64_t frame = 0;
    const std::uint64_t startedAt = engine.FrameCount();
    // Runs the task up to its first wait. One step must then bring the answer, so the frame count
    // rises by exactly one.
    engine.StartTask(owner, Fetch(c.url, answer, frame));
    EXPECT_FALSE(answer) << "the answer comes on the main thread, in a later frame";
    engine.Step(0.02);
    ASSERT_TRUE(answer);
    EXPECT_EQ(frame, startedAt + 1);
    if (c.body) {
      ASSERT_TRUE(*answer) << answer->error().message;
      EXPECT_EQ((*answer)->Text(), *c.body);
    } else {
      ASSERT_FALSE(*answer);
      EXPECT_NE(answer->error().message.find(c.error), std::string::npos) << answer->error().message;
    }
  }
}

// Takes the WebGet by reference, so the test can still ask for its request after the task is
// stopped.
Task FetchAndMark(WebGet& get, bool& resumed) {
  (void)co_await get;
  resumed = true;
}

TEST_F(WebGetTest, ATaskStoppedWhileItWaitsNeverResumes) {
  WebOptions options;
  options.noProxy = "*";
  WebGet get(Http("/hello"), options);
  bool resumed = false;
  TaskHandle handle = engine.StartTask(owner, FetchAndMark(get, resumed));
  handle.Stop();
  engine.Step(0.02);
  // One step is enough for an answer in the test above; the second leaves room for a late resume
  // to show.
  engine.Step(0.02);
  EXPECT_FALSE(resumed);
  // The request has ended, so the task stayed still because it was stopped, not because an answer
  // was pending.
  EXPECT_TRUE(get.Request().IsDone());
}

}  // namespace
}  // namespace dp
