/*
 * Holds a table of texts per term and language, and looks them up by exact term or by on-screen
 * caption whatever its case. Loading goes from file to text to a table built aside, which replaces
 * the old one together with the lower-case index that captions are found through. Both lookups try
 * the current language, then English; when neither has a text, one gives back the term itself and
 * the other nothing.
 */
#include "services/l10n/localization.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/json/json.h"
#include "services/log/log.h"

namespace dp {
namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Letters of other scripts stay as they are: the terms are English.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

Localization& Localization::Instance() {
  static Localization localization;
  return localization;
}

Status Localization::LoadFile(const std::string& path) {
  // With an error_code, file_size reports a missing file here instead of throwing.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return Fail("Localization " + path + ": " + error.message());
  if (size > kMaxTableBytes) {
    return Fail("Localization " + path + ": " + std::to_string(size) + " bytes is over the limit of " +
                std::to_string(kMaxTableBytes));
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return Fail("Localization " + path + ": cannot be read");
  return LoadText(text.view(), path);
}

Status Localization::LoadText(std::string_view json, const std::string& source) {
  auto document = Json::Parse(json, {.maxBytes = kMaxTableBytes, .maxDepth = kMaxDepth});
  if (!document) return Fail("Localization " + source + ": " + document.error().message);
  if (!document->is_object()) return Fail("Localization " + source + ": the table is not an object of terms");
  // Filled aside, so a return from the loop below leaves table_, the index and the revision as
  // they were.
  decltype(table_) table;
  for (const auto& [term, texts] : document->items()) {
    if (!texts.is_object()) return Fail("Localization " + source + ": term \"" + term + "\" has no language table");
    auto& entry = table[term];
    for (const auto& [language, text] : texts.items()) {
      if (!text.is_string()) {
        return Fail("Localization " + source + ": term \"" + term + "\" has a " + language + " text that is not text");
      }
      entry[language] = text.get<std::string>();
    }
  }
  table_ = std::move(table);
  // The new table may lack other terms, so each term may warn once more.
  warned_.clear();
  byLowerCase_.clear();
  // Terms that differ only in case share one key, and emplace keeps the first in map order: of
  // "KIT" and "Kit", "KIT" answers captions.
  for (const auto& [term, texts] : table_) byLowerCase_.emplace(LowerCase(term), term);
  ++revision_;
  return {};
}

std::optional<std::string> Localization::Caption(std::string_view caption) const {
  // For "+ NEW KIT" start stops at 2: "new kit" is looked up and "+ " goes back in front of the
  // result.
  std::size_t start = 0;
  while (start < caption.size() && !IsAsciiAlnum(caption[start])) ++start;
  const std::string_view words = caption.substr(start);
  if (words.empty()) return std::nullopt;
  const auto term = byLowerCase_.find(LowerCase(words));
  if (term == byLowerCase_.end()) return std::nullopt;
  // at() finds its entry because the index is rebuilt from table_ on every load.
  const auto& texts = table_.at(term->second);
  auto text = texts.find(language_);
  if (text == texts.end()) text = texts.find(kEnglish);
  if (text == texts.end()) return std::nullopt;
  std::string shown = text->second;
  // Words without a lower-case letter count as capitals; only a to z is raised, so accented
  // letters keep their case.
  const bool hasLower = std::any_of(words.begin(), words.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (!hasLower) {
    for (char& c : shown) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return std::string(caption.substr(0, start)) + shown;
}

std::string Localization::Get(const std::string& term) {
  const auto entry = table_.find(term);
  if (entry != table_.end()) {
    if (auto text = entry->second.find(language_); text != entry->second.end()) return text->second;
    if (auto english = entry->second.find(kEnglish); english != entry->second.end()) return english->second;
  }
  // insert succeeds only the first time, and a change of language does not clear the set.
  if (warned_.insert(term).second) Log::Warning("Localization: no " + language_ + " text for term \"" + term + "\"");
  return term;
}

}  // namespace dp
