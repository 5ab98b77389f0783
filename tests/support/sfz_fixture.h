#pragma once

// A small sample-mapped drum instrument written into a folder: every sample a
// sine of its own frequency, so a capture tells which one sounded.
//   key 36 (kick)        two velocity layers: 200 Hz soft (1-63), 400 Hz hard
//   key 38 (snare)       three regions of one range in turn: 600, 800, 1000 Hz,
//                        written out of order (seq_position 3, 1, 2)
//   key 42 (closed hat)  1200 Hz, group 1
//   key 46 (open hat)    1500 Hz for 2 s at 48 kHz, group 2 off_by 1; pan,
//                        tune, transpose, offset 0.1 s and end 1.9 s
// Opcodes beyond what a pad holds (amp_veltrack, pitch_keycenter), a
// <curve> header, a #define put in for the kick's key and both kinds of
// comment stand in it too.
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dp::test {

struct SfzFixtureTone {
  const char* file;
  double hz;
  double seconds;
  int rate;
};

inline constexpr SfzFixtureTone kSfzFixtureTones[] = {
    {"kick_soft.wav", 200, 0.4, 44100}, {"kick_hard.wav", 400, 0.4, 44100},  {"snare rr1.wav", 600, 0.3, 44100},
    {"snare rr2.wav", 800, 0.3, 44100}, {"snare rr3.wav", 1000, 0.3, 44100}, {"hat_closed.wav", 1200, 0.3, 44100},
    {"hat_open.wav", 1500, 2.0, 48000},
};

inline constexpr const char* kSfzFixtureText = R"(// A drum kit of sines
<control> default_path=samples\
#define $KICK 36
<global> volume=-6 amp_veltrack=100
<group> key=$KICK
<region> sample=kick_soft.wav hivel=63 pitch_keycenter=36
<region> sample=kick_hard.wav lovel=64
<group> key=d2 seq_length=3 /* d2 is 38 */
<region> sample=snare rr3.wav seq_position=3
<region> sample=snare rr1.wav seq_position=1
<region> sample=snare rr2.wav seq_position=2
<group> group=1
<region> key=42 sample=hat_closed.wav
/* the open hat
   is cut by the closed one */
<group> group=2 off_by=1
<region> key=46 sample=hat_open.wav pan=-30 tune=50 transpose=-2 offset=4800 end=91199
<curve> curve_index=7 v000=0
)";

inline bool WriteSine(const std::string& path, double hz, double seconds, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double ramp = std::min({1.0, i / 44.0, (samples.size() - i) / 44.0});
    samples[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate) * ramp);
  }
  const auto written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return written == static_cast<sf_count_t>(samples.size());
}

// Writes folder/name and its samples under folder/samples/; the instrument's path.
inline std::string WriteSfzFixture(const std::filesystem::path& folder, const std::string& name = "Sines.sfz") {
  std::filesystem::create_directories(folder / "samples");
  for (const SfzFixtureTone& tone : kSfzFixtureTones)
    WriteSine((folder / "samples" / tone.file).string(), tone.hz, tone.seconds, tone.rate);
  const std::string path = (folder / name).string();
  std::ofstream(path) << kSfzFixtureText;
  return path;
}

}  // namespace dp::test
