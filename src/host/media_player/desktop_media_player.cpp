/*
 * Plays one song at a time for the bridge and reports its progress as words sent to the receiver.
 * Play starts a decoding thread that fills ring_, which is attached to the mixer as a stream; the
 * main-thread methods steer it through the session's stop flag and the ring's paused and active
 * states. EndSession joins the thread before the ring is flushed for another song, so two songs
 * never write to it at once. After Destroy, Play does nothing until "InitPlayer" is called.
 */
#include "host/media_player/desktop_media_player.h"

#include <charconv>
#include <chrono>
#include <vector>

#include "host/media_player/music_decoder.h"
#include "host/media_player/music_ring.h"
#include "services/audio/mixer.h"
#include "services/bridge/bridge_messages.h"
#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr const char* kReceiveMethod = "ReceiveFromAndroid";
constexpr std::int64_t kBlockFrames = 2048;
// "PLAY" goes out once this much of the song waits in the ring, so the first
// buffers never run dry.
constexpr double kPrimeSeconds = 0.25;
constexpr auto kPoll = std::chrono::milliseconds(2);

// "50" gives 0.5 and "150" gives 1.5, as there is no upper limit. The whole text must be the
// number, so "50%" fails, and the negated comparison also turns away NaN.
Result<float> PercentText(const std::string& text, const std::string& what) {
  float percent = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, percent);
  if (error != std::errc() || at != end || !(percent >= 0))
    return Fail("Media player: " + what + " \"" + text + "\" is not a volume in percent");
  return percent / 100.0f;
}

// Accepts a plain string or a JavaString; the error message counts arguments from 1, while index
// counts from 0.
Result<std::string> TextArg(const BridgeArgs& args, std::size_t index, const std::string& method) {
  if (index < args.size()) {
    if (auto* text = std::get_if<std::string>(&args[index])) return *text;
    if (auto* javaString = std::get_if<JavaString>(&args[index])) return javaString->text;
  }
  return Fail("Media player " + method + ": argument " + std::to_string(index + 1) + " must be a text");
}

}  // namespace

// Play copies this path into the decoding thread, so a change takes effect from the next song.
std::string DesktopMediaPlayer::soundfontPath = DesktopMediaPlayer::kDefaultSoundfont;

// One song's run on the decoding thread; the main thread only raises stop.
struct DesktopMediaPlayer::Session {
  std::atomic<bool> stop{false};
  // Raised when the song starts and lowered at its end or on failure; a pause leaves it raised.
  std::atomic<bool> isPlaying{false};
};

DesktopMediaPlayer::DesktopMediaPlayer(std::string receiverName, Mixer* mixer)
    : receiverName_(std::move(receiverName)), fixedMixer_(mixer), ring_(std::make_shared<MusicRing>()) {}

DesktopMediaPlayer::~DesktopMediaPlayer() { Destroy(); }

Result<BridgeValue> DesktopMediaPlayer::CallStatic(const std::string& method, const BridgeArgs& args) {
  if (method == "InitPlayer") {
    isDestroyed_ = false;
    return BridgeValue{};
  }
  if (method == "Play") {
    const JavaMap* map = args.empty() ? nullptr : std::get_if<JavaMap>(&args[0]);
    if (!map) return Fail("Media player Play: argument 1 must be a map");
    const auto path = map->entries.find("Path");
    const auto vol = map->entries.find("Vol");
    if (path == map->entries.end() || vol == map->entries.end())
      return Fail("Media player Play: the map needs \"Path\" and \"Vol\"");
    // An unreadable "Vol" does not stop the song: it plays at the last volume set. In "SetVolume"
    // the same text is an error.
    auto volume = PercentText(vol->second, "Vol");
    if (!volume) {
      Log::Warning(volume.error().message);
      volume = volume_;
    }
    Play(path->second, *volume);
    return BridgeValue{};
  }
  if (method == "SetVolume") {
    auto text = TextArg(args, 0, method);
    if (!text) return std::unexpected(text.error());
    auto volume = PercentText(*text, "SetVolume");
    if (!volume) return std::unexpected(volume.error());
    SetVolume(*volume);
    return BridgeValue{};
  }
  if (method == "Stop") {
    Stop();
    return BridgeValue{};
  }
  if (method == "Pause") {
    Pause();
    return BridgeValue{};
  }
  if (method == "Resume") {
    Resume();
    return BridgeValue{};
  }
  if (method == "isPlaying") return BridgeValue{IsPlaying()};
  if (method == "Destroy") {
    Destroy();
    return BridgeValue{};
  }
  return Fail("Media player has no method " + method);
}

