/*
 * Settles the window's pixels-per-point scale by asking the sources in a fixed order and returning
 * at the first usable one. A refused setting or variable doesn't end the search: its reason stays
 * in the result and travels on with whichever later source wins.
 */
#include "app/window_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dp {
namespace {

constexpr float kPointDpi = 96;

std::string Number(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

bool WindowScale::IsInRange(double scale) { return std::isfinite(scale) && scale >= kMin && scale <= kMax; }

std::string WindowScale::RangeText() { return Number(kMin) + " to " + Number(kMax); }

std::optional<double> WindowScale::Parse(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so "2x" yields 2 with text left over and
  // is refused by the end check. It also reads "nan" and "inf", which IsInRange turns down.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !IsInRange(value)) return {};
  return value;
}

WindowScale::Choice WindowScale::Choose(const Sources& sources) {
  Choice choice;
  if (sources.flag) return {*sources.flag, "--scale", ""};
  if (sources.stored) {
    if (IsInRange(*sources.stored)) return {*sources.stored, std::string("setting ") + kSettingKey, ""};
    choice.refused = std::string("setting ") + kSettingKey + " " + Number(*sources.stored) + " is not a scale from " +
                     RangeText() + "; left out";
  }
  if (sources.isHeadless) {
    choice.source = "headless";
    return choice;
  }
  if (sources.isDesktopScaling) {
    choice.source = "the window system's own";
    return choice;
  }
  for (const char* name : {"GDK_SCALE", "QT_SCALE_FACTOR"}) {
    const char* value = sources.environment ? sources.environment(name) : nullptr;
    if (value == nullptr || *value == '\0') continue;
    if (auto scale = Parse(value)) {
      choice.scale = *scale;
      choice.source = name;
      return choice;
    }
    // Only the first refusal is kept, so a bad variable doesn't overwrite the message about a bad
    // setting.
    if (choice.refused.empty())
      choice.refused = std::string(name) + " \"" + value + "\" is not a scale from " + RangeText() + "; left out";
  }
  if (sources.displayDpi > 0 && std::isfinite(sources.displayDpi)) {
    // Rounds to quarters: 110 dpi / 96 * 4 is about 4.58, rounds to 5 and gives 1.25. 80 dpi would
    // give 0.75 and is raised to 1.
    const double quarters = std::round(sources.displayDpi / kPointDpi * 4) / 4;
    choice.scale = std::clamp(quarters, 1.0, kMax);
    choice.source = "display " + Number(std::round(sources.displayDpi)) + " dpi";
    return choice;
  }
  choice.source = "default";
  return choice;
}

}  // namespace dp
