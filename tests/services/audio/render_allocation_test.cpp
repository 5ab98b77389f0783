/*
 * Replaces the global allocation operators so that two tests can measure heap use inside a chosen
 * window: rendering, which must not allocate at all, and decoding, whose largest single request is
 * bounded. A test zeroes the counter it reads, sets isCounting, runs the code under test and
 * clears the flag before asserting, since gtest's own work may allocate. The counters are shared
 * by the whole process, so an allocation on another thread during a window counts too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "services/audio/audio_clip.h"
#include "services/audio/audio_test_files.h"
#include "services/audio/mixer.h"

// Every allocation of this test program passes through here; only those made
// while isCounting is set are counted.
namespace {
std::atomic<bool> isCounting{false};
std::atomic<long> counted{0};
std::atomic<std::size_t> largest{0};

void* Allocate(std::size_t size, std::size_t alignment) {
  if (isCounting.load(std::memory_order_relaxed)) {
    counted.fetch_add(1, std::memory_order_relaxed);
    std::size_t seen = largest.load(std::memory_order_relaxed);
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
    // this size is stored or another thread has stored one at least as large.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
  }
  // aligned_alloc gets a size rounded up to a multiple of the alignment: 100 bytes at 64 become
  // 128. malloc may answer a zero size with null, which would look like exhaustion below, so it is
  // asked for one byte.
  void* memory = alignment > alignof(std::max_align_t)
                     ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                     : std::malloc(size == 0 ? 1 : size);
  if (!memory) throw std::bad_alloc();
  return memory;
}
}  // namespace

// Alignment 0 never exceeds that of max_align_t, so the plain forms take the malloc branch.
void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
// free accepts memory from both malloc and aligned_alloc, so every form of delete can ignore size
// and alignment.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace dp {
namespace {

TEST(MixerRenderPath, AllocatesNothingWith120VoicesStopsAndSteals) {
  counted = 0;
  isCounting = true;
  auto* probe = new int(1);  // the hook itself must see allocations
  isCounting = false;
  delete probe;
  // Were the replaced operators not in effect, the zero expected at the end would pass without
  // proving anything.
  ASSERT_EQ(counted.load(), 1);

  Mixer mixer({.sampleRate = 48000, .bufferFrames = 128});
  std::int64_t now = 0;
  mixer.SetClock([&] { return now; });
  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (int i = 0; i < 30; ++i) {
    const int rate = i % 3 == 0 ? 44100 : 48000;  // some voices resample
    std::vector<float> samples(static_cast<std::size_t>(rate / 2) * (1 + i % 2), 0.01f);
    clips.push_back(*AudioClip::FromSamples(std::move(samples), 1 + i % 2, rate));
  }
  // Four voices share each tag, so the stop of tag 5 below ends several at once. Every fourth
  // voice loops.
  for (int i = 0; i < 120; ++i) {
    MixerCommand start{.kind = MixerCommand::Kind::Start, .loop = i % 4 == 0, .tag = std::uint64_t(i % 30)};
    ASSERT_TRUE(mixer.MainChannel().Send(start, clips[i % 30], now));
  }
  // With the capture running, whatever it adds to the render call is measured as well.
  ASSERT_TRUE(mixer.StartCapture(::testing::TempDir() + "render_allocation_capture.wav"));

  std::vector<float> out(128 * 2);
  long allocations = 0;
  // 400 blocks of 128 frames are 51200, a little over a second. The half-second one-shots
  // therefore run out inside measured blocks.
  for (int block = 0; block < 400; ++block) {
    if (block == 100) {
      // Commands of every kind are taken on the audio thread too.
      mixer.MainChannel().Send({.kind = MixerCommand::Kind::SetVolume, .tag = 3, .sourceGain = 0.5f}, nullptr, now);
      mixer.MainChannel().Send({.kind = MixerCommand::Kind::SetPosition, .tag = 4, .position = 10}, nullptr, now);
      mixer.MainChannel().Send({.kind = MixerCommand::Kind::Stop, .tag = 5}, nullptr, now);
      mixer.MainChannel().Send({.kind = MixerCommand::Kind::StopPrimary, .tag = 6}, nullptr, now);
    }
    // Loops of the first batch are still sounding, so kVoices further starts cannot all find a
    // free voice.
    if (block == 200) {
      // More starts than voices: the oldest one-shots are stolen and fade out.
      for (int i = 0; i < Mixer::kVoices; ++i) {
        MixerCommand start{.kind = MixerCommand::Kind::Start, .tag = std::uint64_t(i % 30)};
        mixer.MainChannel().Send(start, clips[i % 30], now);
      }
    }
    // The wall time of the block's first sample: after 384 frames, 8,000,000 ns.
    now = mixer.RenderedFrames() * 1'000'000'000 / 48000;
    counted = 0;
    isCounting = true;
    mixer.RenderOnAudioThread(out.data(), 128, now);
    isCounting = false;
    allocations += counted.load();
    // Late enough for every voice to have started, and before any clip ends or the commands of
    // block 100 arrive.
    if (block == 10) {
      EXPECT_EQ(mixer.ActiveVoices(), 120);
    }
    // Outside the window, so its allocations are not charged to the render call.
    mixer.Update();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(mixer.StopCapture());
}

// A half-second MP3 whose Info header claims 599 s: the decode refuses it as
// truncated, and the buffer it took never passed what the file held.
TEST(ClipDecodeMemory, AHeaderClaimingMinutesCostsWhatTheFileHolds) {
  test::TempFolder folder;
  const std::string path = folder.File("claims.mp3");
  ASSERT_TRUE(
      test::WriteSound(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, test::Sine(22050, 1, 44100, 440)));
  auto bytes = test::ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  // Both names mark the same header layout; encoders usually write Info for a constant bit rate
  // and Xing for a variable one.
  std::size_t header = text.find("Xing");
  if (header == std::string::npos) header = text.find("Info");
  ASSERT_NE(header, std::string::npos);
  ASSERT_TRUE(bytes[header + 7] & 1);  // the frame count is present
  // An MPEG-1 Layer III frame holds 1152 samples, so the claim is 22930 frames, stored big-endian
  // in the four bytes after the flags.
  const std::uint32_t frames = 599 * 44100 / 1152;
  for (int i = 0; i < 4; ++i) bytes[header + 8 + i] = static_cast<char>(frames >> (24 - 8 * i));
  test::WriteBytes(path, bytes);

  largest = 0;
  isCounting = true;
  auto clip = AudioClip::Decode(path);
  isCounting = false;
  ASSERT_FALSE(clip);
  EXPECT_NE(clip.error().message.find("truncated"), std::string::npos) << clip.error().message;
  // Trusting the header would take about 105 MB of mono floats in one buffer, while the real half
  // second needs about 88 KB. The 4 MiB limit separates the two clearly.
  EXPECT_LT(largest.load(), std::size_t{4} << 20) << "for a file of " << bytes.size() << " bytes";
}

}  // namespace
}  // namespace dp
