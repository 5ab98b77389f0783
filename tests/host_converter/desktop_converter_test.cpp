#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editing/ffmpeg_command.h"
#include "editing/ffmpeg_wrapper.h"
#include "host/converter/desktop_converter.h"
#include "host_converter/sound_files.h"
#include "services/audio/master_bus.h"
#include "services/bridge/bridge_messages.h"
#include "services/bridge/bridge_registry.h"
#include "services/engine/engine.h"
#include "services/log/log.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

using test::ReadSound;
using test::Tone;

// The app's converter bridge over the desktop converter and the real ffmpeg,
// wired as the program wires them. The engine is headless, so each frame waits
// for the running job and its report arrives in the next frame.
class DesktopConverterTest : public ::testing::Test {
 protected:
  void SetUp() override { Wire({}); }
  // The sink, the current bridge and isInit are static and would outlive the test. This body runs
  // before the members are destroyed, so the wiring is gone before the engine is.
  ~DesktopConverterTest() override {
    BridgeMessages::SetSink({});
    Bridge::SetCurrent(nullptr);
    FFMpegWrapper::isInit = false;
  }

  // May be called again within a test to swap in a converter with other options; the engine, the
  // folder and the collected texts stay. isInit is cleared because a value set under the previous
  // wiring would carry over.
  void Wire(DesktopConverterOptions options) {
    FFMpegWrapper::isInit = false;
    auto registry = std::make_shared<BridgeRegistry>();
    RegisterDesktopConverter(*registry, FFMpegWrapper::classJavaBridge, std::move(options));
    Bridge::SetCurrent(registry);
    BridgeMessages::SetSink([](const std::string& object, const std::string& method, const std::string& text) {
      // A message for an object that is no longer live is dropped.
      if (Node* target = Engine::Current().FindLive(object)) target->SendMessage(method, text);
    });
  }

  // Callbacks arrive inside these steps, so a test can check its results only after this call.
  // Tests that must prove a report does not come, or does not come twice, ask for more frames.
  void Frames(int count = 3) {
    for (int i = 0; i < count; ++i) engine.Step(0.02);
  }

  // The callback holds a reference, so the vector must live until the job has reported or been
  // cancelled.
  FFMpegWrapper::Callback Into(std::vector<std::string>& texts) {
    return [&texts](const std::string& text) { texts.push_back(text); };
  }

  std::string At(const std::string& name) { return folder.At(name); }

  Engine engine{{.isHeadless = true}};
  test::TempFolder folder{"converter"};
  // Both grow over a whole test; a test that looks at one job at a time clears them in between.
  std::vector<std::string> done, errors;
};