// Follows Mixer::Current() unless a fixed mixer was given, and attaches the ring whenever the
// mixer differs from the one last used. Returns null when there is no mixer or it has no room.
Mixer* DesktopMediaPlayer::ActiveMixer() {
  Mixer* mixer = fixedMixer_ ? fixedMixer_ : Mixer::Current();
  if (mixer != mixer_) {
    if (mixer_ && Mixer::Current() == mixer_) mixer_->DetachStream(ring_.get());
    mixer_ = mixer;
    if (mixer_ && !mixer_->AttachStream(ring_)) {
      Log::Warning("Media player: the mixer has no room for the music stream");
      // Leaving this null makes the next call try to attach again.
      mixer_ = nullptr;
    }
  }
  return mixer_;
}

void DesktopMediaPlayer::Send(const std::string& word) const {
  BridgeMessages::Send(receiverName_, kReceiveMethod, word);
}

// The order matters: stop is raised first so that the join can end, and the ring is flushed only
// after the thread can no longer push into it. A song that ended by itself also leaves a thread to
// join here.
void DesktopMediaPlayer::EndSession() {
  if (session_) session_->stop.store(true);
  if (worker_.joinable()) worker_.join();
  if (session_ && ring_->Underruns() > sessionUnderruns_)
    Log::Warning("Media player: the music ran dry in " + std::to_string(ring_->Underruns() - sessionUnderruns_) +
                 " blocks");
  // The ring's count is compared with its value at the previous end: a rise from 5 to 8 is logged
  // as 3 blocks.
  sessionUnderruns_ = ring_->Underruns();
  session_.reset();
  ring_->SetActive(false);
  ring_->Flush();
}

void DesktopMediaPlayer::Play(const std::string& path, float volume) {
  if (isDestroyed_) return;
  // A song that is replaced ends without a "STOP" message; only Stop sends that.
  EndSession();
  isPaused_ = false;
  ring_->SetPaused(false);
  Mixer* mixer = ActiveMixer();
  if (!mixer) {
    Log::Error("Media player cannot play " + path + ": no audio output");
    Send("ERROR");
    return;
  }
  SetVolume(volume);
  // Each song gets its own flags, shared with its thread, so a stop meant for one song cannot
  // reach the next.
  session_ = std::make_shared<Session>();
  // Set before the thread exists, because the thread itself only ever clears it.
  ring_->SetFeeding(true);
  // A headless run waits for the song to start (or fail) before its next
  // frame, so what it captures does not hang on the decoding thread's luck.
  worker_ = std::thread(&DesktopMediaPlayer::Decode, session_, ring_, MainThreadQueue::Instance().StartWork(), path,
                        mixer->sampleRate(), soundfontPath, receiverName_);
}

