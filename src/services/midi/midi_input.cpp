/*
 * Turns ALSA sequencer events and injected raw bytes into MidiNote callbacks on one reader thread.
 * Start finishes Open on the caller's thread before it launches Run, so the setup needs no lock;
 * from then on the reader owns the sequencer handle, the parser and the set of connected sources.
 * Run sleeps in poll on an eventfd and the sequencer's descriptors, and passes events from both
 * roads to the same handler. Other threads reach it only through the mutex-guarded injection
 * queue, the eventfd and two atomics. Without a sequencer the handle stays null and the loop
 * serves the queue alone.
 */
#include "services/midi/midi_input.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "services/log/log.h"

namespace dp {
namespace {

struct SeqClose {
  void operator()(snd_seq_t* seq) const { snd_seq_close(seq); }
};
using SeqHandle = std::unique_ptr<snd_seq_t, SeqClose>;
struct ParserFree {
  void operator()(snd_midi_event_t* parser) const { snd_midi_event_free(parser); }
};

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ALSA prints its own complaint to stderr when the sequencer device is missing;
// the caller logs one line of its own instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Opens the sequencer in non-blocking mode, which the read loop in Run depends on: it drains
// events until the call reports that none is left instead of waiting for the next one. The quiet
// error handler is in place only around the open, and passing null afterwards restores ALSA's
// default.
Result<SeqHandle> OpenSequencer(int streams) {
  snd_lib_error_set_handler(QuietAlsa);
  snd_seq_t* seq = nullptr;
  const int opened = snd_seq_open(&seq, "default", streams, SND_SEQ_NONBLOCK);
  snd_lib_error_set_handler(nullptr);
  if (opened < 0) return Fail(std::string("the ALSA sequencer is not available (") + snd_strerror(opened) + ")");
  return SeqHandle(seq);
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, so each byte goes in as unsigned char; a plain char
  // of a UTF-8 name could be negative.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A port another program can read from and connect to: a MIDI source.
bool IsSource(const snd_seq_port_info_t* port) {
  // Both bits are required: READ alone would allow reading but not a subscription, which is what
  // Connect makes.
  const unsigned wanted = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  const unsigned caps = snd_seq_port_info_get_capability(port);
  return (caps & wanted) == wanted && (caps & SND_SEQ_PORT_CAP_NO_EXPORT) == 0;
}

// Walks every client and, inside it, every port. The queries return the next entry after the
// number held in the info struct, so -1 means "start before the first". The structs live on this
// function's stack and are overwritten at each step, hence the names are copied into strings.
std::vector<MidiPortInfo> Sources(snd_seq_t* seq) {
  std::vector<MidiPortInfo> found;
  const int self = snd_seq_client_id(seq);
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    // The system client only announces and times; it plays nothing.
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      if (!IsSource(port)) continue;
      found.push_back({.client = id,
                       .port = snd_seq_port_info_get_port(port),
                       .clientName = snd_seq_client_info_get_name(client),
                       .portName = snd_seq_port_info_get_name(port)});
    }
  }
  return found;
}

// Looks up one announced address. The port may have vanished again between the announcement and
// this call; a failed query then gives nullopt, as does a port that is no source. Our own client
// and the system client are refused here just as in Sources.
std::optional<MidiPortInfo> SourceAt(snd_seq_t* seq, int client, int port) {
  snd_seq_client_info_t* clientInfo = nullptr;
  snd_seq_port_info_t* portInfo = nullptr;
  snd_seq_client_info_alloca(&clientInfo);
  snd_seq_port_info_alloca(&portInfo);
  if (client == snd_seq_client_id(seq) || client == SND_SEQ_CLIENT_SYSTEM) return std::nullopt;
  if (snd_seq_get_any_client_info(seq, client, clientInfo) < 0) return std::nullopt;
  if (snd_seq_get_any_port_info(seq, client, port, portInfo) < 0 || !IsSource(portInfo)) return std::nullopt;
  return MidiPortInfo{.client = client,
                      .port = port,
                      .clientName = snd_seq_client_info_get_name(clientInfo),
                      .portName = snd_seq_port_info_get_name(portInfo)};
}

}  // namespace

// Everything the reader works with. The mutex guards only the injections; the rest is set up
// before the thread starts. MidiInput's destructor joins the reader before this is destroyed, so
// the eventfd and the handles are never closed under a running poll.
struct MidiInput::State {
  SeqHandle seq;
  int port = -1;
  std::unique_ptr<snd_midi_event_t, ParserFree> parser;
  int wake = -1;  // eventfd: an injection waits, or the owner stops the reader
  std::thread reader;
  std::atomic<bool> isStopping{false};
  // The sources connected to our port; the reader alone changes it once it runs.
  std::set<std::pair<int, int>> sources;

