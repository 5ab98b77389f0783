/*
 * Measures sound, MIDI and image files and turns the first broken rule into a short text, so a
 * test can expect an empty string and print whatever else it gets. A sound is read whole, measured
 * in one pass for peak, mean and steepest step, and then judged by either the loop rules or the
 * one-shot rules. A MIDI file is walked with one cursor that must land exactly on each track's end
 * and on the end of the file. The MIDI and PNG readers work on bytes in memory, which ReadBinary
 * supplies for PNG.
 */
#include "tools/content_checks.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>

namespace dp::test {
namespace {

// Time limits below are integer divisions of this rate: kRate / 1000 is 44 frames, kRate / 500 is
// 88 and kRate / 100 is 441. One loop bar comes to 88200 frames, or 2 s.
constexpr int kRate = 44100;
// Every loop pad is cut at whole bars of 4/4 at this tempo.
constexpr int kLoopBarFrames = kRate * 60 * 4 / 120;
// -60 dBFS: what is left of a sound that has ended.
constexpr double kEndPeak = 0.001;

// Lets unique_ptr close the file on each of the early returns in SoundProblems.
struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

std::filesystem::path ContentDir() { return std::filesystem::path(DRUMPADS_BINARY_DIR) / "content"; }
std::filesystem::path ServerDir() { return std::filesystem::path(DRUMPADS_BINARY_DIR) / "server"; }

// A file that does not open gives an empty vector, which PngSize turns into {0, 0} and
// ParseStandardMidi into a missing header.
std::vector<uint8_t> ReadBinary(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SoundProblems(const std::filesystem::path& wav, bool loop) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(wav.c_str(), SFM_READ, &info));
  if (!file) return "does not open as a sound file";
  if (info.format != (SF_FORMAT_WAV | SF_FORMAT_PCM_16)) return "is not 16-bit PCM WAV";
  if (info.channels != 1) return "is not mono";
  if (info.samplerate != kRate) return "is not 44100 Hz";
  std::vector<short> samples(static_cast<size_t>(info.frames));
  if (sf_readf_short(file.get(), samples.data(), info.frames) != info.frames) return "is truncated";
  if (samples.empty()) return "is empty";

  double peak = 0, sum = 0, largestStep = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    // Dividing by 32768 maps the lowest 16-bit value to exactly -1.0.
    peak = std::max(peak, std::abs(samples[i] / 32768.0));
    sum += samples[i] / 32768.0;
    // The subtraction is done in int, so a jump from -32768 to 32767 does not overflow.
    if (i > 0) largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]) / 32768.0);
  }
  // The floor keeps log10 away from zero: a silent file is reported as peaking at -180 dBFS.
  double peakDb = 20 * std::log10(std::max(peak, 1e-9));
  if (peakDb < -3.0 || peakDb > -0.3) return "peaks at " + std::to_string(peakDb) + " dBFS";
  double mean = sum / static_cast<double>(samples.size());
  if (std::abs(mean) > 0.002) return "has a DC offset of " + std::to_string(mean);
  // The loudest sample itself meets this condition, so the search finds one. Up to 44 frames,
  // about 1 ms, may come before it.
  auto onset =
      std::find_if(samples.begin(), samples.end(), [&](short s) { return std::abs(s / 32768.0) >= peak * 0.1; });
  if (onset - samples.begin() > kRate / 1000)
    return "starts sounding only after " + std::to_string(onset - samples.begin()) + " frames";

  if (loop) {
    if (samples.size() % kLoopBarFrames != 0)
      return "loop of " + std::to_string(samples.size()) + " frames is not whole bars";
    // The jump from the last sample back to the first is compared with the steepest step inside
    // the loop, so a bright sound may have a larger jump than a dull one.
    double junction = std::abs(samples.front() - samples.back()) / 32768.0;
    if (junction > largestStep) return "loop clicks where it repeats";
    return "";
  }
  if (samples.size() > static_cast<size_t>(3 * kRate)) return "one-shot lasts longer than 3 s";
  // The last 88 frames, about 2 ms; the minimum keeps the start index from wrapping below zero for
  // a very short sound.
  size_t tail = std::min<size_t>(samples.size(), kRate / 500);
  double tailPeak = 0;
  for (size_t i = samples.size() - tail; i < samples.size(); ++i)
    tailPeak = std::max(tailPeak, std::abs(samples[i] / 32768.0));
  if (tailPeak > peak * 0.02 || std::abs(samples.back()) > 64) return "does not fade to silence at the end";
  // The sound ends, it is not cut: its last 10 ms are near silence.
  double endPeak = 0;
  for (size_t i = samples.size() - std::min<size_t>(samples.size(), kRate / 100); i < samples.size(); ++i)
    endPeak = std::max(endPeak, std::abs(samples[i] / 32768.0));
  // kEndPeak is about 32.8 steps of 16 bits, so a last sample of 32 passes and one of 33 fails.
  if (endPeak > kEndPeak)
    return "is cut off: its last 10 ms still reach " + std::to_string(100 * endPeak) + " % of full scale";
  return "";
}

