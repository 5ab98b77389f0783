/*
 * Checks metronome timing first as plain arithmetic on beat offsets and click samples, then as
 * sound from a mixer rendered by hand. In the mixer tests a command is stamped with the current
 * frame, blocks are rendered into one growing recording, and the clicks are found again in it by
 * their loudness. Time moves only when frames are rendered, so expected positions are exact to the
 * sample.
 */
#include "services/audio/click_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "services/audio/mixer.h"

namespace dp {
namespace {

constexpr int kRate = 44100;

TEST(ClickTrackTest, BeatsLieOnTheExactPeriodHoweverLongTheRun) {
  struct Case {
    int bpm;
    int rate;
  };
  // Periods of whole samples and of fractions of one; a million beats is
  // days of clicking.
  for (const Case c : {Case{120, 44100}, Case{41, 44100}, Case{233, 48000}, Case{240, 22050}, Case{97, 96000}}) {
    const double period = 60.0 * c.rate / c.bpm;
    std::int64_t previous = 0;
    for (std::int64_t beat = 1; beat <= 1'000'000; ++beat) {
      const std::int64_t at = ClickTrack::BeatOffset(beat, c.bpm, c.rate);
      // The offset has to be this value rounded down, computed afresh for each beat so that
      // fractions never add up. At 41 bpm and 44100 the period is 64536.59: beat 1 is at 64536 and
      // beat 2 at 129073, intervals of 64536 and 64537. Multiplying before dividing keeps the
      // product, up to 5.76e12, exact in a double.
      const double exact = static_cast<double>(beat) * 60 * c.rate / c.bpm;
      ASSERT_LE(static_cast<double>(at), exact) << c.bpm << " bpm, beat " << beat;
      ASSERT_GT(static_cast<double>(at), exact - 1) << c.bpm << " bpm, beat " << beat;
      const std::int64_t interval = at - previous;
      ASSERT_TRUE(interval == static_cast<std::int64_t>(period) || interval == static_cast<std::int64_t>(period) + 1)
          << c.bpm << " bpm, beat " << beat << ": " << interval;
      previous = at;
    }
  }
  EXPECT_EQ(ClickTrack::BeatOffset(1, 120, kRate), 22050);
  // Out of range tempi are held at the ends of the range.
  EXPECT_EQ(ClickTrack::BeatOffset(1, 0, kRate), ClickTrack::BeatOffset(1, ClickTrack::kMinBpm, kRate));
  EXPECT_EQ(ClickTrack::BeatOffset(1, 10'000, kRate), ClickTrack::BeatOffset(1, ClickTrack::kMaxBpm, kRate));
}

TEST(ClickTrackTest, AClickStartsAtItsFullLevelAndDiesAway) {
  for (const bool isAccent : {false, true}) {
    const std::vector<float> click = ClickTrack::MakeClick(kRate, isAccent);
    ASSERT_EQ(click.size(), static_cast<std::size_t>(std::lround(ClickTrack::kClickSeconds * kRate)));
    // Onsets() below relies on this: the first sample of a click gives both its position and its
    // level.
    EXPECT_FLOAT_EQ(click.front(), isAccent ? ClickTrack::kAccentLevel : ClickTrack::kClickLevel);
    EXPECT_LT(std::abs(click.back()), 1e-3f);
  }
}

// The mixer in pull mode, rendered in blocks of a size that does not divide
// the period, so beats fall anywhere inside a block.
class MixerClicksTest : public ::testing::Test {
 protected:
  static constexpr int kBlock = 300;
  Mixer mixer{MixerConfig{.sampleRate = kRate, .bufferFrames = kBlock}};
  std::vector<float> left;

  // The clock is the count of rendered frames, not real time. A sample lasts about 22676 ns, so
  // rounding to a nanosecond still names the right one.
  std::int64_t NowNs() const { return std::llround(static_cast<double>(mixer.RenderedFrames()) * 1e9 / kRate); }
  // Sends command now; returns the sample it was requested at.
  std::int64_t SendNow(ClickCommand command) {
    command.timeNs = NowNs();
    EXPECT_TRUE(mixer.SendClick(command));
    return mixer.RenderedFrames();
  }
  // Renders whole blocks, so frames is rounded up: 1000 gives 1200. Everything rendered is
  // appended to left, which makes an index there the mixer's own frame number, comparable with
  // what SendNow returns.
  void Render(std::int64_t frames) {
    std::vector<float> buffer(static_cast<std::size_t>(kBlock) * 2);
    for (std::int64_t done = 0; done < frames; done += kBlock) {
      mixer.RenderOnAudioThread(buffer.data(), kBlock, NowNs());
      for (int i = 0; i < kBlock; ++i) left.push_back(buffer[2 * static_cast<std::size_t>(i)]);
    }
  }
  // The first sample of every click heard, with its level.
  std::vector<std::pair<std::int64_t, float>> Onsets() const {
    std::vector<std::pair<std::int64_t, float>> onsets;
    const auto length = static_cast<std::size_t>(std::lround(ClickTrack::kClickSeconds * kRate));
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (std::abs(left[i]) < 0.1f) continue;
      onsets.emplace_back(static_cast<std::int64_t>(i), left[i]);
      // Skips the rest of the click, whose later samples may pass the threshold again. This needs
      // beats further apart than a click is long.
      i += length;
    }
    return onsets;
  }
};

TEST_F(MixerClicksTest, ClicksAreOnePeriodApartToTheSampleWithTheAccentOnTheBar) {
  Render(1000);
  const std::int64_t requested = SendNow({.kind = ClickCommand::Kind::Start, .bpm = 120, .beatsPerBar = 4});
  Render(9 * 22050);
  const auto onsets = Onsets();
  ASSERT_GE(onsets.size(), 9u);
  // Heard the fixed delay after the request, as a strike of that moment is.
  EXPECT_EQ(onsets[0].first, requested + mixer.fixedDelayFrames());
  for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(onsets[i].first - onsets[i - 1].first, 22050) << i;
  for (std::size_t i = 0; i < 9; ++i) {
    const float level = i % 4 == 0 ? ClickTrack::kAccentLevel : ClickTrack::kClickLevel;
    EXPECT_FLOAT_EQ(onsets[i].second, level) << i;
  }
}

TEST_F(MixerClicksTest, ALongRunAtAFractionalPeriodStaysOnTheClock) {
  const std::int64_t requested = SendNow({.kind = ClickCommand::Kind::Start, .bpm = 41, .beatsPerBar = 3});
  Render(10LL * 60 * kRate);
  const auto onsets = Onsets();
  // Ten minutes at 41 bpm hold beats 0 to 409. Beat 410 would fall at 26460000 plus the fixed
  // delay, just past the last rendered frame. Each onset is compared with the first one, not its
  // neighbour, so a slow drift would show.
  ASSERT_EQ(onsets.size(), 410u);
  const std::int64_t first = requested + mixer.fixedDelayFrames();
  for (std::size_t n = 0; n < onsets.size(); ++n)
    ASSERT_EQ(onsets[n].first, first + ClickTrack::BeatOffset(static_cast<std::int64_t>(n), 41, kRate)) << n;
}

TEST_F(MixerClicksTest, ATempoChangeActsFromTheNextBeatAndKeepsTheBar) {
  SendNow({.kind = ClickCommand::Kind::Start, .bpm = 120, .beatsPerBar = 4});
  Render(2 * 22050 + 5000);  // beats 0, 1 and 2 have sounded
  SendNow({.kind = ClickCommand::Kind::Change, .bpm = 90, .beatsPerBar = 4});
  Render(4 * 29400);
  SendNow({.kind = ClickCommand::Kind::Change, .bpm = 240, .beatsPerBar = 4});
  Render(4 * 11025);
  const auto onsets = Onsets();
  ASSERT_GE(onsets.size(), 10u);
  // A change also retimes the gap it falls in. Beat 2 is at 44100 and the change to 90 comes at
  // 49200, so beat 3 moves from 66150 to 44100 + 29400 = 73500, all plus the fixed delay.
  const std::vector<std::int64_t> intervals = {22050, 22050, 29400, 29400, 29400, 29400, 11025, 11025, 11025};
  for (std::size_t i = 0; i < intervals.size(); ++i)
    EXPECT_EQ(onsets[i + 1].first - onsets[i].first, intervals[i]) << i;
  // Beats 4 and 8 still open a bar.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_FLOAT_EQ(onsets[i].second, i % 4 == 0 ? ClickTrack::kAccentLevel : ClickTrack::kClickLevel) << i;
}

TEST_F(MixerClicksTest, StopEndsTheRunAndARestartCountsFromItsOwnMoment) {
  SendNow({.kind = ClickCommand::Kind::Start, .bpm = 120, .beatsPerBar = 4});
  Render(22050 + 100);  // beat 0 has sounded, beat 1 is the fixed delay away
  SendNow({.kind = ClickCommand::Kind::Stop});
  Render(3 * 22050);
  // The stop takes the fixed delay too. It is sent at frame 22200, after beat 1's 22050, so beat 1
  // is still heard and beat 2 is not.
  EXPECT_EQ(Onsets().size(), 2u);
  const std::int64_t again = SendNow({.kind = ClickCommand::Kind::Start, .bpm = 120, .beatsPerBar = 2});
  Render(3 * 22050);
  const auto onsets = Onsets();
  // Two clicks from the first run and three from the second, whose fourth beat would come 66150
  // frames plus the fixed delay after the restart, beyond the 66300 rendered.
  ASSERT_EQ(onsets.size(), 5u);
  EXPECT_EQ(onsets[2].first, again + mixer.fixedDelayFrames());
  EXPECT_FLOAT_EQ(onsets[2].second, ClickTrack::kAccentLevel);
  EXPECT_FLOAT_EQ(onsets[3].second, ClickTrack::kClickLevel);
  EXPECT_FLOAT_EQ(onsets[4].second, ClickTrack::kAccentLevel);
}

}  // namespace
}  // namespace dp
