#include "host/media_player/music_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace dp {
namespace {

// The loudest sample of a block mixed from a ring of constant frames at 1.
float MixedPeak(MusicRing& ring, int frames, float gainFrom, float gainTo) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, 0.0f);
  ring.MixOnAudioThread(out.data(), frames, gainFrom, gainTo);
  float peak = 0;
  for (float s : out) peak = std::max(peak, std::abs(s));
  return peak;
}

TEST(MusicRingTest, MusicStartsAtTheVolumeOfNowAndRampsOnlyUnderSound) {
  MusicRing ring;
  const std::vector<float> ones(2 * 4096, 1.0f);
  ASSERT_EQ(ring.Push(ones.data(), 4096), 4096);
  // The volume was turned from 1 down to 0.5 while nothing sounded: the song
  // does not begin at the old volume.
  EXPECT_FLOAT_EQ(MixedPeak(ring, 256, 1.0f, 0.5f), 0.5f);
  // Under sound, a turn up ramps over the block, reaching it at the end.
  EXPECT_FLOAT_EQ(MixedPeak(ring, 256, 0.5f, 1.0f), 1.0f);
  std::vector<float> out(2 * 256, 0.0f);
  ring.MixOnAudioThread(out.data(), 256, 1.0f, 0.2f);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_NEAR(out[2 * 255], 0.2f, 1e-6f);
  // After a pause the music comes back at the volume set meanwhile.
  ring.SetPaused(true);
  EXPECT_EQ(MixedPeak(ring, 256, 0.2f, 0.2f), 0.0f);
  ring.SetPaused(false);
  std::fill(out.begin(), out.end(), 0.0f);
  ring.MixOnAudioThread(out.data(), 256, 0.2f, 0.8f);
  EXPECT_FLOAT_EQ(out[0], 0.8f);
}

// A pulled mixer waits only while a producer will still push: an ended or
// paused song, or one with its frames queued, never holds the run.
TEST(MusicRingTest, WaitingForFramesEndsWhenNothingMoreComes) {
  MusicRing ring;
  const std::vector<float> ones(2 * 512, 1.0f);
  ASSERT_EQ(ring.Push(ones.data(), 512), 512);
  const auto waited = [&ring] {
    const auto begin = std::chrono::steady_clock::now();
    ring.WaitForFrames(1024);
    return std::chrono::steady_clock::now() - begin;
  };
  EXPECT_LT(waited(), std::chrono::seconds(1));  // no producer at all
  ring.SetFeeding(true);
  ring.SetPaused(true);
  EXPECT_LT(waited(), std::chrono::seconds(1));
  ring.SetPaused(false);
  ASSERT_EQ(ring.Push(ones.data(), 512), 512);
  EXPECT_LT(waited(), std::chrono::seconds(1));  // the block is there
  // A flushed ring's frames are not there for the next block.
  ring.Flush();
  std::thread producer([&ring, &ones] {
    while (ring.Ready() < 1024) ring.Push(ones.data(), 256);
  });
  ring.WaitForFrames(1024);
  EXPECT_GE(ring.Ready(), 1024);
  producer.join();
}

}  // namespace
}  // namespace dp
