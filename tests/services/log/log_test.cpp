/*
 * Sends one line of each level through the log and checks both places it arrives: the capture in
 * memory and the file on disk.
 */
#include "services/log/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dp {
namespace {

TEST(Log, CaptureSeesEachLevelAndTheFileKeepsTheLines) {
  auto path = std::filesystem::temp_directory_path() / "drumpads_log_test.log";
  // A file from an earlier run could already hold the expected line.
  std::filesystem::remove(path);
  ASSERT_TRUE(Log::OpenFile(path.string()));
  LogCapture capture;
  Log::Info("Init NativeAudioAndroid");
  Log::Warning("skipped kit ../x");
  Log::Error("Sound not found pads_1_a0");
  // Close before reading, so that every line has reached the file.
  Log::CloseFile();

  EXPECT_TRUE(capture.Has(LogLevel::Information, "Init NativeAudioAndroid"));
  EXPECT_TRUE(capture.Has(LogLevel::Warning, "../x"));
  EXPECT_TRUE(capture.Has(LogLevel::Error, "Sound not found pads_1_a0"));
  // Text and level have to match on the same line.
  EXPECT_FALSE(capture.Has(LogLevel::Information, "Sound not found"));

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[error] Sound not found pads_1_a0"), std::string::npos);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace dp
