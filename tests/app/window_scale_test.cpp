/*
 * Checks which source decides the window's scale and which texts count as a scale. A table gives
 * each case its sources and its environment variables; Choose answers with a scale, the name of
 * the source that won and a reason for any value it refused. Parse is tried alone on both sides of
 * its limits, 0.5 and 4.
 */
#include "app/window_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace dp {
namespace {

// The sources in their order: each one wins over every one after it, and a
// value that is no scale is refused with why and passed over.
TEST(WindowScale, TheFirstSourceThatSaysWins) {
  struct Case {
    const char* what;
    WindowScale::Sources sources;
    std::map<std::string, std::string> environment;
    double scale;
    std::string source;
    bool isRefused = false;
  };
  // Every comparison with NaN is false, so a range check that only looks for too small or too
  // large would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The dpi rows divide by 96 and round to a quarter: 163 / 96 is about 1.70, which gives 1.75,
  // and 92 / 96 is about 0.96, which gives 1. The result is held between 1 and 4, so 30 dpi still
  // gives 1.
  const Case cases[] = {
      {"nothing says", {}, {}, 1, "default"},
      {"the flag over everything", {.flag = 1.5, .stored = 3, .displayDpi = 192}, {{"GDK_SCALE", "2"}}, 1.5, "--scale"},
      {"the setting over the desktop", {.stored = 2.5}, {{"GDK_SCALE", "2"}}, 2.5, "setting WindowScale"},
      {"a setting out of range", {.stored = 9}, {{"GDK_SCALE", "2"}}, 2, "GDK_SCALE", true},
      {"a setting that is no number", {.stored = nan}, {}, 1, "default", true},
      {"headless: no desktop", {.isHeadless = true, .displayDpi = 192}, {{"GDK_SCALE", "2"}}, 1, "headless"},
      {"headless, the setting", {.stored = 2, .isHeadless = true}, {}, 2, "setting WindowScale"},
      {"the window system scales",
       {.isDesktopScaling = true, .displayDpi = 192},
       {{"GDK_SCALE", "2"}},
       1,
       "the window system's own"},
      {"GDK_SCALE over Qt's", {}, {{"GDK_SCALE", "2"}, {"QT_SCALE_FACTOR", "1.5"}}, 2, "GDK_SCALE"},
      {"QT_SCALE_FACTOR", {.displayDpi = 192}, {{"QT_SCALE_FACTOR", "1.25"}}, 1.25, "QT_SCALE_FACTOR"},
      {"a bad GDK_SCALE", {}, {{"GDK_SCALE", "huge"}, {"QT_SCALE_FACTOR", "1.5"}}, 1.5, "QT_SCALE_FACTOR", true},
      {"an empty GDK_SCALE", {}, {{"GDK_SCALE", ""}}, 1, "default"},
      {"a 2x display", {.displayDpi = 192}, {}, 2, "display 192 dpi"},
      {"a dense display, to the quarter", {.displayDpi = 163}, {}, 1.75, "display 163 dpi"},
      {"an ordinary display", {.displayDpi = 92}, {}, 1, "display 92 dpi"},
      {"a display that says too little", {.displayDpi = 30}, {}, 1, "display 30 dpi"},
      {"a display that says too much", {.displayDpi = 2000}, {}, 4, "display 2000 dpi"},
  };
  for (const Case& c : cases) {
    WindowScale::Sources sources = c.sources;
    const auto environment = c.environment;
    // Answers null for a variable that is not set, and an empty text for one set to nothing. The
    // pointer is into the map, which outlives the call to Choose.
    sources.environment = [&environment](const char* name) -> const char* {
      auto found = environment.find(name);
      return found != environment.end() ? found->second.c_str() : nullptr;
    };
    const WindowScale::Choice choice = WindowScale::Choose(sources);
    EXPECT_DOUBLE_EQ(choice.scale, c.scale) << c.what;
    EXPECT_EQ(choice.source, c.source) << c.what;
    EXPECT_EQ(!choice.refused.empty(), c.isRefused) << c.what << ": " << choice.refused;
  }
}

TEST(WindowScale, ParsesOnlyNumbersInRange) {
  for (const char* good : {"0.5", "1", "1.25", "2", "4"}) EXPECT_TRUE(WindowScale::Parse(good)) << good;
  // C's number parsing would take "inf", "nan" and " 2", and would read "2x" as 2 and stop, so a
  // parser built on it must check for these itself.
  for (const char* bad : {"", "0", "0.49", "4.01", "-2", "2x", "x2", "inf", "nan", " 2"})
    EXPECT_FALSE(WindowScale::Parse(bad)) << bad;
}

}  // namespace
}  // namespace dp
