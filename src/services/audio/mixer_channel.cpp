#include "services/audio/mixer_channel.h"

#include <atomic>

#include "services/audio/mixer.h"

namespace dp {
namespace {

std::atomic<MixerChannel::SendObserver> sendObserver{nullptr};

}  // namespace

void MixerChannel::SetSendObserver(SendObserver observer) { sendObserver.store(observer); }

bool MixerChannel::Send(MixerCommand command, const std::shared_ptr<const AudioClip>& clip) {
  return Send(command, clip, mixer_.NowNs());
}

bool MixerChannel::Send(MixerCommand command, const std::shared_ptr<const AudioClip>& clip, std::int64_t timeNs) {
  const bool isStart = command.kind == MixerCommand::Kind::Start;
  if (isStart && !clip) return false;
  command.timeNs = timeNs;
  if (isStart) command.clip = clip.get();
  // Retain before the push: once queued, the audio thread may read the clip at
  // any moment.
  if (isStart) {
    auto& entry = retained_[clip.get()];
    if (!entry.clip) entry.clip = clip;
    ++entry.voices;
    ++tagVoices_[command.tag];
  }
  if (commands_.Push(command)) {
    if (SendObserver observer = sendObserver.load(std::memory_order_relaxed)) observer(command);
    return true;
  }
  if (isStart) {
    if (--tagVoices_[command.tag] == 0) tagVoices_.erase(command.tag);
    auto it = retained_.find(clip.get());
    if (--it->second.voices == 0) retained_.erase(it);
  }
  return false;
}

void MixerChannel::Collect() {
  MixerEvent event;
  while (events_.Pop(event)) {
    if (event.kind != MixerEvent::Kind::VoiceEnded) continue;
    if (auto tag = tagVoices_.find(event.tag); tag != tagVoices_.end() && --tag->second == 0) tagVoices_.erase(tag);
    if (auto it = retained_.find(event.clip); it != retained_.end() && --it->second.voices == 0) retained_.erase(it);
  }
}

int MixerChannel::VoicesOfTag(std::uint64_t tag) const {
  auto it = tagVoices_.find(tag);
  return it == tagVoices_.end() ? 0 : it->second;
}

}  // namespace dp
