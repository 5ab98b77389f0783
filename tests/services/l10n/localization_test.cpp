/*
 * Checks how a Localization table is loaded, looked up and switched between languages. Each test
 * fills its own table from JSON text that maps a term to its text per language, then asks with
 * Get, which always has an answer to show, or Caption, which gives nothing when the caption is no
 * term. A failed load must leave the earlier terms in place.
 */
#include "services/l10n/localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "services/log/log.h"

namespace dp {
namespace {

// The quotes and brackets inside the Loading text would mislead a reader that counts them without
// regard to strings. The last term has no Indonesian text, which exercises the fallback to
// English.
constexpr const char* kTable = R"({
  "File not support": {"English": "File not supported", "Indonesian": "File tidak didukung"},
  "Loading": {"English": "Loading \"{\" and [", "Indonesian": "Memuat"},
  "Only English": {"English": "Just this"}
})";

TEST(Localization, LooksUpTermsInTheCurrentLanguage) {
  // The process id keeps test runs that go on at the same time from sharing one file.
  const auto path = std::filesystem::temp_directory_path() / ("dp_l10n_" + std::to_string(getpid()) + ".json");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path) << kTable;
  Localization table;
  ASSERT_TRUE(table.LoadFile(path.string()));
  // Removed before the lookups, so these must be answered from memory.
  std::filesystem::remove(path);

  EXPECT_EQ(table.Language(), "English");
  EXPECT_EQ(table.Get("File not support"), "File not supported");
  EXPECT_EQ(table.Get("Loading"), "Loading \"{\" and [");
  table.SetLanguage("Indonesian");
  EXPECT_EQ(table.Language(), "Indonesian");
  EXPECT_EQ(table.Get("File not support"), "File tidak didukung");
  EXPECT_EQ(table.Get("Only English"), "Just this");
}

TEST(Localization, UnknownTermIsShownAsWrittenAndWarnedOnce) {
  Localization table;
  ASSERT_TRUE(table.LoadText(kTable, "test"));
  LogCapture log;
  Log::SetQuiet(true);
  EXPECT_EQ(table.Get("Kit Locked"), "Kit Locked");
  EXPECT_EQ(table.Get("Kit Locked"), "Kit Locked");
  Log::SetQuiet(false);
  int warnings = 0;
  // The comparison yields 0 or 1, so this counts the matching lines. Other messages in the log do
  // not disturb the result.
  for (const auto& line : log.Lines()) warnings += line.level == LogLevel::Warning && line.Contains("Kit Locked");
  EXPECT_EQ(warnings, 1);
}

TEST(Localization, BadTableIsRefusedAndTheOldOneStays) {
  Localization table;
  ASSERT_TRUE(table.LoadText(kTable, "good"));
  // The last case is well-formed JSON but 10000 levels deep; a recursive parser without a depth
  // limit could run out of stack instead of returning an error.
  const struct {
    const char* name;
    std::string json;
  } cases[] = {
      {"not JSON", "{\"a\": "},
      {"not an object", "[1, 2]"},
      {"term without languages", R"({"a": "b"})"},
      {"text that is a number", R"({"a": {"English": 3}})"},
      {"nested too deeply", std::string(10000, '[') + std::string(10000, ']')},
  };
  for (const auto& c : cases) EXPECT_FALSE(table.LoadText(c.json, c.name)) << c.name;
  // The seventh-bit details of the refused texts do not matter here: a term of the first table
  // still answers after all five failures.
  EXPECT_EQ(table.Get("File not support"), "File not supported");
}

// Captions of the screens are written in capitals or as a title, sometimes
// behind a mark; a term matches whatever its letter case.
TEST(Localization, CaptionsThatAreTermsAreTranslatedInTheirOwnLetterCase) {
  Localization table;
  ASSERT_TRUE(table.LoadText(R"({"My Kits": {"English": "My Kits", "Indonesian": "Kit Saya"},
                                 "New Kit": {"English": "New Kit", "Indonesian": "Kit Baru"},
                                 "Only English": {"English": "Just this"}})",
                             "test"));
  const auto before = table.Revision();
  table.SetLanguage("Indonesian");
  EXPECT_NE(table.Revision(), before) << "a caption shown in English looks again";
  // A caption all in capitals gets its translation in capitals, while other spellings get the text
  // as the table has it, so my kits gives Kit Saya. A leading mark is kept, but a trailing one, as
  // in MY KITS!, prevents the match.
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"MY KITS", "KIT SAYA"},       {"My Kits", "Kit Saya"},    {"my kits", "Kit Saya"},  {"+ NEW KIT", "+ KIT BARU"},
      {"ONLY ENGLISH", "JUST THIS"}, {"MY KITS!", std::nullopt}, {"IN USE", std::nullopt}, {"", std::nullopt},
      {"+ ", std::nullopt},
  };
  for (const auto& [caption, shown] : cases) EXPECT_EQ(table.Caption(caption), shown) << caption;
}

}  // namespace
}  // namespace dp
