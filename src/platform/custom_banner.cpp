/*
 * Turns a promotion record into JSON and back, refusing text that is too big, malformed or lacks a
 * needed field. FromJson checks everything before it fills a record, so a caller gets either a
 * complete record or a reason.
 */
#include "platform/custom_banner.h"

#include <nlohmann/json.hpp>

#include "services/json/json.h"

namespace dp {
namespace {

// A record is one flat object; anything deeper is not one of ours.
constexpr int kMaxDepth = 4;

// An empty text counts as blank too, since the search finds nothing.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

std::string CustomBanner::ToJson() const {
  // The ordered type keeps insertion order; plain nlohmann::json would sort the keys.
  nlohmann::ordered_json json;
  json["id"] = id;
  json["com"] = com;
  json["title"] = title;
  json["desc"] = desc;
  json["imgUrl"] = imgUrl;
  return Json::Write(json);
}

Result<CustomBanner> CustomBanner::FromJson(std::string_view text) {
  if (text.size() > kMaxJsonBytes) {
    return Fail("Promotion record refused: " + std::to_string(text.size()) + " bytes, more than " +
                std::to_string(kMaxJsonBytes));
  }
  auto parsed = Json::Parse(text, {.maxBytes = kMaxJsonBytes, .maxDepth = kMaxDepth});
  if (!parsed) return Fail("Promotion record refused: not JSON: " + parsed.error().message);
  const nlohmann::json& json = *parsed;
  if (!json.is_object()) return Fail("Promotion record refused: not a JSON object");

  // A field is present when the key is there with a text value.
  auto com = Json::GetText(json, "com");
  auto title = Json::GetText(json, "title");
  auto imgUrl = Json::GetText(json, "imgUrl");
  // The first failing check names the reason. An empty title passes here, but
  // CrossPromoController::Show does not display such a record; id and desc are optional.
  if (!imgUrl || IsBlank(*imgUrl)) return Fail("Promotion record refused: no imgUrl");
  if (!title) return Fail("Promotion record refused: no title");
  if (!com || IsBlank(*com)) return Fail("Promotion record refused: no com");

  CustomBanner record;
  record.id = Json::TextOr(json, "id");
  record.com = *com;
  record.title = *title;
  record.desc = Json::TextOr(json, "desc");
  record.imgUrl = *imgUrl;
  return record;
}

}  // namespace dp
