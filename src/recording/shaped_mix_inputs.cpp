#include "recording/shaped_mix_inputs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "board/json_data_ext.h"
#include "services/audio/audio_clip.h"
#include "services/audio/clip_shaper.h"
#include "services/audio/wav_encoder.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr int kMixRate = 44100;
// A choked strike fades as the mixer's voices do.
constexpr int kChokeFadeFrames = 132;

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The sound shaped, as mono samples at the mix's rate; empty when it does not decode.
std::vector<float> ShapedMono(const std::string& path, const JsonItemPad& pad) {
  auto decoded = AudioClip::Decode(path, AudioClip::Type::Wav);
  if (!decoded) {
    Log::Warning("Export cannot shape " + path + ": " + decoded.error().message);
    return {};
  }
  const ClipShape shape{.pitch = pad.pitch, .startMs = pad.startMs, .endMs = pad.endMs, .decayMs = pad.decayMs};
  auto shaped = ClipShaper::Shape(*decoded, kMixRate, shape);
  if (!shaped) {
    Log::Warning("Export cannot shape " + path + ": " + shaped.error().message);
    return {};
  }
  const AudioClip& clip = **shaped;
  std::vector<float> mono(static_cast<std::size_t>(clip.frames()));
  for (std::int64_t i = 0; i < clip.frames(); ++i) {
    float sum = 0;
    for (int c = 0; c < clip.channels(); ++c) sum += clip.data()[i * clip.channels() + c];
    mono[static_cast<std::size_t>(i)] = sum / static_cast<float>(clip.channels());
  }
  return mono;
}

}  // namespace

std::vector<ffmpeg_command::MixInput> ShapedMixInputs::Build(const std::vector<Strike>& strikes,
                                                             const JsonData* document, const std::string& folder) {
  std::vector<ffmpeg_command::MixInput> inputs;
  std::map<std::string, std::vector<float>> shaped;  // by source file
  std::map<std::string, std::string> written;        // by source file and length
  std::map<std::string, std::uint32_t> turns;        // by pad and layer range
  // A long take strikes the same pads again and again: each entry is looked
  // up once.
  std::map<std::string, const JsonItemPad*> entries;
  const auto entryOf = [&entries, document](const std::string& id) -> const JsonItemPad* {
    auto [found, isNew] = entries.try_emplace(id, nullptr);
    if (isNew && document) {
      const JsonItemPad* entry = JsonDataExt::GetPad(*document, id);
      found->second = entry && entry->HasShaping() ? entry : nullptr;
    }
    return found->second;
  };
  // For each strike, the next strike of another pad of its choke number (or
  // none), found in one pass from the end: per number the nearest later
  // strike, and the nearest later one of another pad than that one.
  std::vector<std::int64_t> chokedAt(strikes.size(), -1);
  {
    struct Later {
      std::int64_t index = -1;
      const std::string* id = nullptr;
    };
    std::map<int, std::pair<Later, Later>> later;
    for (std::size_t k = strikes.size(); k-- > 0;) {
      const JsonItemPad* pad = entryOf(strikes[k].id);
      if (!pad || pad->choke == 0) continue;
      auto& [nearest, other] = later[pad->choke];
      const Later& next = nearest.id && *nearest.id != strikes[k].id ? nearest : other;
      chokedAt[k] = next.index;
      if (!nearest.id || *nearest.id != strikes[k].id) other = nearest;
      nearest = {static_cast<std::int64_t>(k), &strikes[k].id};
    }
  }
  for (std::size_t i = 0; i < strikes.size(); ++i) {
    const Strike& strike = strikes[i];
    const std::string delay = ffmpeg_command::FormatMilliseconds(static_cast<double>(strike.seconds) * 1000.0);
    const JsonItemPad* pad = entryOf(strike.id);
    // The strike is as loud as it was struck, as live.
    const float strength = std::isfinite(strike.strength) ? std::clamp(strike.strength, 0.0f, 1.0f) : 1.0f;
    if (!pad) {
      inputs.push_back({strike.file, ffmpeg_command::FormatNumber(strike.volume * strength), delay});
      continue;
    }
    std::string source = strike.file;
    float gain = 1;
    int chosen = -1;
    for (int l = static_cast<int>(pad->layers.size()) - 1; l >= 0 && chosen < 0; --l) {
      if (strength >= pad->layers[l].min && strength <= pad->layers[l].max) chosen = l;
    }
    if (chosen >= 0) {
      std::vector<int> same;
      for (int l = 0; l < static_cast<int>(pad->layers.size()); ++l) {
        if (pad->layers[l].min == pad->layers[chosen].min && pad->layers[l].max == pad->layers[chosen].max)
          same.push_back(l);
      }
      // One count a range, as the pad player keeps it.
      const std::string key = strike.id + "|" + std::to_string(same.front());
      const JsonPadLayer& layer = pad->layers[same[turns[key]++ % same.size()]];
      if (JsonItemPad::IsPlainFileName(layer.sound) && Files::IsFile(Files::Join(Folder(strike.file), layer.sound))) {
        source = Files::Join(Folder(strike.file), layer.sound);
        gain = static_cast<float>(layer.gain);
      }
    }
    // Cut by the next strike of another pad of its choke number.
    std::int64_t cut = -1;
    if (chokedAt[i] >= 0) {
      const Strike& next = strikes[static_cast<std::size_t>(chokedAt[i])];
      cut = std::llround((next.seconds - strike.seconds) * static_cast<double>(kMixRate));
    }
    auto [found, isNew] = shaped.try_emplace(source);
    if (isNew) found->second = ShapedMono(source, *pad);
    const std::vector<float>& samples = found->second;
    if (samples.empty()) continue;
    const std::int64_t frames =
        cut >= 0 ? std::min<std::int64_t>(cut + kChokeFadeFrames, std::ssize(samples)) : std::ssize(samples);
    const std::string key = source + "|" + std::to_string(frames);
    auto [file, isNewFile] = written.try_emplace(key);
    if (isNewFile) {
      std::vector<float> part(samples.begin(), samples.begin() + std::max<std::int64_t>(frames, 1));
      if (cut >= 0) {
        for (std::int64_t f = std::max<std::int64_t>(cut, 0); f < frames; ++f)
          part[static_cast<std::size_t>(f)] *=
              static_cast<float>(frames - f) / static_cast<float>(kChokeFadeFrames + 1);
      }
      file->second = Files::Join(folder, "shaped_" + std::to_string(written.size()) + ".wav");
      if (auto done = WavEncoder::Write(part.data(), std::ssize(part), 1, kMixRate, file->second); !done) {
        Log::Warning("Export cannot write " + file->second + ": " + done.error().message);
        written.erase(key);
        continue;
      }
    }
    inputs.push_back({file->second, ffmpeg_command::FormatNumber(strike.volume * strength * gain), delay});
  }
  return inputs;
}

}  // namespace dp
