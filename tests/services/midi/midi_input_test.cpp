/*
 * Checks how MIDI input turns bytes and sequencer events into notes. Most tests start it without
 * the sequencer, feed raw bytes through Inject and take the notes from Received, with a clock they
 * set by hand. Two more depend on the machine: one runs only where no ALSA sequencer exists, the
 * other only where there is one, and plays through a virtual controller.
 */
#include "services/midi/midi_input.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "services/log/log.h"

namespace dp {
namespace {

// The device must be open to both reading and writing for this user; one that exists without these
// rights counts as absent.
bool HasSequencerDevice() { return ::access("/dev/snd/seq", R_OK | W_OK) == 0; }

// What the reader hands over, collected under a lock (it runs on its own thread).
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<MidiNote> notes;

  void Add(const MidiNote& note) {
    std::lock_guard lock(mutex);
    notes.push_back(note);
    changed.notify_all();
  }
  std::vector<MidiNote> Take() {
    std::lock_guard lock(mutex);
    // Leaves the list empty, so each call returns only the notes since the one before.
    return std::exchange(notes, {});
  }
  // For the sequencer's own delivery, which no test can step.
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    // The condition is checked before waiting, so notes that came in earlier count as well. After
    // five seconds without enough of them the result is false.
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return notes.size() >= count; });
  }
};

// The callbacks hold references to both arguments, so these have to outlive the input. The tests
// declare them before it, which means they are destroyed after it.
MidiInput::Options Options(Received& received, std::atomic<std::int64_t>& clock, bool useSequencer = false) {
  MidiInput::Options options;
  options.useSequencer = useSequencer;
  options.clock = [&clock] { return clock.load(); };
  options.onNote = [&received](const MidiNote& note) { received.Add(note); };
  return options;
}

struct BytesCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::vector<MidiNote> expected;  // arrival left out
};

class MidiInputBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(MidiInputBytes, NotesComeOutAsTheControllerMeantThem) {
  Received received;
  std::atomic<std::int64_t> clock{0};
  auto input = MidiInput::Start(Options(received, clock));
  // There is no wait between Inject and Take: the notes have to be delivered by the time Inject
  // returns.
  input->Inject(GetParam().bytes);
  const std::vector<MidiNote> notes = received.Take();
  // Stops the test on a wrong count, as the loop below uses the same index for both lists.
  ASSERT_EQ(notes.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const MidiNote& want = GetParam().expected[i];
    EXPECT_EQ(notes[i].isOn, want.isOn) << i;
    EXPECT_EQ(notes[i].channel, want.channel) << i;
    EXPECT_EQ(notes[i].note, want.note) << i;
    EXPECT_EQ(notes[i].velocity, want.velocity) << i;
  }
}

