/*
 * Recognises one exact ffmpeg command form and renders it by direct summing. Parse checks the
 * arguments and the filter graph piece by piece and fills the inputs; Render then decodes each
 * distinct file, sorts the inputs by start and sums them block by block into a MasteredWavWriter.
 * FilterScript writes the same parsed inputs back as a graph for ffmpeg. A form or a sound that is
 * not taken gives an empty result or NotDecodable, decided before an output file is created, so
 * the caller can still turn to ffmpeg.
 */
#include "host/converter/native_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "host/converter/mastered_wav_writer.h"
#include "services/audio/audio_clip.h"
#include "services/audio/clip_converter.h"

namespace dp {
namespace {

constexpr int kRate = 44100;
// Output is summed and written a block at a time, so memory stays flat
// however long the recording is.
constexpr std::int64_t kBlockSamples = 1 << 16;
// A pad sound larger than this is not a pad sound; ffmpeg may try it.
constexpr std::uintmax_t kMaxInputBytes = 512u << 20;
// A 16-bit mono WAV holds at most this many samples (4 GB of data).
constexpr std::int64_t kMaxOutputSamples = (std::int64_t{1} << 31) - 64;

// -?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)? by hand: a take's export has one
// of these per touch, millions of them.
bool IsPlainNumber(const std::string& text) {
  std::size_t at = 0;
  auto digits = [&] {
    // At least one digit is required each time, so "5.", ".5" and "1e" are refused.
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (!digits()) return false;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    if (!digits()) return false;
  }
  // Anything left over refuses the text, "10ms" for example.
  return at == text.size();
}

std::optional<float> VolumeOf(const std::string& text) {
  if (!IsPlainNumber(text)) return std::nullopt;
  // The volume filter evaluates its text in double and scales float samples
  // by it as a float.
  const double value = std::strtod(text.c_str(), nullptr);
  // Text such as "1e999" has the right form but overflows to infinity.
  if (!std::isfinite(value)) return std::nullopt;
  return static_cast<float>(value);
}

// Moves at past the expected text only on a match; on a mismatch at stays where it was.
bool Expect(const std::string& text, std::size_t& at, std::string_view what) {
  if (text.compare(at, what.size(), what) != 0) return false;
  at += what.size();
  return true;
}

// Returns the text before end and leaves at on end itself, so the next Expect must include that
// character. Without an end it returns an empty text and does not move, and the Expect that
// follows in Parse fails.
std::string Until(const std::string& text, std::size_t& at, char end) {
  const std::size_t stop = text.find(end, at);
  if (stop == std::string::npos) return {};
  std::string part = text.substr(at, stop - at);
  at = stop;
  return part;
}

// A sound file as mono float samples at the export's rate, decoded and
// converted as the pad player does; none for a file the program does not
// decode.
std::optional<std::vector<float>> ReadSound(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A missing file also ends here, through the error code instead of an exception.
  if (error || size > kMaxInputBytes) return std::nullopt;
  auto clip = AudioClip::Decode(path);
  if (!clip) return std::nullopt;
  auto converted = ClipConverter::ToRate(*clip, kRate, ClipConverter::Edges::Silence);
  if (!converted) return std::nullopt;
  const AudioClip& sound = **converted;
  if (sound.channels() == 1) return sound.samples();
  std::vector<float> mono(static_cast<std::size_t>(sound.frames()));
  const float* frames = sound.data();
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (frames[2 * i] + frames[2 * i + 1]) * 0.5f;
  return mono;
}

}  // namespace

// For example, 10 ms gives 441 samples, and 1 ms gives 44.1, rounded to 44. The upper bound is
// checked before rounding, so the result fits well within 64 bits.
std::optional<std::int64_t> NativeMix::DelayToSamples(const std::string& text) {
  if (!IsPlainNumber(text)) return std::nullopt;
  const double milliseconds = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(milliseconds) || milliseconds < 0) return std::nullopt;
  const double samples = milliseconds * kRate / 1000.0;
  if (samples >= 2147483647.0) return std::nullopt;
  return std::llround(samples);
}