  struct Injection {
    std::vector<std::uint8_t> bytes;
    // Fulfilled by the reader once the bytes are handled, or when it stops; Inject blocks on its
    // future.
    std::promise<void> done;
  };
  std::mutex mutex;
  std::deque<Injection> injections;

  ~State() {
    if (wake >= 0) ::close(wake);
  }
};

MidiInput::MidiInput(Options options) : options_(std::move(options)), state_(std::make_unique<State>()) {
  // Filled in here so that the event handler can call the clock without a check.
  if (!options_.clock) options_.clock = SteadyNs;
}

std::unique_ptr<MidiInput> MidiInput::Start(Options options) {
  std::unique_ptr<MidiInput> input(new MidiInput(std::move(options)));
  input->Open();
  // The raw pointer stays valid when the unique_ptr is moved to the caller, because the object
  // itself does not move and its destructor joins the thread.
  input->state_->reader = std::thread([raw = input.get()] { raw->Run(); });
  return input;
}

MidiInput::~MidiInput() {
  // The flag is set before the wake-up. Run sleeps in poll without a timeout, so the flag alone
  // would not be noticed, and a wake-up sent first could be consumed while the flag still reads
  // false.
  state_->isStopping = true;
  const std::uint64_t one = 1;
  if (state_->wake >= 0) (void)::write(state_->wake, &one, sizeof one);
  if (state_->reader.joinable()) state_->reader.join();
}

Result<std::vector<MidiPortInfo>> MidiInput::ListInputs() {
  // A short-lived client of its own, closed on return. The port of a running MidiInput is not
  // listed, since it has only write capabilities and fails IsSource.
  auto seq = OpenSequencer(SND_SEQ_OPEN_INPUT);
  if (!seq) return std::unexpected(seq.error());
  return Sources(seq->get());
}

