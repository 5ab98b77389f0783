/*
 * Turns the install list's JSON text into source and dest pairs, stopping at the first bad entry.
 */
#include "kits/file_data_app.h"

#include "services/json/json.h"

namespace dp {

Result<std::vector<FileDataApp>> FileDataApp::ParseList(std::string_view text) {
  auto parsed = Json::Parse(text, JsonLimits::SmallDocument());
  if (!parsed) return Fail("Install list: " + parsed.error().message);
  if (!parsed->is_array()) return Fail("Install list: not an array");
  std::vector<FileDataApp> list;
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    const nlohmann::json& entry = (*parsed)[i];
    // An entry that is not an object leaves both values unset and so fails the check below.
    auto source = entry.is_object() ? Json::GetText(entry, "source") : std::nullopt;
    auto dest = entry.is_object() ? Json::GetText(entry, "dest") : std::nullopt;
    if (!source || !dest || source->empty() || dest->empty()) {
      // The index counts from 0, so the second entry is reported as entry 1.
      return Fail("Install list: entry " + std::to_string(i) + " has no \"source\" and \"dest\" texts");
    }
    list.push_back({*source, *dest});
  }
  return list;
}

}  // namespace dp
