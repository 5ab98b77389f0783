#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "services/result.h"

namespace dp {

// Term → text for the current language, from the localization table of the
// packaged content: {"term": {"English": "...", "Indonesian": "..."}, ...}.
// Main thread only.
class Localization {
 public:
  static constexpr std::string_view kEnglish = "English";
  static constexpr std::string_view kIndonesian = "Indonesian";
  static constexpr std::size_t kMaxTableBytes = std::size_t{4} << 20;
  static constexpr int kMaxDepth = 8;

  // The program's table.
  static Localization& Instance();

  // Replaces the table only when the whole file is valid; on error the table
  // in use stays.
  Status LoadFile(const std::string& path);
  Status LoadText(std::string_view json, const std::string& source);

  void SetLanguage(std::string language) {
    language_ = std::move(language);
    ++revision_;
  }
  const std::string& Language() const { return language_; }

  // The text of term in the current language; a term without one falls back
  // to its English text, and an unknown term is shown as written (with one
  // warning per term, so a missing entry is noticed without flooding the log).
  std::string Get(const std::string& term);
  bool Has(const std::string& term) const { return table_.contains(term); }

  // A caption of the screens in the current language when it is a term,
  // compared without regard to letter case and after any leading marks
  // ("+ NEW KIT"): the translation keeps the marks and, for a caption in
  // capitals, is written in capitals too. Nothing when it is no term.
  std::optional<std::string> Caption(std::string_view caption) const;
  // Changes whenever the table or the language does, so a caption shown in
  // one language knows to look again.
  std::uint64_t Revision() const { return revision_; }

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> table_;
  std::string language_{kEnglish};
  std::set<std::string, std::less<>> warned_;
  // Each term under its lower-case spelling, for captions.
  std::map<std::string, std::string, std::less<>> byLowerCase_;
  std::uint64_t revision_ = 0;
};

}  // namespace dp
