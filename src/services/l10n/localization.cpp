/*
 * Loads a table of terms, each with its texts by language, and looks texts up in it. LoadFile
 * bounds and reads the file, then LoadText parses and checks it into a local table that takes the
 * place of the current one at the end. Get reads that table and notes in warned_ the terms it has
 * reported.
 */
#include "services/l10n/localization.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/json/json.h"
#include "services/log/log.h"

namespace dp {

Localization& Localization::Instance() {
  static Localization localization;
  return localization;
}

Status Localization::LoadFile(const std::string& path) {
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
  // Tests in, not text: a failed open shows here, while an empty file only marks text as failed
  // and is refused later by the parser.
  if (!in) return Fail("Localization " + path + ": cannot be read");
  return LoadText(text.view(), path);
}

Status Localization::LoadText(std::string_view json, const std::string& source) {
  auto document = Json::Parse(json, {.maxBytes = kMaxTableBytes, .maxDepth = kMaxDepth});
  if (!document) return Fail("Localization " + source + ": " + document.error().message);
  if (!document->is_object()) return Fail("Localization " + source + ": the table is not an object of terms");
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
  // Terms may differ in the new table, so one still missing is reported once more.
  warned_.clear();
  return {};
}

std::string Localization::Get(const std::string& term) {
  const auto entry = table_.find(term);
  if (entry != table_.end()) {
    if (auto text = entry->second.find(language_); text != entry->second.end()) return text->second;
    if (auto english = entry->second.find(kEnglish); english != entry->second.end()) return english->second;
  }
  // insert reports true only the first time. The key is the term alone, so changing the language
  // brings no second warning.
  if (warned_.insert(term).second) Log::Warning("Localization: no " + language_ + " text for term \"" + term + "\"");
  return term;
}

}  // namespace dp
