/*
 * Reads one pad entry from parsed JSON into a JsonItemPad and writes it back. Reading is tolerant:
 * shaping numbers go through helpers that replace absent or non-finite values with a default and
 * clamp the rest, logging a warning with the pad's name. Writing leaves out shaping fields that
 * hold their defaults, which reading then restores. The limits come from the constants in
 * JsonItemPad, and the plain-name check here is also used by the sound player when it builds layer
 * paths.
 */
#include "board/json_item_pad.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "services/json/json.h"
#include "services/log/log.h"

namespace dp {
namespace {

std::string Where(std::string_view where) { return where.empty() ? std::string("a pad") : "pad " + std::string(where); }

template <class T>
T Clamped(T value, T low, T high, std::string_view key, std::string_view where) {
  const T clamped = std::clamp(value, low, high);
  if (clamped != value)
    Log::Warning("Kit document: " + Where(where) + " has \"" + std::string(key) + "\" out of range, clamped");
  return clamped;
}

std::int32_t IntField(const nlohmann::json& object, std::string_view key, std::int32_t low, std::int32_t high,
                      std::string_view where) {
  std::optional<double> value = Json::GetNumber(object, key);
  // NaN compares false with both limits, so it would pass through the clamp and reach lround;
  // infinity would turn into a limit. Both count as absent instead.
  if (!value || !std::isfinite(*value)) return 0;
  // Clamping happens while the value is still a double, so a \"start\" of 1e12 becomes 600000
  // instead of overflowing the 32-bit cast.
  const double clamped = Clamped(*value, static_cast<double>(low), static_cast<double>(high), key, where);
  // Halves round away from zero: a pan of 2.5 gives 3 and -2.5 gives -3.
  return static_cast<std::int32_t>(std::lround(clamped));
}

double NumberField(const nlohmann::json& object, std::string_view key, double fallback, double low, double high,
                   std::string_view where) {
  std::optional<double> value = Json::GetNumber(object, key);
  if (!value || !std::isfinite(*value)) return fallback;
  return Clamped(*value, low, high, key, where);
}

// Integral values are written as integers, so 12 stays "12" and not "12.0".
nlohmann::ordered_json Number(double value) {
  // The magnitude limit keeps the cast to a 64-bit integer in range. A fraction such as 0.5 fails
  // the first test and stays a double.
  if (value == std::floor(value) && std::abs(value) < 1e9) return static_cast<std::int64_t>(value);
  return value;
}

}  // namespace

bool JsonItemPad::IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The zero character needs its own search, because the set of separators is a C string and ends
  // at its terminator.
  return name.find_first_of("/\\:") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

JsonItemPad JsonItemPad::FromJson(const nlohmann::json& object, std::string_view where) {
  JsonItemPad pad;
  pad.id = Json::TextOr(object, "id");
  pad.color = Json::Int32Or(object, "color");
  pad.vol = Json::Int32Or(object, "vol");
  pad.loop = Json::BoolOr(object, "loop");
  pad.text = Json::TextOr(object, "text");
  pad.choke = IntField(object, "choke", 0, kMaxChoke, where);
  pad.pitch = NumberField(object, "pitch", 0.0, -kMaxPitch, kMaxPitch, where);
  pad.pan = IntField(object, "pan", -kMaxPan, kMaxPan, where);
  pad.startMs = IntField(object, "start", 0, kMaxMs, where);
  pad.endMs = IntField(object, "end", 0, kMaxMs, where);
  pad.decayMs = IntField(object, "decay", 0, kMaxMs, where);
  // This compares the values after clamping: start 500 with end 300 sets end to 0, which means the
  // sound's own end. Equal values are treated the same, since nothing would be left to play.
  if (pad.endMs != 0 && pad.endMs <= pad.startMs) {
    Log::Warning("Kit document: " + Where(where) + " ends before it starts, \"end\" ignored");
    pad.endMs = 0;
  }
  if (const nlohmann::json* layers = Json::GetArray(object, "layers")) {
    for (const nlohmann::json& entry : *layers) {
      if (!entry.is_object()) continue;
      JsonPadLayer layer;
      layer.sound = Json::TextOr(entry, "sound");
      // The name is checked before the count, so rejected layers do not use up the limit; the
      // warning about too many comes at the seventeenth usable one.
      if (!IsPlainFileName(layer.sound)) {
        Log::Warning("Kit document: " + Where(where) + " has a layer \"" + layer.sound +
                     "\" that is not a file of the kit folder, left out");
        continue;
      }
      if (pad.layers.size() >= kMaxLayers) {
        Log::Warning("Kit document: " + Where(where) + " has more than " + std::to_string(kMaxLayers) +
                     " layers, the rest left out");
        break;
      }
      layer.min = NumberField(entry, "min", 0.0, 0.0, 1.0, where);
      layer.max = NumberField(entry, "max", 1.0, 0.0, 1.0, where);
      layer.gain = NumberField(entry, "gain", 1.0, 0.0, 4.0, where);
      // A reversed range is turned round rather than dropped: min 0.8 and max 0.3 become 0.3 to
      // 0.8.
      if (layer.max < layer.min) std::swap(layer.min, layer.max);
      pad.layers.push_back(std::move(layer));
    }
  }
  return pad;
}

bool JsonItemPad::HasShaping() const {
  // These tests match the conditions under which ToJson writes the optional keys, so a new shaping
  // field has to be added in both places.
  return choke != 0 || pitch != 0.0 || pan != 0 || startMs != 0 || endMs != 0 || decayMs != 0 || !layers.empty();
}

nlohmann::ordered_json JsonItemPad::ToJson() const {
  nlohmann::ordered_json object;
  object["id"] = id;
  object["color"] = color;
  object["vol"] = vol;
  object["loop"] = loop;
  object["text"] = text;
  if (choke != 0) object["choke"] = choke;
  if (pitch != 0.0) object["pitch"] = Number(pitch);
  if (pan != 0) object["pan"] = pan;
  if (startMs != 0) object["start"] = startMs;
  if (endMs != 0) object["end"] = endMs;
  if (decayMs != 0) object["decay"] = decayMs;
  if (!layers.empty()) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const JsonPadLayer& layer : layers) {
      nlohmann::ordered_json entry;
      entry["sound"] = layer.sound;
      entry["min"] = Number(layer.min);
      entry["max"] = Number(layer.max);
      entry["gain"] = Number(layer.gain);
      list.push_back(std::move(entry));
    }
    object["layers"] = std::move(list);
  }
  return object;
}

}  // namespace dp
