#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/dsp.h"
#include "content/jobs.h"

namespace dp::content {

// One pad of a generated kit: its document entry and how to make its sound.
struct PadSound {
  std::string label{};
  int color = 0;
  bool loop = false;
  int volume = 100;
  std::function<Samples()> render{};
};
using PadGroup = std::array<PadSound, 15>;

struct KitDefinition {
  std::string id{}, name{}, author{}, path{}, youtube{}, facebook{};
  PadGroup group1{}, group2{};
  // Icon colours (hue in degrees) and the letters drawn on it.
  double iconHue = 0;
  std::string iconText{};
};

// The tunings that give a kit its character; the groups below read them.
struct DrumStyle {
  double kick = 52, kickDecay = 0.33, kickDrive = 1.8;
  double snare = 190, snareDecay = 0.17, snareBand = 3800;
  double hat = 1.0, hatBand = 9000;
  double tom = 140;
  double cymbal = 1.0, cymbalDecay = 1.0;
  double drive = 1.4;
  double hand = 1.0;  // tuning of the hand drums
  double bpm = 120;   // tempo of the loops
  uint64_t seed = 100;
};

PadGroup DrumGroup(const DrumStyle& style);
PadGroup DrumExtrasGroup(const DrumStyle& style);
PadGroup IndonesianGroup(const DrumStyle& style);
PadGroup LatinGroup(const DrumStyle& style);
PadGroup GamelanGroup(const DrumStyle& style);
PadGroup ElectronicGroup(const DrumStyle& style);

KitDefinition DefaultKit();
std::vector<KitDefinition> ServerKits();

// The kit document: compact JSON, keys in the document's order.
nlohmann::ordered_json KitDocument(const KitDefinition& kit);
// The document new kits start from: both groups, labels, colours, no loops.
nlohmann::ordered_json TemplateKitDocument();

// Queues the writing of a whole kit folder: "kit.txt", 30 pad sounds, "icon.png".
void AddKitJobs(const KitDefinition& kit, const std::filesystem::path& folder, Jobs& jobs);

}  // namespace dp::content
