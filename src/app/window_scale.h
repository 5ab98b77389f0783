#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dp {

// How many pixels a point of the window takes: 2 on a desktop set to double
// size, so that the board, its text and its hit areas are as large to the
// eye as at 1 on an ordinary screen. The window's size in points (--window,
// or the canvas's 1920 × 1080 fitted to the screen) is multiplied by it, and
// everything is drawn at the window's pixel size, text included.
//
// Where it comes from, the first that says: the --scale flag, the stored
// setting "WindowScale" (float; a value out of range is refused with a log
// line and the next source used), and on a desktop the desktop's own scale:
// none at all where the window system already gives more pixels than points
// (Wayland, macOS), else GDK_SCALE, QT_SCALE_FACTOR, and the display's
// density (96 dpi a point, to the nearest quarter, never below 1). A headless
// run uses only the first two, so that its pictures are the same everywhere.
// Plain functions: any thread.
class WindowScale {
 public:
  static constexpr double kMin = 0.5;
  static constexpr double kMax = 4;
  static constexpr const char* kSettingKey = "WindowScale";

  struct Sources {
    std::optional<double> flag;
    std::optional<double> stored;
    bool isHeadless = false;
    // The window system maps points to pixels itself.
    bool isDesktopScaling = false;
    // An environment variable's value, or null.
    std::function<const char*(const char*)> environment;
    // The display's horizontal density; 0: unknown.
    float displayDpi = 0;
  };
  struct Choice {
    double scale = 1;
    // Where it came from, for the log ("--scale", "GDK_SCALE", ...).
    std::string source;
    // A source that was there but refused, with why; empty: none.
    std::string refused;
  };
  static Choice Choose(const Sources& sources);

  // A scale written as a number in range; none otherwise.
  static std::optional<double> Parse(const std::string& text);
  static bool IsInRange(double scale);
  static std::string RangeText();
};

}  // namespace dp
