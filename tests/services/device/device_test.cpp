/*
 * Checks the Device object and ChildProcess, which starts other programs. Device::Instance() is
 * shared, so state set by one test would reach the next; the tests therefore clear the opener,
 * remove their listeners and put the saved facts back. The Device tests plug in a recording
 * function or made-up facts, call the object, then compare what was recorded. The last test runs
 * real system programs and looks at exit code and output.
 */
#include "services/device/device.h"

#include <gtest/gtest.h>

#include "services/device/child_process.h"
#include "services/log/log.h"

namespace dp {
namespace {

TEST(Device, OpensOnlyWebAndStoreAddresses) {
  Device& device = Device::Instance();
  std::vector<std::string> opened;
  // Reports success for every address it is given, so a failed OpenUrl below can only come from
  // Device refusing the address before it gets here.
  device.SetUrlOpener([&](const std::string& url) -> Status {
    opened.push_back(url);
    return {};
  });
  LogCapture log;
  Log::SetQuiet(true);
  const struct {
    const char* url;
    bool passed;
  } cases[] = {
      {"https://example.org/privacy", true},
      {"HTTP://example.org/", true},
      {"market://details?id=com.drumpads.app", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"/usr/bin/xterm", false},
      {"https://example.org/\nsecond line", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(device.OpenUrl(c.url).has_value(), c.passed) << c.url;
  Log::SetQuiet(false);
  // Accepted addresses arrive in call order and unaltered: the upper-case HTTP scheme is matched
  // without regard to case but not rewritten.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/privacy", "HTTP://example.org/",
                                              "market://details?id=com.drumpads.app"}));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "file:///etc/passwd"));
  // The opener captures the local list by reference, so it must not stay in the shared object
  // after this test.
  device.SetUrlOpener(nullptr);
}

TEST(Device, NoticesReachTheirListenersUntilRemoved) {
  Device& device = Device::Instance();
  std::vector<std::string> heard;
  const auto low = device.OnLowMemory([&] { heard.push_back("low"); });
  const auto pause = device.OnPause([&] { heard.push_back("pause"); });
  const auto resume = device.OnResume([&] { heard.push_back("resume"); });
  const auto quit = device.OnQuit([&] { heard.push_back("quit"); });
  device.NotifyPause();
  device.NotifyResume();
  device.NotifyLowMemory();
  device.RemoveListener(low);
  // Sent after the removal, so "low" must appear once in the list although the notice went out
  // twice.
  device.NotifyLowMemory();
  device.NotifyQuit();
  EXPECT_EQ(heard, (std::vector<std::string>{"pause", "resume", "low", "quit"}));
  for (auto id : {pause, resume, quit}) device.RemoveListener(id);
}

TEST(Device, FactsAreSettableAndDetected) {
  Device& device = Device::Instance();
  const DeviceFacts saved = device.Facts();
  DeviceFacts fake;
  fake.systemLanguage = "Indonesian";
  fake.runMode = RunMode::Preview;
  fake.networkReachable = false;
  device.SetFacts(fake);
  EXPECT_EQ(device.SystemLanguage(), "Indonesian");
  EXPECT_TRUE(device.IsPreview());
  EXPECT_FALSE(device.IsNetworkReachable());

  device.DetectFromSystem();
  EXPECT_GT(device.TotalMemoryMB(), 0);
  EXPECT_TRUE(device.IsPreview()) << "detection leaves the run mode to the program";
  device.SetFacts(saved);

  // Only the language part decides: the region and the encoding are ignored, and the old code "in"
  // means the same as "id". The plain "C" locale counts as English, while an unlisted code gives
  // "Unknown".
  EXPECT_EQ(Device::LanguageOfLocale("id_ID.UTF-8"), "Indonesian");
  EXPECT_EQ(Device::LanguageOfLocale("in"), "Indonesian");
  EXPECT_EQ(Device::LanguageOfLocale("en_GB"), "English");
  EXPECT_EQ(Device::LanguageOfLocale("C"), "English");
  EXPECT_EQ(Device::LanguageOfLocale("xx_YY"), "Unknown");
}

TEST(ChildProcess, ArgumentsReachTheProgramUnchanged) {
  // No shell in between: quotes, semicolons and $() stay plain text.
  const std::string tricky = "a b; echo $(id) 'q' \"d\" | x";
  // printf with %s adds no newline, so the output can be compared byte for byte with the argument.
  auto output = ChildProcess::Run({"printf", "%s", tricky});
  ASSERT_TRUE(output) << output.error().message;
  EXPECT_EQ(output->exitCode, 0);
  EXPECT_EQ(output->out, tricky);

  // A program that ran and exited with non-zero is still a successful Run; the error value is kept
  // for one that could not be started.
  auto failing = ChildProcess::Run({"false"});
  ASSERT_TRUE(failing);
  EXPECT_NE(failing->exitCode, 0);
  EXPECT_FALSE(ChildProcess::Run({"/nonexistent/program"}));
}

}  // namespace
}  // namespace dp