// The decoding thread: opens the song, keeps the ring full until the song
// ends, then waits for the mixer to have played it out.
void DesktopMediaPlayer::Decode(std::shared_ptr<Session> session, std::shared_ptr<MusicRing> ring, WorkTicket ticket,
                                std::string path, int rate, std::string soundfont, std::string receiver) {
  const auto send = [&receiver](const char* word) { BridgeMessages::Send(receiver, kReceiveMethod, word); };
  // Whatever way this thread ends, a pulled mixer no longer waits for it.
  const std::unique_ptr<MusicRing, void (*)(MusicRing*)> stopFeeding(ring.get(),
                                                                     [](MusicRing* r) { r->SetFeeding(false); });
  // A stopped song fails silently towards the receiver: its end was asked for, so only the log
  // tells of it.
  const auto fail = [&](const std::string& message) {
    Log::Error("Media player cannot play " + path + ": " + message);
    session->isPlaying.store(false);
    ring->SetActive(false);
    if (!session->stop.load()) send("ERROR");
  };
  auto decoder = MusicDecoder::Open(path, rate, soundfont);
  if (!decoder) {
    fail(decoder.error().message);
    return;
  }
  std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * 2);
  // At 44100 Hz this is 11025 frames, which the sixth full block of 2048 passes with 12288.
  const auto prime = static_cast<std::int64_t>(kPrimeSeconds * rate);
  bool isStarted = false;
  // Runs its body once, however many of the places below call it. The state is set before "PLAY"
  // goes out, and replacing the ticket with an empty one ends the wait of a headless run.
  const auto start = [&] {
    if (isStarted) return;
    isStarted = true;
    session->isPlaying.store(true);
    ring->SetActive(true);
    send("PLAY");
    ticket = WorkTicket();
  };
  std::int64_t primed = 0;
  for (;;) {
    if (session->stop.load()) return;
    // Only whole blocks are asked for, so the thread sleeps until one fits. A full ring also
    // starts the song; otherwise a ring smaller than the prime amount would never begin to drain.
    if (ring->Room() < kBlockFrames) {
      start();
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    auto got = (*decoder)->Read(block.data(), kBlockFrames);
    if (!got) {
      fail(got.error().message);
      return;
    }
    // Zero frames mark the end of the song, while a read error takes the failure path above even
    // in mid-song.
    if (*got == 0) break;
    ring->Push(block.data(), *got);
    primed += *got;
    if (primed >= prime) start();
  }
  // A song shorter than the prime amount has not started yet and does so here, so "PLAY" still
  // comes before "FINISH".
  start();
  // The decoder is released now, since playing out the queued rest no longer needs it.
  decoder->reset();
  // The song's tail plays out short of a block; nothing more comes for it.
  ring->SetFeeding(false);
  while (ring->Queued() > 0) {
    if (session->stop.load()) return;
    std::this_thread::sleep_for(kPoll);
  }
  if (session->stop.load()) return;
  session->isPlaying.store(false);
  ring->SetActive(false);
  send("FINISH");
}

void DesktopMediaPlayer::Stop() {
  // Read before EndSession, which drops the session. A song that is still priming, or has already
  // finished, is therefore ended without "STOP".
  const bool wasPlaying = IsPlaying();
  EndSession();
  if (wasPlaying) Send("STOP");
}

void DesktopMediaPlayer::Pause() {
  // A session is kept after its song has finished, until EndSession. Repeated calls send "PAUSE"
  // only once.
  if (!session_ || isPaused_) return;
  isPaused_ = true;
  ring_->SetPaused(true);
  Send("PAUSE");
}

void DesktopMediaPlayer::Resume() {
  if (!session_ || !isPaused_) return;
  isPaused_ = false;
  ring_->SetPaused(false);
  Send("RESUME");
}

bool DesktopMediaPlayer::IsPlaying() const { return session_ && session_->isPlaying.load(); }

void DesktopMediaPlayer::SetVolume(float volume) {
  // Remembered even when there is no mixer, as the fallback for a later Play with an unreadable
  // "Vol".
  volume_ = volume;
  if (Mixer* mixer = ActiveMixer()) mixer->SetMusicVolume(volume);
}

// Also run by the destructor, where a second call returns at once. The thread is joined before the
// ring is detached.
void DesktopMediaPlayer::Destroy() {
  if (isDestroyed_) return;
  isDestroyed_ = true;
  EndSession();
  // Without a fixed mixer, the stored one is touched only while it is still the current one; a
  // mixer that has been replaced is merely forgotten.
  if (mixer_ && (fixedMixer_ || Mixer::Current() == mixer_)) mixer_->DetachStream(ring_.get());
  mixer_ = nullptr;
}

std::int64_t DesktopMediaPlayer::PlayedFrames() const { return ring_->Played(); }
std::int64_t DesktopMediaPlayer::Underruns() const { return ring_->Underruns(); }

void RegisterDesktopMediaPlayer(BridgeRegistry& registry, const std::string& className,
                                const std::string& receiverName) {
  registry.Register(className, std::make_shared<DesktopMediaPlayer>(receiverName));
}

}  // namespace dp