// The upper half of a status byte is the kind of message, the lower half the channel counted from
// 0: 0x99 is note on for channel 9, 0x89 note off for it, 0x90 note on for channel 0. Under
// running status the data bytes after 0x99 are taken in pairs: 36 90, 42 70, then 36 0, which is a
// release. 0xF8 is a clock tick, 0xB9 a controller change and 0xE9 a pitch bend.
INSTANTIATE_TEST_SUITE_P(
    Messages, MidiInputBytes,
    ::testing::Values(BytesCase{"NoteOnOnTheDrumChannel",
                                {0x99, 36, 100},
                                {{.isOn = true, .channel = 9, .note = 36, .velocity = 100}}},
                      BytesCase{"NoteOff", {0x89, 36, 64}, {{.isOn = false, .channel = 9, .note = 36, .velocity = 64}}},
                      BytesCase{"NoteOnOfVelocityZeroIsANoteOff",
                                {0x90, 38, 0},
                                {{.isOn = false, .channel = 0, .note = 38, .velocity = 0}}},
                      // A keyboard sends the status byte once and then note after note.
                      BytesCase{"RunningStatus",
                                {0x99, 36, 90, 42, 70, 36, 0},
                                {{.isOn = true, .channel = 9, .note = 36, .velocity = 90},
                                 {.isOn = true, .channel = 9, .note = 42, .velocity = 70},
                                 {.isOn = false, .channel = 9, .note = 36, .velocity = 0}}},
                      // Clock ticks and controller moves between notes are not touches.
                      BytesCase{"OtherMessagesPlayNothing",
                                {0xF8, 0xB9, 7, 100, 0xF8, 0x99, 49, 127, 0xE9, 0, 64},
                                {{.isOn = true, .channel = 9, .note = 49, .velocity = 127}}},
                      BytesCase{"ATruncatedMessageIsDropped", {0x99, 36}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MidiInput, EachNoteIsStampedWhenTheReaderTakesIt) {
  Received received;
  std::atomic<std::int64_t> clock{1'000};
  auto input = MidiInput::Start(Options(received, clock));
  input->Inject({0x99, 36, 100});
  // Moved on between the two messages, so a time read once at the start would give both notes the
  // same stamp.
  clock = 5'000;
  input->Inject({0x89, 36, 0});
  const auto notes = received.Take();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].arrivalNs, 1'000);
  EXPECT_EQ(notes[1].arrivalNs, 5'000);
}

TEST(MidiInput, WithoutASequencerItSaysSoOnceAndStillRuns) {
  if (HasSequencerDevice()) GTEST_SKIP() << "this machine has a MIDI sequencer";
  LogCapture log;
  Received received;
  std::atomic<std::int64_t> clock{0};
  auto input = MidiInput::Start(Options(received, clock, true));
  EXPECT_FALSE(input->HasSequencer());
  const auto lines = log.Lines();
  // Exactly one line in total, so neither a repeat nor any other message is allowed.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].Contains("No MIDI input")) << lines[0].message;
  // Without a sequencer the list of inputs is an error, not an empty list.
  EXPECT_FALSE(MidiInput::ListInputs());
  input->Inject({0x99, 36, 100});
  EXPECT_EQ(received.Take().size(), 1u);
}

// Where the sequencer exists: a virtual source that appears after the input
// started is connected, and its notes arrive.
TEST(MidiInput, AControllerPluggedInLaterIsOpenedAndPlays) {
  if (!HasSequencerDevice()) GTEST_SKIP() << "no MIDI sequencer on this machine (/dev/snd/seq)";
  Received received;
  std::atomic<std::int64_t> clock{0};
  auto input = MidiInput::Start(Options(received, clock, true));
  ASSERT_TRUE(input->HasSequencer());
  // The machine may have other sources connected already, so only the increase counts.
  const int before = input->ConnectedCount();

  snd_seq_t* source = nullptr;
  ASSERT_EQ(snd_seq_open(&source, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
  snd_seq_set_client_name(source, "drumpads test pads");
  // The capabilities are seen from the other side: READ and SUBS_READ let another client subscribe
  // and receive what this port sends.
  const int port = snd_seq_create_simple_port(source, "pads out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  ASSERT_GE(port, 0);
  // The connection is made in the background, so this polls for up to 500 × 10 ms = 5 seconds.
  for (int tries = 0; input->ConnectedCount() == before && tries < 500; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(input->ConnectedCount(), before);

  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_source(&event, port);
  // Addresses the event to whoever subscribed to the port, which is how it reaches the input
  // without naming it. The direct setting on the next line bypasses any queue, so it is delivered
  // at once.
  snd_seq_ev_set_subs(&event);
  snd_seq_ev_set_direct(&event);
  snd_seq_ev_set_noteon(&event, 9, 38, 77);
  snd_seq_event_output_direct(source, &event);
  // Reuses the event: only its type and note data change, while source, destination and direct
  // delivery stay as set above.
  snd_seq_ev_set_noteoff(&event, 9, 38, 0);
  snd_seq_event_output_direct(source, &event);
  // Both notes have to be in before Take, or the second index below would be out of range.
  ASSERT_TRUE(received.WaitFor(2));
  const auto notes = received.Take();
  EXPECT_TRUE(notes[0].isOn);
  EXPECT_EQ(notes[0].note, 38);
  EXPECT_EQ(notes[0].velocity, 77);
  EXPECT_FALSE(notes[1].isOn);
  snd_seq_close(source);
}

}  // namespace
}  // namespace dp