MidiSummary ParseStandardMidi(const std::vector<uint8_t>& bytes) {
  MidiSummary summary;
  size_t at = 0;
  auto need = [&](size_t count) { return at + count <= bytes.size(); };
  // Reads big-endian and moves the cursor without a bounds test, so need() has to come first.
  auto u32 = [&] {
    uint32_t v =
        (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    at += 4;
    return v;
  };
  // Returns the counts gathered so far together with the error, so a caller must look at error
  // before trusting them.
  auto fail = [&](std::string message) {
    summary.error = message + " at byte " + std::to_string(at);
    return summary;
  };
  // 14 bytes are the tag, a 4-byte length and three 2-byte fields.
  if (!need(14) || std::string(bytes.begin(), bytes.begin() + 4) != "MThd") return fail("no header chunk");
  at = 4;
  if (u32() != 6) return fail("header length is not 6");
  int format = (bytes[at] << 8) | bytes[at + 1];
  int trackCount = (bytes[at + 2] << 8) | bytes[at + 3];
  int division = (bytes[at + 4] << 8) | bytes[at + 5];
  at += 6;
  if (format > 1) return fail("unexpected format");
  // With the top bit set, the division counts time code frames instead of ticks per quarter note.
  if (division == 0 || (division & 0x8000)) return fail("unexpected division");
  for (int track = 0; track < trackCount; ++track) {
    if (!need(8) || std::string(bytes.begin() + at, bytes.begin() + at + 4) != "MTrk") return fail("no track chunk");
    at += 4;
    uint32_t length = u32();
    size_t end = at + length;
    if (end > bytes.size()) return fail("track runs past the end");
    uint8_t running = 0;
    bool ended = false;
    while (at < end) {
      if (ended) return fail("events after the end of track");
      uint32_t delta = 0;
      // Seven bits a byte, high bits first, until a byte below 0x80: 0x81 0x48 gives 128 + 72 =
      // 200. A fifth byte is refused.
      for (int k = 0;; ++k) {
        if (at >= end || k == 4) return fail("bad delta time");
        uint8_t b = bytes[at++];
        delta = (delta << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
      }
      if (at >= end) return fail("event missing");
      uint8_t status = bytes[at];
      if (status & 0x80) {
        ++at;
      } else if (running) {
        // Running status: the byte is already the first data byte, so the cursor stays on it.
        status = running;
      } else {
        return fail("data byte without a status");
      }
      if (status == 0xFF) {
        if (at + 2 > end) return fail("short meta event");
        uint8_t type = bytes[at++];
        uint8_t length = bytes[at++];
        if (length & 0x80 || at + length > end) return fail("bad meta length");
        if (type == 0x2F) ended = true;
        at += length;
        running = 0;
      } else if (status == 0xF0 || status == 0xF7) {
        return fail("unexpected system exclusive");
      } else {
        // Program change and channel pressure carry one data byte, the other channel messages two.
        int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (at + dataBytes > end) return fail("short channel event");
        for (int k = 0; k < dataBytes; ++k)
          if (bytes[at + k] & 0x80) return fail("data byte out of range");
        // A note-on with velocity 0 means note-off and is not counted. Channel value 9 is MIDI
        // channel 10, the drum channel.
        if ((status & 0xF0) == 0x90 && bytes[at + 1] > 0) {
          ++summary.notes;
          if ((status & 0x0F) == 9) ++summary.drumNotes;
        }
        at += dataBytes;
        running = status;
      }
    }
    if (!ended) return fail("track without an end");
    ++summary.tracks;
  }
  if (at != bytes.size()) return fail("bytes after the last track");
  return summary;
}

std::pair<int, int> PngSize(const std::filesystem::path& path) {
  auto bytes = ReadBinary(path);
  constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach just past the height: signature 8, chunk length 4, chunk type 4, width 4,
  // height 4.
  if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) return {0, 0};
  auto u32 = [&](size_t at) {
    return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
  };
  return {u32(16), u32(20)};
}

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, the counter separates objects within
  // one. The removal below clears what an earlier process with the same id may have left.
  path_ = std::filesystem::temp_directory_path() /
          ("drumpads_tools_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The overload with an error code reports failure without throwing, since an exception leaving a
  // destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace dp::test