std::optional<NativeMix> NativeMix::Parse(const std::vector<std::string>& args) {
  // -hide_banner -y (-i F)×N -filter_complex G -acodec pcm_s16le -ac 1 -ar 44100 OUT
  if (args.size() < 2 + 2 + 2 + 6 + 1 || (args.size() - 11) % 2 != 0) return std::nullopt;
  // Eleven arguments are fixed and each input adds two: 13 arguments mean one input, 15 mean two.
  // Fewer than 13, or an even number, cannot be this form.
  const std::size_t count = (args.size() - 11) / 2;
  if (args[0] != "-hide_banner" || args[1] != "-y") return std::nullopt;
  NativeMix mix;
  for (std::size_t k = 0; k < count; ++k) {
    if (args[2 + 2 * k] != "-i") return std::nullopt;
    mix.inputs_.push_back({args[3 + 2 * k], 1, 0});
  }
  const std::size_t tail = 2 + 2 * count;
  const std::vector<std::string> expectedTail = {
      "-filter_complex", "", "-acodec", "pcm_s16le", "-ac", "1", "-ar", "44100"};
  for (std::size_t i = 0; i < expectedTail.size(); ++i) {
    // Slot 1 is the graph, which differs from command to command and is parsed below.
    if (i != 1 && args[tail + i] != expectedTail[i]) return std::nullopt;
  }
  mix.output_ = args.back();
  if (mix.output_.empty()) return std::nullopt;

  // For one input the graph reads "[0]volume=0.5[a0];[a0]adelay=10|10[b0];[b0]amix=1:normalize=0".
  // The labels must count up from 0 in input order, and no blanks are accepted.
  const std::string& graph = args[tail + 1];
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string index = std::to_string(k);
    if (!Expect(graph, at, "[" + index + "]volume=")) return std::nullopt;
    const std::string volume = Until(graph, at, '[');
    if (!Expect(graph, at, "[a" + index + "];[a" + index + "]adelay=")) return std::nullopt;
    const std::string delay = Until(graph, at, '|');
    // Both channels must carry the same delay text; even "10|10.0" is refused.
    if (!Expect(graph, at, "|" + delay + "[b" + index + "];")) return std::nullopt;
    auto volumeValue = VolumeOf(volume);
    auto delaySamples = DelayToSamples(delay);
    if (!volumeValue || !delaySamples) return std::nullopt;
    mix.inputs_[k].volume = *volumeValue;
    mix.inputs_[k].volumeText = volume;
    mix.inputs_[k].delaySamples = *delaySamples;
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (!Expect(graph, at, "[b" + std::to_string(k) + "]")) return std::nullopt;
  }
  // The count must equal the number of inputs, and nothing may follow it.
  if (!Expect(graph, at, "amix=" + std::to_string(count) + ":normalize=0") || at != graph.size()) {
    return std::nullopt;
  }
  return mix;
}

// An input parsed with volume 0.5 and delay 10 comes out as "volume=0.5" and "adelay=441S|441S":
// the volume keeps its original text, while the delay is the rounded sample count.
std::string NativeMix::FilterScript() const {
  std::string graph;
  for (std::size_t k = 0; k < inputs_.size(); ++k) {
    const std::string index = std::to_string(k);
    const std::string delay = std::to_string(inputs_[k].delaySamples) + "S";
    graph += "[" + index + "]volume=" + inputs_[k].volumeText + "[a" + index + "];[a" + index + "]adelay=" + delay +
             "|" + delay + "[b" + index + "];";
  }
  for (std::size_t k = 0; k < inputs_.size(); ++k) graph += "[b" + std::to_string(k) + "]";
  return graph + "amix=" + std::to_string(inputs_.size()) + ":normalize=0";
}

