#include "board/records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <utility>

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

// A JSON value's compact text, as the whole-document writer would put it.
template <typename Value>
std::string JsonText(const Value& value) {
  return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads a recording straight from the parser's events. Only the shape of a
// recording is kept: the fields of the top object and the five of each
// event; any other value, however nested, is passed over. As with a document,
// the last of repeated keys wins and a value of another type is absent.
class RecordsReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  // isHeadOnly: stop after the first event when the five fields came before
  // it, as the recorder writes them.
  RecordsReader(std::size_t maxEvents, int maxDepth, bool isHeadOnly)
      : maxEvents_(maxEvents), maxDepth_(maxDepth), isHeadOnly_(isHeadOnly) {}

  Records records;
  std::string error;
  // The reader stopped at the head on purpose; the rest was not read.
  bool isHeadRead = false;

  bool null() override { return Scalar(); }
  bool boolean(bool value) override {
    if (!Scalar()) return false;
    if (Where() == Place::Event) {
      if (key_ == "isLoop") Event().isLoop = value;
      if (key_ == "Play") Event().Play = value;
    }
    return true;
  }
  bool number_integer(number_integer_t value) override { return Number(static_cast<double>(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Number(static_cast<double>(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Number(value); }
  bool string(string_t& value) override {
    if (!Scalar()) return false;
    if (Where() == Place::Top) {
      if (std::string* field = TopText()) *field = std::move(value);
    } else if (Where() == Place::Event && key_ == "idDrum") {
      Event().idDrum = std::move(value);
    }
    return true;
  }
  bool binary(binary_t&) override { return Scalar(); }

  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& value) override {
    if (skipped_ == 0) key_ = std::move(value);
    if (depth_ == 1 && skipped_ == 0) {
      for (std::size_t i = 0; i < std::size(kHeadKeys); ++i)
        if (key_ == kHeadKeys[i]) seenHead_ |= 1u << i;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) override {
    error = failure.what();
    return false;
  }

 private:
  enum class Place { Outside, Top, Events, Event, Skipped };
  static constexpr const char* kHeadKeys[] = {"name", "id", "timeLength", "kitId", "kitName"};

  Place Where() const {
    if (skipped_ > 0) return Place::Skipped;
    if (depth_ == 0) return Place::Outside;
    if (depth_ == 1) return Place::Top;
    if (depth_ == 2) return Place::Events;
    return Place::Event;
  }

  Record& Event() { return records.itemRecord.back(); }

  std::string* TopText() {
    if (key_ == "name") return &records.name;
    if (key_ == "id") return &records.id;
    if (key_ == "kitId") return &records.kitId;
    if (key_ == "kitName") return &records.kitName;
    return nullptr;
  }

  // Every value passes here first: a value of another type than its field's
  // leaves the field absent, and the events hold only objects.
  bool Scalar() {
    switch (Where()) {
      case Place::Outside:
        error = "the recording is not a JSON object";
        return false;
      case Place::Top:
        if (std::string* field = TopText()) field->clear();
        if (key_ == "timeLength") records.timeLength = 0;
        if (key_ == "itemRecord") records.itemRecord.clear();
        if (key_ == "bpm") records.bpm.reset();
        return true;
      case Place::Events:
        error = "event " + std::to_string(records.itemRecord.size()) + " of the recording is not an object";
        return false;
      case Place::Event:
        if (key_ == "time") Event().time = 0;
        if (key_ == "idDrum") Event().idDrum.clear();
        if (key_ == "isLoop") Event().isLoop = false;
        if (key_ == "Play") Event().Play = false;
        if (key_ == "strength") Event().strength = 1;
        return true;
      case Place::Skipped:
        return true;
    }
    return true;
  }

  bool Number(double value) {
    if (!Scalar()) return false;
    if (Where() == Place::Top && key_ == "timeLength") records.timeLength = ToFloat(value);
    if (Where() == Place::Top && key_ == "bpm") records.bpm = ToFloat(value);
    if (Where() == Place::Event && key_ == "time") Event().time = ToFloat(value);
    // A strength no strike has plays as the nearest one that is.
    if (Where() == Place::Event && key_ == "strength") Event().strength = std::clamp(ToFloat(value), 0.0f, 1.0f);
    return true;
  }

  bool Open(bool isObject) {
    // The parser walks its input without recursing; the cap on nesting is
    // kept here, as the values open.
    if (depth_ + skipped_ + 1 > maxDepth_) {
      error = "JSON nests deeper than " + std::to_string(maxDepth_) + " levels";
      return false;
    }
    const Place place = Where();
    if (place == Place::Skipped) {
      ++skipped_;
      return true;
    }
    if (place == Place::Outside) {
      if (!isObject) return Scalar();
      depth_ = 1;
      return true;
    }
    if (place == Place::Events && isObject) {
      // Half a recording would play as if it were whole.
      if (records.itemRecord.size() >= maxEvents_) {
        error = "the recording holds more than " + std::to_string(maxEvents_) + " events";
        return false;
      }
      records.itemRecord.push_back({0, "", false, false});
      key_.clear();
      depth_ = 3;
      return true;
    }
    if (!Scalar()) return false;
    if (place == Place::Top && key_ == "itemRecord" && !isObject) {
      depth_ = 2;
      return true;
    }
    ++skipped_;
    return true;
  }

  bool Close() {
    if (skipped_ > 0) {
      --skipped_;
    } else if (depth_ > 0) {
      --depth_;
      // The first event has ended, and the fields are all known.
      if (depth_ == 2 && isHeadOnly_ && seenHead_ == (1u << std::size(kHeadKeys)) - 1) {
        isHeadRead = true;
        return false;
      }
      // Back in the top object after the events: its keys come next.
      if (depth_ == 2) key_.clear();
    }
    return true;
  }

  std::size_t maxEvents_;
  int maxDepth_;
  bool isHeadOnly_;
  unsigned seenHead_ = 0;
  int depth_ = 0;
  int skipped_ = 0;
  std::string key_;
};

}  // namespace

std::string Records::ToJson() const {
  // The head is one small document; the events, which can be millions, are
  // written one after the other in the same form, without a document of them.
  nlohmann::ordered_json head;
  head["name"] = name;
  head["id"] = id;
  head["timeLength"] = FloatNumber(timeLength);
  head["kitId"] = kitId;
  head["kitName"] = kitName;
  std::string text = Json::Write(head);
  text.pop_back();
  text += ",\"itemRecord\":[";
  // A take touches the same few pads over and over.
  std::map<std::string, std::string, std::less<>> quoted;
  for (std::size_t i = 0; i < itemRecord.size(); ++i) {
    const Record& event = itemRecord[i];
    auto found = quoted.find(event.idDrum);
    if (found == quoted.end()) found = quoted.emplace(event.idDrum, JsonText(event.idDrum)).first;
    if (i > 0) text += ',';
    text += "{\"time\":";
    text += JsonText(FloatNumber(event.time));
    text += ",\"idDrum\":";
    text += found->second;
    text += event.isLoop ? ",\"isLoop\":true" : ",\"isLoop\":false";
    text += event.Play ? ",\"Play\":true" : ",\"Play\":false";
    // A full strike, as every take before strengths were kept, writes none.
    if (event.strength < 1) {
      text += ",\"strength\":";
      text += JsonText(FloatNumber(std::max(event.strength, 0.0f)));
    }
    text += '}';
  }
  text += ']';
  if (bpm) {
    text += ",\"bpm\":";
    text += JsonText(FloatNumber(*bpm));
  }
  text += '}';
  return text;
}

namespace {

Result<Records> ParseRecords(std::string_view text, const JsonLimits& limits, std::size_t maxEvents, bool* isWhole) {
  if (text.size() > limits.maxBytes) {
    return Fail("JSON text of " + std::to_string(text.size()) + " bytes is larger than " +
                std::to_string(limits.maxBytes));
  }
  RecordsReader reader(maxEvents, limits.maxDepth, isWhole != nullptr);
  bool isRead = false;
  try {
    isRead = nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const nlohmann::json::exception& failure) {
    return Fail(failure.what());
  }
  if (isWhole) *isWhole = !reader.isHeadRead;
  if (!isRead && !reader.isHeadRead) {
    return Fail(reader.error.empty() ? std::string("the recording does not parse") : reader.error);
  }
  return std::move(reader.records);
}

}  // namespace

Result<Records> Records::Parse(std::string_view text) { return Parse(text, kLimits); }

Result<Records> Records::Parse(std::string_view text, const JsonLimits& limits, std::size_t maxEvents) {
  return ParseRecords(text, limits, maxEvents, nullptr);
}

Result<Records> Records::ParseHead(std::string_view text, bool& isWhole) {
  return ParseRecords(text, kLimits, kMaxEvents, &isWhole);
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