void MidiInput::Open() {
  State& state = *state_;
  state.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  snd_midi_event_t* parser = nullptr;
  // The parser is made before the sequencer is considered, so Inject also works when useSequencer
  // is false or the open fails.
  if (snd_midi_event_new(64, &parser) == 0) state.parser.reset(parser);
  if (!options_.useSequencer) return;

  auto seq = OpenSequencer(SND_SEQ_OPEN_INPUT);
  if (!seq) {
    Log::Info("No MIDI input: " + seq.error().message + "; the pads play on without it");
    return;
  }
  state.seq = std::move(*seq);
  snd_seq_t* handle = state.seq.get();
  snd_seq_set_client_name(handle, "drumpads");
  state.port = snd_seq_create_simple_port(handle, "drumpads in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (state.port < 0) {
    Log::Warning(std::string("No MIDI input: no sequencer port (") + snd_strerror(state.port) + ")");
    // Dropping the handle makes Run see a null sequencer and serve injections only.
    state.seq.reset();
    return;
  }
  hasSequencer_ = true;
  // New clients and ports are announced here, so a controller plugged in later
  // is connected as it appears.
  if (snd_seq_connect_from(handle, state.port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
    Log::Warning("MIDI: no announcements from the sequencer; controllers plugged in later are not seen");
  }
  // The scan comes after the subscription to announcements. A source that appears in between may
  // be found both ways, and Connect ignores the second; in the other order it could be missed by
  // both.
  for (const MidiPortInfo& source : Sources(handle)) {
    if (IsWanted(source)) Connect(source, "MIDI input ");
  }
  if (connected_ == 0) {
    Log::Info(options_.only ? "MIDI input \"" + *options_.only + "\" is not there yet; it is opened when it appears"
                            : std::string("No MIDI inputs yet; a controller is opened when it is plugged in"));
  }
}

bool MidiInput::IsWanted(const MidiPortInfo& source) const {
  if (!options_.only) return true;
  const std::string wanted = Lower(*options_.only);
  // The address must match exactly, while names match on any part: "pad" accepts a client called
  // "My Pads", but "20" does not match the address "20:0".
  return source.Address() == *options_.only || Lower(source.clientName).find(wanted) != std::string::npos ||
         Lower(source.portName).find(wanted) != std::string::npos;
}

void MidiInput::Connect(const MidiPortInfo& source, const std::string& prefix) {
  State& state = *state_;
  if (state.sources.contains({source.client, source.port})) return;
  if (snd_seq_connect_from(state.seq.get(), state.port, source.client, source.port) < 0) {
    Log::Warning("MIDI input " + source.Describe() + " could not be opened");
    return;
  }
  state.sources.insert({source.client, source.port});
  // An atomic copy of the set's size, so that other threads can read the count without touching
  // the set.
  connected_ = static_cast<int>(state.sources.size());
  Log::Info(prefix + source.Describe());
}

void MidiInput::Run() {
  State& state = *state_;
  snd_seq_t* seq = state.seq.get();

  // Handles one event on this thread; the stamp is the first thing taken.
  auto handle = [&](const snd_seq_event_t& event) {
    const std::int64_t now = options_.clock();
    switch (event.type) {
      case SND_SEQ_EVENT_NOTEON:
      case SND_SEQ_EVENT_NOTEOFF: {
        // A note-on with velocity 0 is MIDI's other way to say note-off. The masks keep the values
        // in range: 0..15 for the channel, 0..127 for note and velocity.
        MidiNote note{.isOn = event.type == SND_SEQ_EVENT_NOTEON && event.data.note.velocity > 0,
                      .channel = event.data.note.channel & 0x0f,
                      .note = event.data.note.note & 0x7f,
                      .velocity = event.data.note.velocity & 0x7f,
                      .arrivalNs = now};
        if (options_.onNote) options_.onNote(note);
        break;
      }
      case SND_SEQ_EVENT_PORT_START: {
        if (!seq) break;
        auto source = SourceAt(seq, event.data.addr.client, event.data.addr.port);
        if (source && IsWanted(*source)) Connect(*source, "MIDI input plugged in: ");
        break;
      }
      case SND_SEQ_EVENT_PORT_EXIT:
        // erase returns 0 for a port that was never connected, so the exit of an unwanted source
        // changes and logs nothing. Forgetting the address also lets the same port connect again
        // when it returns.
        if (state.sources.erase({event.data.addr.client, event.data.addr.port}) > 0) {
          connected_ = static_cast<int>(state.sources.size());
          Log::Info("MIDI input gone: " + std::to_string(event.data.addr.client) + ":" +
                    std::to_string(event.data.addr.port));
        }
        break;
      default:
        break;
    }
  };

  std::vector<pollfd> fds;
  // Slot 0 is always the eventfd, which the check further down relies on; the sequencer's
  // descriptors follow from slot 1.
  fds.push_back({.fd = state.wake, .events = POLLIN, .revents = 0});
  if (seq) {
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    fds.resize(1 + static_cast<std::size_t>(std::max(count, 0)));
    snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
  }

  while (!state.isStopping) {
    // A signal (EINTR) is no failure: the pass goes on, and the non-blocking reads simply find
    // nothing if no data came.
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      Log::Warning(std::string("MIDI reader stopped: ") + std::strerror(errno));
      return;
    }
    if (seq) {
      snd_seq_event_t* event = nullptr;
      // Takes all that is queued before sleeping again. An overrun (-ENOSPC) is reported and
      // reading continues; any other negative result, such as "nothing left", ends the loop.
      for (;;) {
        const int got = snd_seq_event_input(seq, &event);
        if (got == -ENOSPC) {
          Log::Warning("MIDI input overran: some notes were lost");
          continue;
        }
        if (got < 0) break;
        if (event) handle(*event);
      }
    }
    if (fds[0].revents & POLLIN) {
      // Reading resets the eventfd counter, and it must come before the queue is emptied: an
      // injection queued later then raises it again. Wake-ups add up, so two quick injections may
      // give one read with count 2, and the loop below still takes both.
      std::uint64_t count = 0;
      (void)::read(state.wake, &count, sizeof count);
      for (;;) {
        State::Injection injection;
        {
          // The lock covers only the removal from the queue, so onNote never runs while it is
          // held.
          std::lock_guard lock(state.mutex);
          if (state.injections.empty()) break;
          injection = std::move(state.injections.front());
          state.injections.pop_front();
        }
        if (state.parser) {
          for (std::uint8_t byte : injection.bytes) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            // The parser returns 1 when a byte completes an event. For 0x90, 36, 100 the first two
            // bytes return 0 and the third yields a note-on for note 36 with velocity 100. Its
            // state outlives the injection, so a message may be split over two calls.
            if (snd_midi_event_encode_byte(state.parser.get(), byte, &event) == 1) handle(event);
          }
        }
        injection.done.set_value();
      }
    }
  }
  // Whoever still waits for an injection is let go.
  std::lock_guard lock(state.mutex);
  for (auto& injection : state.injections) injection.done.set_value();
  state.injections.clear();
}

void MidiInput::Inject(std::vector<std::uint8_t> bytes) {
  std::future<void> done;
  {
    std::lock_guard lock(state_->mutex);
    State::Injection injection{.bytes = std::move(bytes), .done = {}};
    // The future is taken before the injection is moved into the queue, because the reader owns
    // the promise from then on. The wait below blocks on the reader thread, so a call from inside
    // onNote would wait for itself.
    done = injection.done.get_future();
    state_->injections.push_back(std::move(injection));
  }
  const std::uint64_t one = 1;
  (void)::write(state_->wake, &one, sizeof one);
  done.wait();
}

}  // namespace dp