TEST_F(DesktopConverterTest, PickedSoundsOfEveryKindBecomeMonoPadSounds) {
  struct Case {
    std::string name;
    int format;
    int rate;
    int channels;
  };
  const std::vector<Case> cases = {
      {"stereo 48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1},
      {"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
      {"hit.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(test::WriteSound(At(c.name), c.format, c.rate, c.channels, Tone(0.5, c.rate, c.channels, 440)));
    const std::string out = At(c.name + ".pad.wav");
    // Only done is emptied for each case. errors keeps growing, so the single check after the loop
    // covers all the runs.
    done.clear();
    FFMpegWrapper::Mp3ToWavMono(At(c.name), out, Into(done), Into(errors), {});
    Frames();
    EXPECT_EQ(done, (std::vector<std::string>{"OK"})) << c.name;
    const auto sound = ReadSound(out);
    EXPECT_EQ(sound.rate, 44100) << c.name;
    EXPECT_EQ(sound.channels, 1) << c.name;
    EXPECT_EQ(sound.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << c.name;
    // The margin is wide because of the lossy formats: an MP3 is padded to whole frames of 1152
    // samples, about 26 ms each at 44100 Hz.
    EXPECT_NEAR(sound.Seconds(), 0.5, 0.06) << c.name;
  }
  // The text after the check is evaluated only when it fails, so front() is never called on an
  // empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Nothing but the sources and the results is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 8);
}

TEST_F(DesktopConverterTest, APadSoundConvertedInPlaceIsReplacedWhole) {
  ASSERT_TRUE(
      test::WriteSound(At("pads_1_a0.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, Tone(0.5, 48000, 2, 440)));
  // Source and target are one path. Opening the target for writing at once would destroy the
  // input, so the result has to be finished elsewhere and then put in its place. The new rate and
  // channel count together with the full half second prove that this happened.
  FFMpegWrapper::Mp3ToWavMono(At("pads_1_a0.wav"), At("pads_1_a0.wav"), Into(done), Into(errors), {});
  Frames();
  EXPECT_EQ(done, (std::vector<std::string>{"OK"}));
  const auto sound = ReadSound(At("pads_1_a0.wav"));
  EXPECT_EQ(sound.rate, 44100);
  EXPECT_EQ(sound.channels, 1);
  EXPECT_NEAR(sound.Seconds(), 0.5, 0.01);
}

TEST_F(DesktopConverterTest, TempoWithEchoReallyShortensTheSound) {
  ASSERT_TRUE(test::WritePadWav(At("in.wav"), Tone(2.0, 44100, 1, 220)));
  // Echo 0 leaves the tempo as the only filter; echo 1 adds a second one, the case in which one
  // filter could displace the other.
  for (int echo : {0, 1}) {
    const std::string out = At("fast" + std::to_string(echo) + ".wav");
    FFMpegWrapper::AddEffect(At("in.wav"), out, 1.5f, echo, Into(done), Into(errors), {});
    Frames();
    // 2 s at 1.5 times the tempo is 1.33 s, plus the echo's 0.2 s: far below
    // the 2.2 s of an echo that had dropped the tempo.
    const double expected = 2.0 / 1.5 + (echo ? 0.2 : 0.0);
    // That is 1.33 s without the echo and 1.53 s with it.
    EXPECT_NEAR(ReadSound(out).Seconds(), expected, 0.05) << echo;
  }
  EXPECT_EQ(done, (std::vector<std::string>{"OK", "OK"}));
}

TEST_F(DesktopConverterTest, ASecondJobCancelsTheFirstWhichNeverReports) {
  ASSERT_TRUE(test::WritePadWav(At("long.wav"), Tone(20.0, 44100, 1, 220)));
  ASSERT_TRUE(test::WritePadWav(At("short.wav"), Tone(0.2, 44100, 1, 220)));
  std::vector<std::string> firstDone, firstErrors;
  // "-re" reads the input at its own pace: this job would run for 20 s.
  FFMpegWrapper::ConcatAudioToMp3("-hide_banner -y -re -i \"" + At("long.wav") + "\" -ac 1 \"" + At("first.wav") + "\"",
                                  Into(firstDone), Into(firstErrors), {});
  // Given before any frame has run, so the first job has had no chance to report.
  FFMpegWrapper::Mp3ToWavMono(At("short.wav"), At("second.wav"), Into(done), Into(errors), {});
  // More frames than one job needs, so that a late report from the cancelled job would still be
  // caught.
  Frames(5);
  EXPECT_TRUE(firstDone.empty());
  EXPECT_TRUE(firstErrors.empty());
  EXPECT_EQ(done, (std::vector<std::string>{"OK"}));
  EXPECT_TRUE(errors.empty());
  // The cancelled job left no output, whole or half.
  EXPECT_FALSE(std::filesystem::exists(At("first.wav")));
  // These are long.wav, short.wav and second.wav; a leftover partial file would make it four.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

TEST_F(DesktopConverterTest, CancelAloneEndsTheJobAndLeavesTheOldOutput) {
  ASSERT_TRUE(test::WritePadWav(At("long.wav"), Tone(20.0, 44100, 1, 220)));
  std::ofstream(At("out.wav")) << "the old file";
  FFMpegWrapper::ConcatAudioToMp3("-hide_banner -y -re -i \"" + At("long.wav") + "\" -ac 1 \"" + At("out.wav") + "\"",
                                  Into(done), Into(errors), {});
  // No second job follows here, so Cancel itself has to end the run.
  FFMpegWrapper::Cancel();
  Frames();
  EXPECT_TRUE(done.empty());
  EXPECT_TRUE(errors.empty());
  std::string kept;
  std::getline(std::ifstream(At("out.wav")), kept);
  // The command carries -y, so an ffmpeg writing straight to out.wav would have emptied it on
  // opening. The old text survives only because unfinished output never touches the real name.
  EXPECT_EQ(kept, "the old file");
}

TEST_F(DesktopConverterTest, AFailingRunIsReportedOnceWithFfmpegsMessage) {
  std::ofstream(At("not audio.mp3")) << "just some text, no sound at all";
  FFMpegWrapper::Mp3ToWavMono(At("not audio.mp3"), At("out.wav"), Into(done), Into(errors), {});
  // Far more frames than the failure needs, so a second report of it would show up in the count
  // below.
  Frames(10);
  EXPECT_TRUE(done.empty());
  ASSERT_EQ(errors.size(), 1u);
  // ffmpeg's own words, naming the file.
  EXPECT_NE(errors[0].find(At("not audio.mp3") + ": Invalid"), std::string::npos) << errors[0];
  // The prefix that marks names as local files for ffmpeg must not show in the reported message.
  EXPECT_EQ(errors[0].find("file:"), std::string::npos) << errors[0];
  EXPECT_FALSE(std::filesystem::exists(At("out.wav")));

  // A command line that cannot be split is an error too, without running anything.
  errors.clear();
  // The quote is never closed, so there is no argument list to start a process with.
  FFMpegWrapper::ConcatAudioToMp3("-i \"open", Into(done), Into(errors), {});
  Frames();
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(DesktopConverterTest, MissingOrKilledFfmpegIsAnError) {
  ASSERT_TRUE(test::WritePadWav(At("in.wav"), Tone(0.2, 44100, 1, 220)));
  const std::string killer = At("killed-ffmpeg");
  std::ofstream(killer) << "#!/bin/sh\nkill -9 $$\n";
  // Without the execute permission this case would turn into a second "Cannot run".
  std::filesystem::permissions(killer, std::filesystem::perms::owner_all);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {At("no such ffmpeg"), "Cannot run"},
      {killer, "killed by signal 9"},
  };
  for (const auto& [program, message] : cases) {
    // The program is fixed when the converter is registered, so each case wires a new one.
    Wire({.ffmpegProgram = program});
    errors.clear();
    FFMpegWrapper::Mp3ToWavMono(At("in.wav"), At("out.wav"), Into(done), Into(errors), {});
    Frames();
    ASSERT_EQ(errors.size(), 1u) << program;
    EXPECT_NE(errors[0].find(message), std::string::npos) << errors[0];
  }
  EXPECT_TRUE(done.empty());
}

TEST_F(DesktopConverterTest, NamesThatLookLikeProtocolsOrOptionsAreLocalFiles) {
  ASSERT_TRUE(test::WritePadWav(At("concat:a.wav"), Tone(0.3, 44100, 1, 330)));
  // Lasts 1 s against the other file's 0.3 s, so the length of the result tells which of the two
  // was read.
  ASSERT_TRUE(test::WritePadWav(At("a.wav"), Tone(1.0, 44100, 1, 330)));
  const auto before = std::filesystem::current_path();
  // The names have to be relative to be risky: an absolute path starts with a slash and looks like
  // neither a protocol nor an option.
  std::filesystem::current_path(folder.Path());
  FFMpegWrapper::Mp3ToWavMono("concat:a.wav", "-out.wav", Into(done), Into(errors), {});
  Frames();
  // The working directory belongs to the whole process, so it is put back before the checks, and
  // before the folder is removed.
  std::filesystem::current_path(before);
  EXPECT_EQ(done, (std::vector<std::string>{"OK"}));
  // The named file was read, not the concatenation of a.wav.
  EXPECT_NEAR(ReadSound(At("-out.wav")).Seconds(), 0.3, 0.01);
}

// Both roads of the mix: the converter's own sum and ffmpeg, the oracle.
class MixTest : public DesktopConverterTest {
 protected:
  // Wires the converter for the wanted road, runs the mix and reads the result back. With isNative
  // set, the direct sum is only allowed, not forced: unsuitable inputs still go to ffmpeg, so a
  // caller that cares which road ran has to check the file. errors is neither cleared nor checked
  // here.
  test::Sound Mix(const std::vector<ffmpeg_command::MixInput>& inputs, const std::string& out, bool isNative) {
    Wire({.isNativeMix = isNative});
    done.clear();
    FFMpegWrapper::ConcatAudioToMp3(ffmpeg_command::MixCommand(inputs, out), Into(done), Into(errors), {});
    Frames();
    EXPECT_EQ(done, (std::vector<std::string>{"OK"})) << out;
    return ReadSound(out);
  }
  // ffmpeg puts a LIST chunk with its encoder's name near the start of a WAV and the direct sum
  // writes none, which tells the two roads apart. A missing file also gives false, because the
  // buffer then stays all zeros.
  static bool HasFfmpegTag(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string head(200, '\0');
    file.read(head.data(), head.size());
    return head.find("LIST") != std::string::npos;
  }
};

// Both roads end in the live output's master stage: a sum loud enough to
// clip is turned down below full scale, the same on either road.
TEST_F(MixTest, TheDirectSumMatchesFfmpegWithinOneStepAndNeitherClips) {
  ASSERT_TRUE(test::WritePadWav(At("kick.wav"), Tone(0.4, 44100, 1, 60, 0.9f)));
  ASSERT_TRUE(test::WritePadWav(At("snare 2.wav"), Tone(0.25, 44100, 1, 310, 0.7f)));
  ASSERT_TRUE(test::WritePadWav(At("hat.wav"), Tone(0.1, 44100, 1, 5000, 0.3f)));
  using ffmpeg_command::FormatNumber;
  // Delays that do not fall on whole samples, volumes that do not divide
  // evenly, overlaps loud enough to clip.
  const std::vector<ffmpeg_command::MixInput> inputs = {
      {At("kick.wav"), "1", "0"},
      {At("hat.wav"), FormatNumber(0.5f * 0.8f), FormatNumber(0.0123f * 1000)},
      {At("snare 2.wav"), FormatNumber(0.7f), FormatNumber(0.2501f * 1000)},
      {At("kick.wav"), "1.25", FormatNumber(0.3337f * 1000)},
      {At("snare 2.wav"), "0.9", FormatNumber(0.3337f * 1000)},
      {At("hat.wav"), "0.33", FormatNumber(1.0333f * 1000)},
  };
  const auto native = Mix(inputs, At("native.wav"), true);
  const auto oracle = Mix(inputs, At("ffmpeg.wav"), false);
  EXPECT_FALSE(HasFfmpegTag(At("native.wav")));
  EXPECT_EQ(native.rate, 44100);
  EXPECT_EQ(native.channels, 1);
  EXPECT_EQ(oracle.rate, 44100);
  EXPECT_EQ(oracle.channels, 1);
  ASSERT_EQ(native.samples.size(), oracle.samples.size());
  int worst = 0, peak = 0;
  for (std::size_t i = 0; i < native.samples.size(); ++i) {
    worst = std::max(worst, std::abs(native.samples[i] - oracle.samples[i]));
    peak = std::max({peak, std::abs(int(native.samples[i])), std::abs(int(oracle.samples[i]))});
  }
  EXPECT_LE(worst, 1);
  RecordProperty("worst", worst);
  // The kicks overlap at 1.8 times full scale: turned down to the bus's
  // ceiling, not clipped at full scale.
  EXPECT_LE(peak, std::lround(MasterBus::kCeiling * 32768) + 1);
  EXPECT_GT(peak, std::lround(MasterBus::kCeiling * 32768) - 200);
}

// FLAC is a sound the program does not decode itself, but ffmpeg does.
TEST_F(MixTest, AnInputTheProgramDoesNotDecodeGoesToFfmpeg) {
  ASSERT_TRUE(test::WritePadWav(At("kick.wav"), Tone(0.3, 44100, 1, 60)));
  ASSERT_TRUE(test::WriteSound(At("wide.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, Tone(0.3, 48000, 2, 60)));
  const auto mixed = Mix({{At("kick.wav"), "1", "0"}, {At("wide.flac"), "0.5", "100"}}, At("out.wav"), true);
  EXPECT_NEAR(mixed.Seconds(), 0.4, 0.01);
  // Past the kick only the FLAC input sounds, which only ffmpeg reads.
  int wide = 0;
  for (std::size_t i = std::size_t(0.32 * 44100); i < mixed.samples.size(); ++i)
    wide = std::max(wide, std::abs(int(mixed.samples[i])));
  EXPECT_GT(wide, 1000);
  EXPECT_TRUE(errors.empty());
}

// However long the take, ffmpeg's command line stays short: the graph goes
// through a script file, with every delay in whole samples.
TEST_F(MixTest, FfmpegGetsTheGraphOfALongTakeInAFile) {
  ASSERT_TRUE(test::WritePadWav(At("kick.wav"), Tone(0.1, 44100, 1, 60)));
  ASSERT_TRUE(test::WriteSound(At("odd.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, Tone(0.1, 44100, 1, 60)));
  const std::string fake = At("fake-ffmpeg");
  std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << At("args.txt")
                      << "'\nfor a; do [ \"$prev\" = -filter_complex_script ] && cp \"${a#file:}\" '" << At("graph.txt")
                      << "'; prev=$a; done\necho 'no mix today' >&2\nexit 1\n";
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  Wire({.ffmpegProgram = fake});
  std::vector<ffmpeg_command::MixInput> inputs = {{At("odd.flac"), "1", "0"}};
  for (int k = 1; k < 5000; ++k)
    inputs.push_back({At("kick.wav"), "0.8", ffmpeg_command::FormatMilliseconds(k * 12.000001)});
  FFMpegWrapper::ConcatAudioToMp3(ffmpeg_command::MixCommand(inputs, At("long.wav")), Into(done), Into(errors), {});
  Frames();
  ASSERT_EQ(errors, (std::vector<std::string>{"no mix today"}));
  std::ifstream args(At("args.txt"));
  std::size_t longest = 0;
  int count = 0;
  bool hasScript = false;
  for (std::string arg; std::getline(args, arg); ++count) {
    longest = std::max(longest, arg.size());
    hasScript = hasScript || arg == "-filter_complex_script";
  }
  EXPECT_TRUE(hasScript);
  EXPECT_LT(longest, 1024u);
  EXPECT_GT(count, 5000 * 2);
  std::ifstream graphFile(At("graph.txt"));
  const std::string graph((std::istreambuf_iterator<char>(graphFile)), {});
  // 4999 × 12.000001 ms is 2645471.02 samples.
  EXPECT_NE(graph.find("[4999]volume=0.8[a4999];[a4999]adelay=2645471S|2645471S[b4999];"), std::string::npos);
  EXPECT_TRUE(graph.ends_with("[b4999]amix=5000:normalize=0"));
  EXPECT_FALSE(std::filesystem::exists(At("long.wav")));
}

TEST_F(MixTest, FiveThousandTouchesExportInOnePiece) {
  // Far past what ffmpeg can open at once, and past the length of one argument.
  ASSERT_TRUE(test::WritePadWav(At("kick.wav"), Tone(0.3, 44100, 1, 60, 0.2f)));
  ASSERT_TRUE(test::WritePadWav(At("hat.wav"), Tone(0.05, 44100, 1, 6000, 0.2f)));
  std::vector<ffmpeg_command::MixInput> inputs;
  for (int k = 0; k < 5000; ++k) {
    // Every third touch is a kick, so the last one is k = 4998, at 299880 ms. The very last touch,
    // k = 4999, is a hat at 299940 ms that ends at 299.99 s.
    inputs.push_back({At(k % 3 ? "hat.wav" : "kick.wav"), ffmpeg_command::FormatNumber(0.8f),
                      ffmpeg_command::FormatNumber(float(k) * 60.0f)});
  }
  const auto mixed = Mix(inputs, At("long.wav"), true);
  EXPECT_TRUE(errors.empty());
  // The last kick, at 299.88 s, rings for 0.3 s, past the last hat.
  EXPECT_NEAR(mixed.Seconds(), 299.88 + 0.3, 0.001);
}

// A 60 s take of 5000 strikes, as the recordings tab builds its command, on a
// stereo pad and a 48 kHz pad: written whole, every strike at the sample the
// live mix puts a strike of its time at (the nearest), nothing clipped.
TEST_F(MixTest, ALongTakeOnAStereoAndA48kPadPutsEveryStrikeAtItsSample) {
  std::vector<float> wide(2 * 200, 0.0f);
  wide[0] = 0.5f;
  wide[1] = 0.3f;
  std::vector<float> fast(240, 0.0f);
  fast[0] = 0.45f;
  ASSERT_TRUE(test::WriteSound(At("wide.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, wide));
  ASSERT_TRUE(test::WriteSound(At("fast.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, fast));
  std::vector<ffmpeg_command::MixInput> inputs;
  std::vector<std::int64_t> expected;
  std::uint32_t random = 17;
  for (int k = 0; k < 5000; ++k) {
    random = random * 1664525u + 1013904223u;
    // A take's times are 32-bit floats of seconds.
    const float time = static_cast<float>(k * 0.012 + (random >> 8) % 4000 * 1e-6);
    inputs.push_back({At(k % 2 ? "fast.wav" : "wide.wav"), k % 2 ? "1" : "0.8",
                      ffmpeg_command::FormatMilliseconds(static_cast<double>(time) * 1000.0)});
    expected.push_back(std::llround(static_cast<double>(time) * 44100.0));
  }
  const auto started = std::chrono::steady_clock::now();
  const auto mixed = Mix(inputs, At("take.wav"), true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("export_seconds", std::to_string(seconds));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(mixed.channels, 1);
  ASSERT_GE(static_cast<std::int64_t>(mixed.samples.size()), expected.back() + 200);
  EXPECT_LE(static_cast<std::int64_t>(mixed.samples.size()), expected.back() + 230);
  int misplaced = 0;
  int peak = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    std::int64_t best = expected[k] - 8;
    for (std::int64_t i = expected[k] - 8; i <= expected[k] + 8; ++i)
      if (std::abs(mixed.samples[i]) > std::abs(mixed.samples[best])) best = i;
    if (best != expected[k] || std::abs(mixed.samples[best]) < 0.25 * 32768) {
      if (++misplaced <= 3) ADD_FAILURE() << "strike " << k << " peaks at " << best << ", not " << expected[k];
    }
  }
  for (const std::int16_t sample : mixed.samples) peak = std::max(peak, std::abs(int(sample)));
  EXPECT_EQ(misplaced, 0);
  EXPECT_LE(peak, std::lround(MasterBus::kCeiling * 32768));
}

TEST_F(MixTest, AQuarterOfAMillionTouchesExportWhole) {
  // A take of a quarter of a million strikes, one every 2 ms: the command is
  // tens of megabytes, and every touch is one input of it.
  ASSERT_TRUE(test::WritePadWav(At("tick.wav"), Tone(0.004, 44100, 1, 3000, 0.3f)));
  std::vector<ffmpeg_command::MixInput> inputs;
  constexpr int kTouches = 250'000;
  for (int k = 0; k < kTouches; ++k)
    inputs.push_back({At("tick.wav"), "0.8", ffmpeg_command::FormatNumber(float(k) * 2.0f)});
  const auto mixed = Mix(inputs, At("long.wav"), true);
  EXPECT_TRUE(errors.empty());
  EXPECT_NEAR(mixed.Seconds(), (kTouches - 1) * 0.002 + 0.004, 0.001);
}

TEST_F(DesktopConverterTest, WithLogsOnTheLogLinesComeBeforeTheOneReport) {
  ASSERT_TRUE(test::WritePadWav(At("in.wav"), Tone(0.2, 44100, 1, 220)));
  std::vector<std::string> order;
  FFMpegWrapper::Mp3ToWavMono(
      At("in.wav"), At("out.wav"), [&](const std::string&) { order.push_back("done"); }, Into(errors),
      [&](const std::string&) { order.push_back("log"); });
  // Logs are switched on only after the first job was given. The second job then cancels that one,
  // which is why a single "done" is expected although both callbacks write to order.
  FFMpegWrapper::Init(true);
  FFMpegWrapper::Mp3ToWavMono(
      At("in.wav"), At("out.wav"), [&](const std::string&) { order.push_back("done"); }, Into(errors),
      [&](const std::string&) { order.push_back("log"); });
  Frames();
  // At least one log line and the report; stopping here also keeps back() off an empty vector.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.back(), "done");
  EXPECT_EQ(std::count(order.begin(), order.end(), "done"), 1);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace dp