Result<NativeMix::Outcome> NativeMix::Render(const std::atomic<bool>& cancelled) const {
  // The same pad sound is touched again and again: read each file once.
  std::map<std::string, std::shared_ptr<const std::vector<float>>> sounds;
  // These pointers lead into the vectors owned by sounds, which must therefore outlive the summing
  // loop.
  std::vector<const std::vector<float>*> samplesOf(inputs_.size());
  std::int64_t totalSamples = 0;
  for (std::size_t k = 0; k < inputs_.size(); ++k) {
    if (cancelled) return Outcome::Cancelled;
    auto& sound = sounds[inputs_[k].file];
    if (!sound) {
      auto samples = ReadSound(inputs_[k].file);
      if (!samples) return Outcome::NotDecodable;
      sound = std::make_shared<const std::vector<float>>(std::move(*samples));
    }
    samplesOf[k] = sound.get();
    // A sound of 1000 samples delayed by 441 ends at 1441; the latest such end is the length of
    // the output.
    totalSamples = std::max(totalSamples, inputs_[k].delaySamples + std::int64_t(sound->size()));
  }
  if (totalSamples > kMaxOutputSamples) return Outcome::NotDecodable;

  // Inputs by their start; within a block they are added in their own order,
  // as ffmpeg's mix adds them.
  std::vector<std::size_t> byStart(inputs_.size());
  // Sorting indices leaves inputs_ untouched, and the order by start lets nextStart walk forward
  // once instead of searching all inputs for every block.
  for (std::size_t k = 0; k < byStart.size(); ++k) byStart[k] = k;
  std::stable_sort(byStart.begin(), byStart.end(),
                   [&](std::size_t a, std::size_t b) { return inputs_[a].delaySamples < inputs_[b].delaySamples; });

  auto writer = MasteredWavWriter::Create(output_, totalSamples);
  if (!writer) return std::unexpected(writer.error());

  std::vector<float> block(kBlockSamples);
  std::vector<std::size_t> active;
  std::size_t nextStart = 0;
  for (std::int64_t blockStart = 0; blockStart < totalSamples; blockStart += kBlockSamples) {
    // Dropping the writer removes its temporary file.
    if (cancelled) return Outcome::Cancelled;
    const std::int64_t blockEnd = std::min(blockStart + kBlockSamples, totalSamples);
    // Takes in the inputs that start before this block ends; the rest wait for a later block.
    while (nextStart < byStart.size() && inputs_[byStart[nextStart]].delaySamples < blockEnd) {
      // The active list stays sorted by input index, not by start, because float sums depend on
      // the order of adding.
      active.insert(std::upper_bound(active.begin(), active.end(), byStart[nextStart]), byStart[nextStart]);
      ++nextStart;
    }
    std::fill(block.begin(), block.end(), 0.0f);
    for (std::size_t k : active) {
      const Input& input = inputs_[k];
      const std::vector<float>& sound = *samplesOf[k];
      // Clips the sound to the block. In the block starting at 65536, a sound of 2000 samples
      // delayed by 65000 covers 65536 to 67000: reading starts at its sample 536, and 1464 samples
      // are added from the block's beginning.
      const std::int64_t from = std::max(blockStart, input.delaySamples);
      const std::int64_t to = std::min(blockEnd, input.delaySamples + std::int64_t(sound.size()));
      const float* source = sound.data() + (from - input.delaySamples);
      float* sum = block.data() + (from - blockStart);
      for (std::int64_t i = 0; i < to - from; ++i) sum[i] += source[i] * input.volume;
    }
    // A sound that ends exactly at blockEnd has nothing for the next block and is dropped as well.
    std::erase_if(active, [&](std::size_t k) {
      return inputs_[k].delaySamples + std::int64_t(samplesOf[k]->size()) <= blockEnd;
    });
    if (auto added = (*writer)->Add(std::span(block.data(), std::size_t(blockEnd - blockStart))); !added) {
      return std::unexpected(added.error());
    }
  }
  // When every sound is empty and undelayed the loop never runs, and this commits a file without
  // samples.
  if (auto committed = (*writer)->Commit(); !committed) return std::unexpected(committed.error());
  return Outcome::Written;
}

}  // namespace dp
