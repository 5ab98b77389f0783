// Every sound of a set (the default kit, each built-in pack) is its own: no
// two ring as long and share their spectrum or their pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/packaged_content.h"
#include "support/fft.h"
#include "support/wav_file.h"
#include "tools/content_checks.h"

namespace dp::test {
namespace {

namespace fs = std::filesystem;

constexpr double kRate = 44100;
// Two sounds are near-duplicates when their decays are this close and either
// their band spectra are this alike, or their strongest frequencies lie within
// a major third and their spectra are still somewhat alike: one drum tuned a
// little up or down, as the kit's two kendang strokes once were (86 and 108 Hz,
// spectra 0.50 alike, 1.35 and 1.21 s).
constexpr double kCloseDecays = 1.25;
constexpr double kSimilarSpectra = 0.97;
constexpr double kSamePitchSemitones = 4.0;
constexpr double kSamePitchSpectra = 0.4;

struct Character {
  std::vector<double> bands;  // amplitude per third of an octave, 31.5 Hz to 20 kHz, unit length
  double decaySeconds = 0;    // from the peak until the level is 40 dB below it
  double peakHz = 0;          // the strongest frequency of the whole sound
};

Character Measure(const std::vector<float>& sound) {
  constexpr std::size_t kFrame = 4096;
  constexpr int kBands = 28;
  Character c;
  c.bands.assign(kBands, 0.0);
  std::vector<double> power(kFrame / 2, 0.0);
  for (std::size_t at = 0; at < sound.size(); at += kFrame / 2) {
    std::vector<std::complex<double>> bins(kFrame);
    for (std::size_t i = 0; i < kFrame && at + i < sound.size(); ++i)
      bins[i] = sound[at + i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / kFrame));
    Fft(bins);
    for (std::size_t k = 1; k < kFrame / 2; ++k) power[k] += std::norm(bins[k]);
  }
  std::size_t strongest = 1;
  for (std::size_t k = 1; k < kFrame / 2; ++k) {
    const double hz = static_cast<double>(k) * kRate / kFrame;
    const int band = static_cast<int>(std::floor(3 * std::log2(hz / 31.5)));
    if (band >= 0 && band < kBands) c.bands[band] += power[k];
    if (power[k] > power[strongest]) strongest = k;
  }
  c.peakHz = static_cast<double>(strongest) * kRate / kFrame;
  double length = 0;
  for (double band : c.bands) length += band * band;
  for (double& band : c.bands) band /= std::sqrt(std::max(length, 1e-30));

  // The level in 10 ms steps; the decay runs from the loudest step to the
  // last step still within 40 dB of it.
  const std::size_t step = static_cast<std::size_t>(kRate / 100);
  std::vector<double> level;
  for (std::size_t at = 0; at + step <= sound.size(); at += step) {
    double energy = 0;
    for (std::size_t i = at; i < at + step; ++i) energy += sound[i] * sound[i];
    level.push_back(std::sqrt(energy / static_cast<double>(step)));
  }
  if (level.empty()) return c;
  const auto loudest = std::max_element(level.begin(), level.end());
  auto last = level.end() - 1;
  while (last > loudest && *last < *loudest * 0.01) --last;
  c.decaySeconds = static_cast<double>(last - loudest + 1) * 0.01;
  return c;
}

double Similarity(const Character& a, const Character& b) {
  double dot = 0;
  for (std::size_t i = 0; i < a.bands.size(); ++i) dot += a.bands[i] * b.bands[i];
  return dot;
}

struct Named {
  std::string name;
  Character character;
};

// The sets the player chooses from: the default kit's one-shots by label, and
// each built-in pack's sounds by file name.
std::map<std::string, std::vector<Named>> Sets() {
  std::map<std::string, std::vector<Named>> sets;
  std::map<std::string, fs::path> pairs;
  std::ifstream list(ContentDir() / packaged::kInstallList);
  for (const auto& entry : nlohmann::json::parse(list, nullptr, false))
    pairs[entry.at("dest").get<std::string>()] = ContentDir() / entry.at("source").get<std::string>();
  std::ifstream kitFile(pairs["KitDefault/kit.txt"]);
  const auto kit = nlohmann::json::parse(kitFile, nullptr, false);
  for (const auto& [dest, source] : pairs) {
    if (fs::path(dest).extension() != ".wav") continue;
    const std::string stem = fs::path(dest).stem().string();
    if (dest.starts_with("KitDefault/")) {
      const auto& pad = kit[stem.substr(0, 6)][stem.substr(7)];
      // Loops are rhythms, not sounds: their likeness is another matter.
      if (pad.value("loop", false)) continue;
      sets["default kit"].push_back({pad.value("text", stem), Measure(ReadLeftChannel(source))});
    } else if (dest.starts_with("sounds/")) {
      const std::string pack = fs::path(dest).parent_path().filename().string();
      sets["pack \"" + pack + "\""].push_back({stem, Measure(ReadLeftChannel(source))});
    }
  }
  return sets;
}

TEST(SoundVariety, NoTwoSoundsOfTheDefaultKitOrOfAPackAreNearDuplicates) {
  const auto sets = Sets();
  ASSERT_TRUE(sets.contains("default kit"));
  for (const char* pack : {"crash", "tambourine", "drum", "edm drum"})
    ASSERT_TRUE(sets.contains("pack \"" + std::string(pack) + "\"")) << pack;
  for (const auto& [set, sounds] : sets) {
    ASSERT_GE(sounds.size(), 4u) << set;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      for (std::size_t j = i + 1; j < sounds.size(); ++j) {
        const Character& a = sounds[i].character;
        const Character& b = sounds[j].character;
        const double similarity = Similarity(a, b);
        const double decayRatio =
            std::max(a.decaySeconds, b.decaySeconds) / std::max(std::min(a.decaySeconds, b.decaySeconds), 0.01);
        const double semitones = std::abs(12 * std::log2(a.peakHz / b.peakHz));
        const bool isDuplicate =
            decayRatio <= kCloseDecays &&
            (similarity >= kSimilarSpectra || (semitones <= kSamePitchSemitones && similarity >= kSamePitchSpectra));
        EXPECT_FALSE(isDuplicate) << set << ": \"" << sounds[i].name << "\" and \"" << sounds[j].name
                                  << "\" are near-duplicates (spectra " << similarity << " alike, strongest at "
                                  << a.peakHz << " and " << b.peakHz << " Hz, decays " << a.decaySeconds << " s and "
                                  << b.decaySeconds << " s)";
      }
    }
  }
}

}  // namespace
}  // namespace dp::test
