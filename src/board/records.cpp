#include "board/records.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

// A file this short cannot hold a recording with an event; an empty take is
// never written, so such a file is left over from something else.
constexpr std::size_t kShortestRecording = 5;

// The JSON number of a float: its shortest decimal form, read back as a
// double, which the writer prints with the same digits.
double FloatNumber(float value) {
  if (!std::isfinite(value)) return 0;
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  double number = value;
  std::from_chars(digits, written.ptr, number);
  return number;
}

// A stored number as a float; beyond the float range it is clamped, since a
// cast of such a double would be undefined.
float ToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(value)) return 0;
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

float FloatOr(const nlohmann::json& object, std::string_view key) {
  const auto number = Json::GetNumber(object, key);
  return number ? ToFloat(*number) : 0.0f;
}

nlohmann::ordered_json ToJsonObject(const Record& event) {
  nlohmann::ordered_json object;
  object["time"] = FloatNumber(event.time);
  object["idDrum"] = event.idDrum;
  object["isLoop"] = event.isLoop;
  object["Play"] = event.Play;
  return object;
}

Record ReadRecord(const nlohmann::json& object) {
  Record event;
  event.time = FloatOr(object, "time");
  event.idDrum = Json::TextOr(object, "idDrum");
  event.isLoop = Json::BoolOr(object, "isLoop");
  event.Play = Json::BoolOr(object, "Play");
  return event;
}

}  // namespace

std::string Records::ToJson() const {
  nlohmann::ordered_json object;
  object["name"] = name;
  object["id"] = id;
  object["timeLength"] = FloatNumber(timeLength);
  object["kitId"] = kitId;
  object["kitName"] = kitName;
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  for (const Record& event : itemRecord) events.push_back(ToJsonObject(event));
  object["itemRecord"] = std::move(events);
  return Json::Write(object);
}

Result<Records> Records::Parse(std::string_view text) {
  auto parsed = Json::Parse(text, kLimits);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return Fail("the recording is not a JSON object");
  const nlohmann::json& object = *parsed;
  Records records;
  records.name = Json::TextOr(object, "name");
  records.id = Json::TextOr(object, "id");
  records.timeLength = FloatOr(object, "timeLength");
  records.kitId = Json::TextOr(object, "kitId");
  records.kitName = Json::TextOr(object, "kitName");
  if (const nlohmann::json* events = Json::GetArray(object, "itemRecord")) {
    records.itemRecord.reserve(events->size());
    for (std::size_t i = 0; i < events->size(); ++i) {
      const nlohmann::json& event = (*events)[i];
      // Half a recording would play as if it were whole.
      if (!event.is_object()) return Fail("event " + std::to_string(i) + " of the recording is not an object");
      records.itemRecord.push_back(ReadRecord(event));
    }
  }
  return records;
}

Result<Records> Records::FromBytes(std::span<const std::uint8_t> bytes) {
  return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<Records> Records::Read(const std::string& path) {
  auto text = Files::ReadText(path, kLimits.maxBytes);
  if (!text) return Fail("Read Record " + path + ": " + text.error().message);
  auto records = Parse(*text);
  if (!records) return Fail("Read Record " + path + ": " + records.error().message);
  return records;
}

std::vector<Records> Records::ReadFolder(const std::string& folder) {
  std::vector<Records> found;
  if (!Files::IsFolder(folder)) return found;
  auto files = Files::ListFiles(folder);
  if (!files) {
    Log::Warning("Read Record " + folder + ": " + files.error().message);
    return found;
  }
  for (const std::string& path : *files) {
    auto text = Files::ReadText(path, kLimits.maxBytes);
    if (!text) {
      Log::Warning("Read Record " + path + ": " + text.error().message);
      continue;
    }
    if (text->size() <= kShortestRecording) continue;
    auto records = Parse(*text);
    if (!records) {
      Log::Warning("Read Record " + path + ": " + records.error().message);
      continue;
    }
    found.push_back(std::move(*records));
  }
  return found;
}

}  // namespace dp
