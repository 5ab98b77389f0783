#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dp {

// One sound of a pad chosen by how hard it is struck: a file of the kit
// folder, the strength range (0 … 1) it answers, and its own gain.
struct JsonPadLayer {
  std::string sound;
  double min = 0.0;
  double max = 1.0;
  double gain = 1.0;

  friend bool operator==(const JsonPadLayer&, const JsonPadLayer&) = default;
};

// One pad entry of the kit document.
struct JsonItemPad {
  std::string id;          // carried along unchanged
  std::int32_t color = 0;  // skin index, see SkinPadFromColor
  std::int32_t vol = 0;    // percent, 100 = full
  bool loop = false;       // a touch starts a loop instead of one play
  std::string text;        // the label shown while pad numbers are off

  // The shaping of the pad's sound. Optional in the document: written after
  // the fields above and only when they differ from these defaults, so a kit
  // that uses none of them reads and writes exactly as before.
  std::int32_t choke = 0;    // 1 … 8: a strike cuts the kit's other pads of that number
  double pitch = 0.0;        // semitones, -24 … 24
  std::int32_t pan = 0;      // -100 (left) … 100 (right)
  std::int32_t startMs = 0;  // where the sound starts
  std::int32_t endMs = 0;    // where it ends; 0: at its end
  std::int32_t decayMs = 0;  // fades out after this; 0: as recorded
  std::vector<JsonPadLayer> layers{};

  static constexpr std::int32_t kMaxChoke = 8;
  static constexpr double kMaxPitch = 24.0;
  static constexpr std::int32_t kMaxPan = 100;
  static constexpr std::int32_t kMaxMs = 600'000;
  static constexpr std::size_t kMaxLayers = 16;

  // Missing or mistyped fields keep the defaults above. Shaping values out of
  // range are clamped, and a layer that is not a plain file name of the kit
  // folder is left out, each with a log line naming where (the pad's name).
  static JsonItemPad FromJson(const nlohmann::json& object, std::string_view where = {});
  nlohmann::ordered_json ToJson() const;

  bool HasShaping() const;
  // A name that stays inside the kit folder: no folder part, not "." or "..".
  static bool IsPlainFileName(std::string_view name);

  friend bool operator==(const JsonItemPad&, const JsonItemPad&) = default;
};

}  // namespace dp
