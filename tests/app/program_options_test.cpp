/*
 * Checks the command line parser from both sides: one long command line must fill the matching
 * options, and a table of wrong ones must be refused with a message that holds an expected piece
 * of text. Parse takes the arguments without the program name and gives either the options or an
 * error, so the result is tested before a field or the error is read. Paths, device names and
 * addresses are only compared as text.
 */
#include "app/program_options.h"

#include <gtest/gtest.h>

namespace dp {
namespace {

// Switches and flags with a value are mixed in one call, so a flag that takes one word too many or
// too few upsets its neighbours. "--audio-device" takes a name while "--audio-devices" is a
// switch: matched by prefix, the second would swallow "--midi-list".
TEST(ProgramOptions, ReadsEveryFlag) {
  auto options = ProgramOptions::Parse({"--data-dir",
                                        "/d",
                                        "--settings",
                                        "/s.sqlite3",
                                        "--content-dir",
                                        "/c",
                                        "--mirror",
                                        "http://127.0.0.1:8080/",
                                        "--preview",
                                        "--headless",
                                        "--seconds",
                                        "2.5",
                                        "--audio-capture",
                                        "a.wav",
                                        "--screenshot",
                                        "s.png",
                                        "--script",
                                        "run.txt",
                                        "--audio-device",
                                        "USB Audio",
                                        "--audio-buffer",
                                        "64",
                                        "--audio-devices",
                                        "--midi-list",
                                        "--midi-input",
                                        "nanoPAD",
                                        "--midi-map",
                                        "m.txt",
                                        "--no-midi",
                                        "--window",
                                        "1280x720",
                                        "--audio-driver",
                                        "jack",
                                        "--no-auto-connect",
                                        "--renderer",
                                        "software",
                                        "--scale",
                                        "1.5"});
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->dataDir, "/d");
  EXPECT_EQ(options->settingsFile, "/s.sqlite3");
  EXPECT_EQ(options->contentDir, "/c");
  EXPECT_EQ(options->mirrors, std::vector<std::string>{"http://127.0.0.1:8080/"});
  EXPECT_TRUE(options->preview);
  EXPECT_TRUE(options->headless);
  // Exact comparison is fine here and for the scale: 2.5 and 1.5 have exact binary forms.
  EXPECT_EQ(options->seconds, 2.5);
  EXPECT_EQ(options->audioCapture, "a.wav");
  EXPECT_EQ(options->screenshot, "s.png");
  EXPECT_EQ(options->script, "run.txt");
  EXPECT_EQ(options->windowSize, (std::pair{1280, 720}));
  EXPECT_EQ(options->scale, 1.5);
  // An empty command line is valid, so its result is read without a check. The scale stays empty
  // rather than becoming 1, which keeps "not given" apart from a chosen 1; the renderer has the
  // word "auto" for that instead.
  EXPECT_FALSE(ProgramOptions::Parse({})->scale) << "no flag: the setting or the desktop decides";
  EXPECT_EQ(options->audioDevice, "USB Audio");
  EXPECT_EQ(options->audioBuffer, 64);
  EXPECT_TRUE(options->listAudioDevices);
  EXPECT_TRUE(options->midiList);
  EXPECT_EQ(options->midiInput, "nanoPAD");
  EXPECT_EQ(options->midiMap, "m.txt");
  EXPECT_TRUE(options->noMidi);
  EXPECT_EQ(options->renderer, "software");
  EXPECT_EQ(ProgramOptions::Parse({})->renderer, "auto");
  EXPECT_EQ(options->audioDriver, "jack");
  EXPECT_TRUE(options->noAutoConnect);
}

TEST(ProgramOptions, RefusesUnknownFlagsAndBadValuesNamingThem) {
  // Each row pairs a command line with text its error must hold. Short numbers are expected inside
  // their quotes, since a bare 0 could also match a digit elsewhere in the message. "nan" has its
  // own row because it compares false with both ends of a range, so a test for "too small or too
  // large" alone would let it through.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--fullscreen"}, "--fullscreen"},
      {{"--seconds", "soon"}, "soon"},
      {{"--seconds", "-1"}, "-1"},
      {{"--seconds"}, "--seconds"},
      {{"--data-dir"}, "--data-dir"},
      {{"--midi-input"}, "--midi-input"},
      {{"--mirror", "ftp://x/"}, "ftp://x/"},
      {{"--mirror", "http://a/", "--mirror", "http://b/", "--mirror", "http://c/"}, "twice"},
      {{"--window", "big"}, "big"},
      {{"--window", "1280x"}, "1280x"},
      {{"--window", "100x100"}, "100x100"},
      {{"--window", "1280x720x3"}, "1280x720x3"},
      {{"--scale", "0"}, "\"0\""},
      {{"--scale", "4.5"}, "\"4.5\""},
      {{"--scale", "2x"}, "\"2x\""},
      {{"--scale", "nan"}, "\"nan\""},
      {{"--scale"}, "--scale"},
      {{"--audio-buffer", "31"}, "\"31\""},
      {{"--audio-buffer", "2049"}, "\"2049\""},
      {{"--audio-buffer", "256x"}, "\"256x\""},
      {{"--audio-device"}, "--audio-device"},
      {{"--renderer", "vulkan"}, "\"vulkan\""},
      {{"--renderer"}, "--renderer"},
      {{"--audio-driver"}, "--audio-driver"},
      {{"--audio-driver", "oss"}, "unknown audio driver \"oss\" (default, jack, pipewire, pulseaudio, alsa)"},
      {{"--audio-driver", "JACK"}, "\"JACK\""},
  };
  for (const auto& [args, named] : cases) {
    auto options = ProgramOptions::Parse(args);
    // Stops at the first command line wrongly accepted, as a successful result has no error to
    // read below.
    ASSERT_FALSE(options) << args.front();
    EXPECT_NE(options.error().message.find(named), std::string::npos) << options.error().message;
  }
}

}  // namespace
}  // namespace dp
