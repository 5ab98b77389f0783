/*
 * Checks that a WAV written through MasteredWavWriter holds the same samples as the live output's
 * MasterBus gives for the same mix, and that an uncommitted writer leaves no file. One loud test
 * mix goes both ways: in pieces through Create, Add and Commit, then read back, and in stereo
 * blocks through the bus.
 */
#include "host/converter/mastered_wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host_converter/sound_files.h"
#include "services/audio/master_bus.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

constexpr int kRate = MasteredWavWriter::kRate;

// A groove whose hits pile up past full scale for a while, as a busy take's do.
std::vector<float> HotMix() {
  std::vector<float> mix(kRate * 2);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double t = double(i) / kRate;
    // Between 0.5 and 1.2 s the level is 1.8, past full scale; elsewhere 0.6 stays below it. The
    // decay restarts every 0.25 s, falling to about 0.47 of the level before the next hit.
    const double level = t > 0.5 && t < 1.2 ? 1.8 : 0.6;
    mix[i] = float(level * std::sin(2 * M_PI * 110 * t) * std::exp(-3 * std::fmod(t, 0.25)));
  }
  return mix;
}

// Create is told the full length, and the pieces add up to it, the last one cut short. The file is
// read while the writer still exists, so Commit alone must have finished it.
std::vector<std::int16_t> Write(const std::string& path, const std::vector<float>& mix, std::size_t piece) {
  auto writer = MasteredWavWriter::Create(path, std::int64_t(mix.size()));
  EXPECT_TRUE(writer);
  if (!writer) return {};
  for (std::size_t at = 0; at < mix.size(); at += piece) {
    EXPECT_TRUE((*writer)->Add(std::span(mix.data() + at, std::min(piece, mix.size() - at))));
  }
  EXPECT_TRUE((*writer)->Commit());
  return test::ReadSound(path).samples;
}

// The live output: the mixer's blocks of stereo through the master bus.
std::vector<float> Live(const std::vector<float>& mix) {
  MasterBus bus(kRate);
  std::vector<float> out;
  std::vector<float> stereo(2 * 256);
  // The bus delays its output by the look-ahead, so silence is fed after the mix to push its tail
  // out. With a mix of 1000 and a look-ahead of 100, five blocks give 1280 frames; dropping the
  // first 100 and cutting to 1000 lines both up again.
  for (std::size_t at = 0; at < mix.size() + MasterBus::kLookAheadFrames; at += 256) {
    for (std::size_t i = 0; i < 256; ++i) {
      const float value = at + i < mix.size() ? mix[at + i] : 0.0f;
      stereo[2 * i] = stereo[2 * i + 1] = value;
    }
    bus.ProcessOnAudioThread(stereo.data(), 256);
    for (std::size_t i = 0; i < 256; ++i) out.push_back(stereo[2 * i]);
  }
  out.erase(out.begin(), out.begin() + MasterBus::kLookAheadFrames);
  out.resize(mix.size());
  return out;
}

TEST(MasteredWavWriter, AHotMixIsTurnedDownAsTheLiveOutputIsNeverClipped) {
  test::TempFolder folder("mastered_wav_writer_test");
  const std::vector<float> mix = HotMix();
  const std::vector<float> live = Live(mix);
  // However the mix arrives, in small pieces or large.
  for (const std::size_t piece : {std::size_t{100}, std::size_t{65536}}) {
    const std::vector<std::int16_t> written = Write(folder.At("out.wav"), mix, piece);
    ASSERT_EQ(written.size(), mix.size()) << piece;
    int worst = 0, peak = 0, fullScale = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
      worst = std::max(worst, std::abs(written[i] - int(std::lrint(live[i] * 32768.0f))));
      peak = std::max(peak, std::abs(int(written[i])));
      // A clipped sample would sit at either end of the 16-bit range.
      fullScale += written[i] == 32767 || written[i] == -32768;
    }
    EXPECT_LE(worst, 1) << piece;
    EXPECT_EQ(fullScale, 0) << piece;
    EXPECT_LE(peak, std::lround(MasterBus::kCeiling * 32768) + 1) << piece;
    // Before and after the pile-up the mix passes as it is, in place.
    for (const double t : {0.1, 1.8}) {
      const auto i = std::size_t(t * kRate);
      // A leftover delay would shift the wave and miss this tolerance; 1.8 s is 0.6 s after the
      // loud stretch, so the gain must have recovered.
      EXPECT_NEAR(written[i], mix[i] * 32768.0f, 1.0) << t;
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary left";
}

TEST(MasteredWavWriter, AWriterDroppedBeforeItsCommitLeavesNothing) {
  test::TempFolder folder("mastered_wav_writer_test");
  {
    // The inner scope destroys the writer, with 500 of its 1000 samples added, before the folder
    // is checked.
    auto writer = MasteredWavWriter::Create(folder.At("out.wav"), 1000);
    ASSERT_TRUE(writer);
    const std::vector<float> some(500, 0.1f);
    ASSERT_TRUE((*writer)->Add(some));
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace dp
