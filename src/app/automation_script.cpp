/*
 * Turns the text of an automation script into a list of checked steps; nothing is run here. Load
 * reads the file and hands its text to Parse, which trims each line, splits off the first word and
 * lets ParseStep judge the rest by that word. The first bad line ends parsing with an error, so a
 * caller gets a whole script or none. Parsing keeps no state between lines, and whether a node
 * exists is not checked.
 */
#include "app/automation_script.h"

#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <tuple>
#include <utility>

#include "services/files/files.h"

namespace dp {
namespace {

// The "expect" error in ParseStep spells these words out again, so a property added here belongs
// in that message too.
constexpr std::array kProperties = {"active", "activeInHierarchy", "text", "interactable", "tint", "isOn", "value"};

// Dropping '\r' lets files with CRLF line ends parse the same, since std::getline cuts only at
// '\n'. The result is a fresh string, so callers may assign it to the very string they passed a
// view of.
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The first word of text and what follows it, trimmed.
std::pair<std::string, std::string> SplitWord(const std::string& text) {
  // Expects text without leading blanks; otherwise the first word would come out empty.
  const auto end = text.find_first_of(" \t");
  if (end == std::string::npos) return {text, {}};
  return {text.substr(0, end), Trim(std::string_view(text).substr(end))};
}

// Leaves the step's line unset, as only Parse knows it.
Result<ScriptStep> ParseStep(const std::string& word, const std::string& rest) {
  using Kind = ScriptStep::Kind;
  ScriptStep step;
  const auto wants = [&](const char* what) -> Result<ScriptStep> { return Fail("\"" + word + "\" wants " + what); };
  if (word == "wait") {
    double seconds = -1;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
    // from_chars stops at the first character it cannot use, so comparing end with the text's end
    // refuses "2s". It also accepts "inf" and "nan", hence isfinite.
    if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() || !std::isfinite(seconds) ||
        seconds < 0) {
      return wants("a number of seconds of zero or more");
    }
    step.kind = Kind::Wait;
    step.seconds = seconds;
    return step;
  }
  if (word == "tap" || word == "down" || word == "up") {
    if (rest.empty()) return wants("a node");
    step.kind = word == "tap" ? Kind::Tap : word == "down" ? Kind::Down : Kind::Up;
    step.node = rest;
    // A release takes no point, so trailing numbers stay part of the node's name.
    if (step.kind == Kind::Up) return step;
    // The node may hold blanks: a point, when given, is the last two words,
    // both numbers.
    std::string node = rest;
    float fraction[2] = {0.5f, 0.5f};
    // Reads from the right, FY first: "tap Kit A 0.25 0.75" takes 0.75, then 0.25, and leaves "Kit
    // A". With "tap Pad 3" no blank is left for a second number, so step still holds the full "Pad
    // 3" and the centre.
    for (int i = 1; i >= 0; --i) {
      const auto blank = node.find_last_of(" \t");
      if (blank == std::string::npos) return step;
      const std::string number = node.substr(blank + 1);
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fraction[i]);
      if (error != std::errc() || end != number.data() + number.size()) return step;
      node = Trim(std::string_view(node).substr(0, blank));
    }
    if (node.empty()) return step;
    // Two trailing numbers count as a point even if out of range: "tap Row 1 2" is an error, not a
    // node named "Row 1 2".
    for (float value : fraction) {
      if (!std::isfinite(value) || value < 0 || value > 1)
        return wants("a node and, if given, a point FX FY inside it (fractions 0..1 of its box)");
    }
    step.node = node;
    step.fx = fraction[0];
    step.fy = fraction[1];
    return step;
  }
  if (word == "drag") {
    // The node may hold blanks: the two distances are the last two words.
    std::string node = rest;
    float distance[2] = {0, 0};
    // Unlike a tap's point, both distances are required, and they may be negative: "drag List 0
    // -300" gives dx 0 and dy -300.
    for (int i = 1; i >= 0; --i) {
      const auto blank = node.find_last_of(" \t");
      if (blank == std::string::npos) return wants("a node and two distances");
      const std::string number = node.substr(blank + 1);
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), distance[i]);
      if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(distance[i]))
        return wants("a node and two distances");
      node = Trim(std::string_view(node).substr(0, blank));
    }
    if (node.empty()) return wants("a node and two distances");
    step.kind = Kind::Drag;
    step.node = node;
    step.dx = distance[0];
    step.dy = distance[1];
    return step;
  }
  if (word == "key" || word == "type" || word == "pick" || word == "share" || word == "screenshot" || word == "dump") {
    if (rest.empty()) {
      return wants(word == "key"                       ? "a key name"
                   : word == "type"                    ? "a text"
                   : word == "pick" || word == "share" ? "a path or \"cancel\""
                                                       : "a file name");
    }
    step.kind = word == "key"          ? Kind::Key
                : word == "type"       ? Kind::Type
                : word == "pick"       ? Kind::Pick
                : word == "share"      ? Kind::Share
                : word == "screenshot" ? Kind::Screenshot
                                       : Kind::Dump;
    step.text = rest;
    // Only the exact word cancels; "type cancel" still types it.
    step.isCancel = (step.kind == Kind::Pick || step.kind == Kind::Share) && rest == "cancel";
    return step;
  }
  if (word == "window" || word == "click") {
    // Everything after the first blank lands in second, so a third word makes its number check
    // fail.
    auto [first, second] = SplitWord(rest);
    float values[2] = {-1, -1};
    const std::string texts[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
      auto [end, error] = std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), values[i]);
      if (texts[i].empty() || error != std::errc() || end != texts[i].data() + texts[i].size() ||
          !std::isfinite(values[i]) || values[i] < 0)
        return wants(word == "window" ? "a width and a height in points" : "a point X Y of the window");
    }
    if (word == "window" && (values[0] < 320 || values[1] < 180 || values[0] > 7680 || values[1] > 4320))
      return wants("a width and a height in points (320x180 up to 7680x4320)");
    step.kind = word == "window" ? Kind::Window : Kind::Click;
    step.dx = values[0];
    step.dy = values[1];
    return step;
  }
  if (word == "redraw") {
    if (!rest.empty()) return wants("nothing after it");
    step.kind = Kind::Redraw;
    return step;
  }
  if (word == "expect") {
    // Here the node ends at the first blank, unlike in a tap, while the value keeps its inner
    // blanks: "expect Menu/Title text Hello there" compares with "Hello there".
    auto [node, afterNode] = SplitWord(rest);
    auto [property, value] = SplitWord(afterNode);
    if (node.empty() || property.empty() || value.empty()) return wants("a node, a property and a value");
    bool isKnown = false;
    for (const char* known : kProperties) isKnown = isKnown || property == known;
    if (!isKnown) {
      return Fail("\"expect\" knows no property \"" + property +
                  "\" (active, activeInHierarchy, text, interactable, tint, isOn, value)");
    }
    step.kind = Kind::Expect;
    step.node = node;
    step.property = property;
    step.text = value;
    return step;
  }
  if (word == "midi") {
    auto [onOff, numbers] = SplitWord(rest);
    auto [noteText, velocityText] = SplitWord(numbers);
    // The lower bound differs by use: note 0 is valid, but MIDI treats a note-on with velocity 0
    // as a note-off, so velocities start at 1.
    auto number = [](const std::string& text, int low, int& into) {
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), into);
      return !text.empty() && error == std::errc() && end == text.data() + text.size() && into >= low && into <= 127;
    };
    const bool isOn = onOff == "on";
    // "on" needs a velocity and "off" refuses one, so "off 60 100" is an error.
    if ((!isOn && onOff != "off") || !number(noteText, 0, step.note) ||
        (isOn ? !number(velocityText, 1, step.velocity) : !velocityText.empty())) {
      return wants("\"on NOTE VELOCITY\" or \"off NOTE\" (NOTE 0..127, VELOCITY 1..127)");
    }
    if (!isOn) step.velocity = 0;
    step.kind = Kind::Midi;
    return step;
  }
  if (word == "drop") {
    std::string path;
    std::string node;
    // Quotes let the path hold blanks: after the closing one, the rest is the node, blanks
    // included. Without quotes the first blank ends the path.
    if (rest.starts_with('"')) {
      const auto close = rest.find('"', 1);
      if (close == std::string::npos) return wants("a path, in \"double quotes\" when it holds blanks, and a node");
      path = rest.substr(1, close - 1);
      node = Trim(std::string_view(rest).substr(close + 1));
    } else {
      std::tie(path, node) = SplitWord(rest);
    }
    if (path.empty()) return wants("a path and, if given, a node (\"drop PATH [NODE]\")");
    step.kind = Kind::Drop;
    step.text = path;
    step.node = node;
    return step;
  }
  if (word == "send") {
    auto [object, afterObject] = SplitWord(rest);
    auto [method, text] = SplitWord(afterObject);
    // The text may be empty; object and method may not.
    if (object.empty() || method.empty()) return wants("an object and a method");
    step.kind = Kind::Send;
    step.node = object;
    step.property = method;
    step.text = text;
    return step;
  }
  return Fail("unknown step \"" + word + "\"");
}

}  // namespace

Result<AutomationScript> AutomationScript::Parse(const std::string& text, const std::string& source) {
  AutomationScript script;
  script.source = source;
  std::istringstream lines(text);
  std::string line;
  // Skipped lines are counted too, so the number matches the one an editor shows.
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string trimmed = Trim(line);
    // A '#' further along a line is part of the step's arguments.
    if (trimmed.empty() || trimmed.starts_with('#')) continue;
    auto [word, rest] = SplitWord(trimmed);
    auto step = ParseStep(word, rest);
    if (!step) return Fail(source + ":" + std::to_string(number) + ": " + step.error().message);
    step->line = number;
    script.steps.push_back(std::move(*step));
  }
  return script;
}

// The path doubles as the source, so step errors start like "demo.txt:3: ".
Result<AutomationScript> AutomationScript::Load(const std::string& path) {
  auto text = Files::ReadText(path);
  if (!text) return Fail("Script " + path + " not read: " + text.error().message);
  return Parse(*text, path);
}

}  // namespace dp
