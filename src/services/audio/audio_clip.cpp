#include "services/audio/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <thread>
#include <utility>

#include "services/engine/main_thread_queue.h"

namespace dp {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

const char* TypeName(AudioClip::Type type) {
  switch (type) {
    case AudioClip::Type::Wav:
      return "WAV";
    case AudioClip::Type::Mp3:
      return "MP3";
    case AudioClip::Type::Ogg:
      return "OGG";
    case AudioClip::Type::Any:
      break;
  }
  return "audio";
}

// The container from the file's first bytes. A name says nothing: users pick
// files with whatever extension their phone gave them.
Result<AudioClip::Type> Sniff(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("Cannot open audio file " + path);
  std::array<unsigned char, 12> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  const auto starts = [&](std::size_t at, std::string_view text) {
    return got >= at + text.size() &&
           std::string_view(reinterpret_cast<const char*>(head.data()) + at, text.size()) == text;
  };
  if ((starts(0, "RIFF") || starts(0, "RF64")) && starts(8, "WAVE")) return AudioClip::Type::Wav;
  if (starts(0, "OggS")) return AudioClip::Type::Ogg;
  if (starts(0, "ID3")) return AudioClip::Type::Mp3;
  // A bare MPEG audio frame: 11 sync bits, then a layer that is not "reserved".
  if (got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0) return AudioClip::Type::Mp3;
  if (got == 0) return Fail("Audio file is empty: " + path);
  return Fail("Not a WAV, MP3 or OGG file: " + path);
}

int SndfileMajor(AudioClip::Type type) {
  switch (type) {
    case AudioClip::Type::Wav:
      return SF_FORMAT_WAV;
    case AudioClip::Type::Mp3:
      return SF_FORMAT_MPEG;
    case AudioClip::Type::Ogg:
      return SF_FORMAT_OGG;
    case AudioClip::Type::Any:
      break;
  }
  return 0;
}

Status CheckShape(int channels, int rate, const std::string& where) {
  if (channels < 1 || channels > AudioClip::kMaxChannels)
    return Fail("Unsupported channel count " + std::to_string(channels) + " (1 or 2 allowed): " + where);
  if (rate < AudioClip::kMinRate || rate > AudioClip::kMaxRate)
    return Fail("Unsupported sample rate " + std::to_string(rate) + " Hz: " + where);
  return {};
}

std::string LocalPath(const std::string& urlOrPath) {
  constexpr std::string_view kFile = "file://";
  if (urlOrPath.starts_with(kFile)) return urlOrPath.substr(kFile.size());
  return urlOrPath;
}

}  // namespace

Result<std::shared_ptr<const AudioClip>> AudioClip::Decode(const std::string& path, Type expected) {
  auto type = Sniff(path);
  if (!type) return std::unexpected(type.error());
  if (expected != Type::Any && *type != expected)
    return Fail(std::string("Not a ") + TypeName(expected) + " file (it is " + TypeName(*type) + "): " + path);

  SF_INFO info{};
  SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return Fail("Cannot decode " + path + ": " + sf_strerror(nullptr));
  if ((info.format & SF_FORMAT_TYPEMASK) != SndfileMajor(*type))
    return Fail(std::string("Cannot decode ") + path + ": contents do not match a " + TypeName(*type) + " file");
  if (auto shape = CheckShape(info.channels, info.samplerate, path); !shape) return std::unexpected(shape.error());
  // The length is bounded before the sample buffer is sized from it, so a header
  // that claims hours cannot take the memory.
  const double seconds = static_cast<double>(info.frames) / info.samplerate;
  if (info.frames <= 0) return Fail("Audio file has no samples: " + path);
  if (seconds > kMaxSeconds)
    return Fail("Audio file is too long (" + std::to_string(static_cast<long long>(seconds)) + " s, at most " +
                std::to_string(static_cast<int>(kMaxSeconds)) + " s): " + path);

  std::vector<float> samples(static_cast<std::size_t>(info.frames) * info.channels);
  sf_count_t done = 0;
  constexpr sf_count_t kChunk = 65536;
  while (done < info.frames) {
    const sf_count_t want = std::min(kChunk, info.frames - done);
    const sf_count_t got = sf_readf_float(file.get(), samples.data() + done * info.channels, want);
    if (got <= 0) break;
    done += got;
  }
  if (done < info.frames)
    return Fail("Audio file is truncated (" + std::to_string(done) + " of " + std::to_string(info.frames) +
                " frames): " + path);
  return std::shared_ptr<const AudioClip>(new AudioClip(std::move(samples), info.channels, info.samplerate));
}

void AudioClip::Load(const std::string& urlOrPath, Callback done, Type expected) {
  auto ticket = MainThreadQueue::Instance().StartWork();
  std::string path = LocalPath(urlOrPath);
  if (path.find("://") != std::string::npos) {
    ticket.Complete(
        [done = std::move(done), urlOrPath] { done(Fail("Only local files can be loaded as audio: " + urlOrPath)); });
    return;
  }
  // One short-lived worker per load: a kit loads a few dozen small files at once
  // and each decode is independent.
  std::thread([ticket = std::move(ticket), done = std::move(done), path = std::move(path), expected]() mutable {
    auto result = Decode(path, expected);
    ticket.Complete([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
  }).detach();
}

Result<std::shared_ptr<const AudioClip>> AudioClip::FromSamples(std::vector<float> interleaved, int channels,
                                                                int sampleRate) {
  if (auto shape = CheckShape(channels, sampleRate, "generated clip"); !shape) return std::unexpected(shape.error());
  if (interleaved.empty() || interleaved.size() % channels != 0)
    return Fail("Generated clip has " + std::to_string(interleaved.size()) + " samples, not whole frames of " +
                std::to_string(channels) + " channels");
  if (static_cast<double>(interleaved.size() / channels) / sampleRate > kMaxSeconds)
    return Fail("Generated clip is longer than " + std::to_string(static_cast<int>(kMaxSeconds)) + " s");
  return std::shared_ptr<const AudioClip>(new AudioClip(std::move(interleaved), channels, sampleRate));
}

}  // namespace dp
