/*
 * Checks the WAV writer by its results on disk: one test reads a written clip back through
 * libsndfile, the other makes writes fail and compares the existing file byte for byte. Both
 * finally count the folder's entries, so a leftover temporary file fails them too.
 */
#include "services/audio/wav_encoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>

#include "services/audio/audio_clip.h"
#include "services/audio/audio_test_files.h"

namespace dp {
namespace {

TEST(WavEncoder, RoundTripsThroughLibsndfileAtTheClipsShape) {
  test::TempFolder folder;
  const std::string path = folder.File("pads_1_a0.wav");
  auto samples = test::Sine(22050, 2, 22050, 300.0);
  samples[0] = 1.7f;  // past full scale: must clip, not wrap to the other extreme
  samples[1] = -3.0f;
  auto clip = AudioClip::FromSamples(samples, 2, 22050);
  ASSERT_TRUE(clip);
  ASSERT_TRUE(WavEncoder::Write(**clip, path));

  // libsndfile wants the format field zero when opening a file for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, 22050);
  // Must hold before the read below, whose buffer is sized from the source: 22050 frames of two
  // channels, 44100 shorts.
  ASSERT_EQ(info.frames, 22050);
  std::vector<short> read(samples.size());
  sf_readf_short(file, read.data(), info.frames);
  sf_close(file);
  EXPECT_EQ(read[0], 32767);
  EXPECT_EQ(read[1], -32768);
  // Starts after the two clamped samples, which differ from their source on purpose. The tolerance
  // is about two 16-bit steps, room for rounding and for scaling by 32767 or 32768.
  for (std::size_t i = 2; i < samples.size(); ++i) ASSERT_NEAR(read[i] / 32768.0, samples[i], 1.0 / 16000) << i;
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WavEncoder, FailedWriteKeepsTheOldFile) {
  test::TempFolder folder;
  const std::string path = folder.File("pad.wav");
  ASSERT_TRUE(test::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, test::Sine(100, 1, 44100, 440)));
  const auto before = test::ReadBytes(path);
  std::vector<float> samples(300, 0.1f);
  // The 300 floats are exactly 100 frames of three channels, so only the channel count is at
  // fault.
  auto status = WavEncoder::Write(samples.data(), 100, 3, 44100, path);  // three channels: not a pad sound
  EXPECT_FALSE(status);
  EXPECT_EQ(test::ReadBytes(path), before);
  auto missing = WavEncoder::Write(samples.data(), 100, 1, 44100, folder.File("no/such/folder/pad.wav"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("no/such/folder"), std::string::npos) << missing.error().message;
  // One entry means pad.wav alone: the failed write into a missing folder must not have created
  // that folder either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace dp
