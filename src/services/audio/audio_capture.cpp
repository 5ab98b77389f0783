/*
 * Bridges a real-time producer and a slow consumer: blocks pushed on the audio thread wait in a
 * ring until Drain, called regularly on the main thread, writes them to the WAV. Start empties the
 * ring and opens the writer before raising the capturing flag; Stop lowers the flag first, then
 * drains the rest and closes the file.
 */
#include "services/audio/audio_capture.h"

#include "services/audio/wav_stream_writer.h"
#include "services/log/log.h"

namespace dp {

AudioCapture::AudioCapture() { scratch_.resize(8192); }

AudioCapture::~AudioCapture() { (void)Stop(); }

Status AudioCapture::Start(const std::string& path, int sampleRate) {
  if (auto stopped = Stop(); !stopped) return stopped;
  if (!ring_) ring_ = std::make_unique<Ring>();
  // Whatever a previous capture left behind does not belong to this one.
  while (ring_->PopSome(scratch_.data(), scratch_.size()) > 0) {
  }
  auto writer = std::make_unique<WavStreamWriter>();
  if (auto opened = writer->Open(path, 2, sampleRate, WavStreamWriter::Sample::Float); !opened) return opened;
  writer_ = std::move(writer);
  dropped_.store(0, std::memory_order_relaxed);
  // Raised last: the release store pairs with the acquire load in PushOnAudioThread, so an audio
  // thread that sees true also sees the ring made above.
  isCapturing_.store(true, std::memory_order_release);
  return {};
}

Status AudioCapture::Stop() {
  if (!writer_) return {};
  isCapturing_.store(false, std::memory_order_release);
  Drain();
  // Drain drops the writer itself when a write fails, so it has to be checked again before Close.
  if (!writer_) return {};
  const std::int64_t dropped = dropped_.load(std::memory_order_relaxed);
  // The counter holds samples, two to a stereo frame.
  if (dropped > 0) Log::Warning("Audio capture lost " + std::to_string(dropped / 2) + " frames (main thread too slow)");
  auto status = writer_->Close();
  writer_.reset();
  return status;
}

void AudioCapture::Drain() {
  if (!writer_ || !ring_) return;
  for (;;) {
    const std::size_t got = ring_->PopSome(scratch_.data(), scratch_.size());
    if (got == 0) break;
    if (auto written = writer_->Write(scratch_.data(), static_cast<std::int64_t>(got / 2)); !written) {
      Log::Error("Audio capture stopped: " + written.error().message);
      isCapturing_.store(false, std::memory_order_release);
      (void)writer_->Close();
      writer_.reset();
      return;
    }
  }
}

void AudioCapture::PushOnAudioThread(const float* stereo, int frames) {
  if (!isCapturing_.load(std::memory_order_acquire) || !ring_) return;
  const auto samples = static_cast<std::size_t>(frames) * 2;
  const std::size_t pushed = ring_->PushSome(stereo, samples);
  if (pushed < samples) dropped_.fetch_add(static_cast<std::int64_t>(samples - pushed), std::memory_order_relaxed);
}

}  // namespace dp
