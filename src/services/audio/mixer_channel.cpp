/*
 * Carries a producer's commands to the audio thread and keeps each started clip alive until its
 * voices are reported ended. Send brings the clip to the mixer's rate, counts the voice by clip
 * and by tag, then pushes the command. Collect lowers the same counts from the end reports, so
 * clips are released and VoicesOfTag falls only as it runs.
 */
#include "services/audio/mixer_channel.h"

#include <algorithm>
#include <atomic>

#include "services/audio/audio_clip.h"
#include "services/audio/clip_converter.h"
#include "services/audio/mixer.h"
#include "services/log/log.h"

namespace dp {
namespace {

std::atomic<MixerChannel::SendObserver> sendObserver{nullptr};

}  // namespace

void MixerChannel::SetSendObserver(SendObserver observer) { sendObserver.store(observer); }

bool MixerChannel::Send(MixerCommand command, const std::shared_ptr<const AudioClip>& clip) {
  return Send(command, clip, mixer_.NowNs());
}

std::shared_ptr<const AudioClip> MixerChannel::AtMixerRate(const std::shared_ptr<const AudioClip>& clip, bool isLoop) {
  if (clip->sampleRate() == mixer_.sampleRate()) return clip;
  auto& entry = converted_[clip.get()];
  // The key is a bare address that a later clip may reuse, so the weak pointer must still lead to
  // this very clip. A fresh entry fails that test first, before its null clip is read. One entry
  // holds one edge mode: a looped start after an unlooped one converts again and replaces it.
  if (entry.source.lock() == clip && entry.isWrapped == isLoop && entry.clip->sampleRate() == mixer_.sampleRate())
    return entry.clip;
  auto converted = ClipConverter::ToRate(clip, mixer_.sampleRate(),
                                         isLoop ? ClipConverter::Edges::Wrap : ClipConverter::Edges::Silence);
  if (!converted) {
    converted_.erase(clip.get());
    Log::Warning("Sound not played: " + converted.error().message);
    return nullptr;
  }
  entry = Converted{clip, *converted, isLoop};
  return entry.clip;
}

bool MixerChannel::Send(MixerCommand command, const std::shared_ptr<const AudioClip>& sent, std::int64_t timeNs) {
  const bool isStart = command.kind == MixerCommand::Kind::Start;
  if (isStart && !sent) return false;
  const std::shared_ptr<const AudioClip> clip = isStart ? AtMixerRate(sent, command.loop) : nullptr;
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
  // The audio thread never saw this start, so no end report will come to lower its counts; they
  // are taken back here.
  if (isStart) {
    if (--tagVoices_[command.tag] == 0) tagVoices_.erase(command.tag);
    auto it = retained_.find(clip.get());
    if (--it->second.voices == 0) retained_.erase(it);
  }
  return false;
}

void MixerChannel::Collect() {
  // A conversion is kept only while the clip it came from lives (voices hold
  // what they read through retained_).
  if (!converted_.empty()) std::erase_if(converted_, [](const auto& item) { return item.second.source.expired(); });
  MixerEvent event;
  while (events_.Pop(event)) {
    if (event.kind != MixerEvent::Kind::VoiceEnded) continue;
    // Two starts under one tag count 2; the first end leaves 1, the second erases the entry.
    if (auto tag = tagVoices_.find(event.tag); tag != tagVoices_.end() && --tag->second == 0) tagVoices_.erase(tag);
    if (auto it = retained_.find(event.clip); it != retained_.end() && --it->second.voices == 0) retained_.erase(it);
  }
}

int MixerChannel::VoicesOfTag(std::uint64_t tag) const {
  auto it = tagVoices_.find(tag);
  return it == tagVoices_.end() ? 0 : it->second;
}

}  // namespace dp
