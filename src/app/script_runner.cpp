/*
 * Carries out an automation script step by step against the engine, the UI input and the functions
 * of the host. RunDue hands the current step to Run, which answers finished, not yet finished or
 * failed, and moves on while steps finish. A step that spans several frames keeps its progress in
 * isStarted_ and the tap, drag and wait fields, which are shared between steps, so they count for
 * the current step alone. Fingers put down by a "down" step are kept apart by node name until the
 * matching "up".
 */
#include "app/script_runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "services/audio/mixer.h"
#include "services/device/scripted_file_picker.h"
#include "services/device/scripted_share_sheet.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/ui/rect_transform.h"
#include "services/ui/ui_tree.h"

namespace dp {
namespace {

// Half a microsecond of slack, so that 50 steps of 0.02 s reach 1 s.
constexpr double kTimeSlack = 5e-7;

// The whole text must be the number: "1.5" gives 1.5, while "1.5s", " 1.5" and an empty text give
// nothing.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether the dumped value holds the expected text; on false, why.
Status Matches(const nlohmann::json& actual, const std::string& expected) {
  const std::string shown = actual.dump();
  if (actual.is_boolean()) {
    if (expected != "true" && expected != "false") return Fail("wants true or false, not \"" + expected + "\"");
    if (actual.get<bool>() == (expected == "true")) return {};
    return Fail("wanted " + expected + ", is " + shown);
  }
  if (actual.is_number()) {
    auto wanted = ParseNumber(expected);
    if (!wanted) return Fail("wants a number, not \"" + expected + "\"");
    // Small rounding differences pass: 0.5004 meets a wanted 0.5, 0.502 does not.
    if (std::abs(actual.get<double>() - *wanted) <= 1e-3) return {};
    return Fail("wanted " + expected + ", is " + shown);
  }
  if (actual.is_array()) {
    // "1 0.5 0.5 1" or "1,0.5,0.5,1"
    std::string spaced = expected;
    for (char& c : spaced) c = c == ',' ? ' ' : c;
    std::istringstream words(spaced);
    std::vector<double> wanted;
    for (std::string word; words >> word;) {
      auto number = ParseNumber(word);
      if (!number) return Fail("wants numbers, not \"" + expected + "\"");
      wanted.push_back(*number);
    }
    // The counts must agree before values are compared, which also keeps the index inside the
    // array. An empty expectation therefore matches just an empty array.
    bool isSame = wanted.size() == actual.size();
    for (std::size_t i = 0; isSame && i < wanted.size(); ++i) {
      isSame = actual[i].is_number() && std::abs(actual[i].get<double>() - wanted[i]) <= 0.01;
    }
    if (isSame) return {};
    return Fail("wanted " + expected + ", is " + shown);
  }
  // Strings must be equal to the letter. Null and objects end up here too and fail with their
  // dumped form.
  if (actual.is_string() && actual.get<std::string>() == expected) return {};
  return Fail("wanted \"" + expected + "\", is " + shown);
}

}  // namespace

// The engine and the UI input are held by reference and must outlive the runner; the script and
// the host are its own.
ScriptRunner::ScriptRunner(AutomationScript script, Engine& engine, UiInput& ui, ScriptHost host)
    : script_(std::move(script)), engine_(engine), ui_(ui), host_(std::move(host)) {}

std::string ScriptRunner::Where() const {
  // After the last step next_ is past the end, so there is no line to name.
  if (IsDone()) return script_.source;
  return script_.source + ":" + std::to_string(script_.steps[next_].line);
}

// Runs as many steps in one call as finish at once. On a failure next_ stays on the failing step,
// so Where() still names it.
Status ScriptRunner::RunDue() {
  while (!IsDone()) {
    const ScriptStep& step = script_.steps[next_];
    auto finished = Run(step);
    if (!finished) return Fail(Where() + ": " + finished.error().message);
    if (!*finished) return {};
    // Cleared before the next step starts, which would otherwise take itself for half done and
    // skip its press or its deadline.
    isStarted_ = false;
    ++next_;
  }
  return {};
}

// A name with a slash is a path, any other must be found as a unique name. The screen is searched
// before the persistent tree, so a node on the screen wins over one of the same name there; if
// both searches fail, the message speaks of the screen.
Result<Node*> ScriptRunner::FindNode(const std::string& where) {
  Node& screen = engine_.Screen();
  Node& persistent = engine_.Persistent();
  if (where.find('/') != std::string::npos) {
    if (Node* found = UiTree::FindByPath(screen, where)) return found;
    if (Node* found = UiTree::FindByPath(persistent, where)) return found;
    return Fail("no node at \"" + where + "\" on screen \"" + screen.Name() + "\"");
  }
  auto onScreen = UiTree::FindUnique(screen, where);
  if (onScreen) return *onScreen;
  if (auto kept = UiTree::FindUnique(persistent, where)) return *kept;
  return Fail(onScreen.error().message);
}

Result<Vec2> ScriptRunner::PointOf(const ScriptStep& step, Node*& node) {
  auto found = FindNode(step.node);
  if (!found) return Fail(found.error().message);
  node = *found;
  // A node hidden by itself or by a parent fails the step instead of taking a press where nothing
  // is seen.
  if (!node->IsActiveInHierarchy()) return Fail("node \"" + step.node + "\" is not shown");
  const CanvasRect box = RectTransform::CanvasRectOf(*node);
  return Vec2{box.x + step.fx * box.width, box.y + step.fy * box.height};
}

// Steps that need a later frame act on their first call, set isStarted_ and return false; the
// calls after that finish them. RunDue resets the flag.
Result<bool> ScriptRunner::Run(const ScriptStep& step) {
  using Kind = ScriptStep::Kind;
  Node* node = nullptr;
  switch (step.kind) {
    case Kind::Wait:
      if (!isStarted_) {
        isStarted_ = true;
        // The deadline is set once, from the time at which the step is first run. With frames of
        // 0.02 s a wait of 0.03 s ends at 0.04 s, and a wait after it counts from there.
        waitUntil_ = engine_.Time() + step.seconds;
      }
      return engine_.Time() + kTimeSlack >= waitUntil_;
    case Kind::Tap:
      if (!isStarted_) {
        auto point = PointOf(step, node);
        if (!point) return Fail("tap: " + point.error().message);
        isStarted_ = true;
        // A fresh number for each press, so a tap cannot be mistaken for a finger still held by a
        // "down" step.
        tapPointer_ = nextPointer_++;
        tapPoint_ = *point;
        // The moment of each tap, for runs that are measured afterwards.
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", engine_.Time());
        std::string line = Where() + ": tap " + step.node + " at " + seconds + " s";
        // The tap happens at the moment logged, and the line is written after
        // it, so writing it holds up nothing.
        Mixer* mixer = Mixer::Current();
        // Taken once, before the press, and used for both the press and the log line, so the two
        // name the same moment. Without a mixer the press carries no stamp.
        const std::int64_t stampNs = mixer ? mixer->NowNs() : 0;
        ui_.PointerDown(tapPointer_, tapPoint_, 0, mixer ? std::optional<std::int64_t>(stampNs) : std::nullopt);
        if (host_.soundClock && mixer) {
          std::snprintf(seconds, sizeof seconds, "%.6f", host_.soundClock(stampNs));
          line += std::string(" (sound clock ") + seconds + " s)";
        }
        Log::Info(line);
        return false;
      }
      // Released at the remembered point, so the tap ends properly even if the node has moved or
      // gone since the press.
      ui_.PointerUp(tapPointer_, tapPoint_);
      return true;
    case Kind::Down: {
      // Held fingers are filed under the node's text as the script writes it, so "up" must spell
      // it as "down" did: a path and a bare name for one node are two entries.
      if (heldPointers_.contains(step.node)) return Fail("down: \"" + step.node + "\" is already held");
      auto point = PointOf(step, node);
      if (!point) return Fail("down: " + point.error().message);
      const int pointer = nextPointer_++;
      heldPointers_[step.node] = pointer;
      ui_.PointerDown(pointer, *point);
      return true;
    }
    case Kind::Up: {
      auto held = heldPointers_.find(step.node);
      if (held == heldPointers_.end()) return Fail("up: \"" + step.node + "\" is not held (no \"down\" before)");
      // The finger lifts where it is; a node that has gone meanwhile leaves it at its last place.
      Vec2 point{-1, -1};
      if (auto found = FindNode(step.node)) point = RectTransform::CanvasRectOf(**found).Center();
      ui_.PointerUp(held->second, point);
      heldPointers_.erase(held);
      return true;
    }
    case Kind::Drag: {
      if (!isStarted_) {
        auto point = PointOf(step, node);
        if (!point) return Fail("drag: " + point.error().message);
        isStarted_ = true;
        tapPointer_ = nextPointer_++;
        tapPoint_ = *point;
        dragStart_ = *point;
        dragFrames_ = 0;
        // The press takes a call of its own; the first move comes with the next one.
        ui_.PointerDown(tapPointer_, tapPoint_);
        return false;
      }
      // A steady finger: the way is spread over frames of at most kDragStep
      // pixels, then the finger lifts where it stopped.
      const float length = std::hypot(step.dx, step.dy);
      // A way of 100 pixels at 40 a frame takes ceil(2.5) = 3 moves. A drag of no length still
      // makes one move and avoids a division by zero below.
      const int frames = std::max(1, static_cast<int>(std::ceil(length / kDragStep)));
      if (dragFrames_ < frames) {
        ++dragFrames_;
        const float part = static_cast<float>(dragFrames_) / static_cast<float>(frames);
        // Worked out from the start point each time, not added up, so rounding does not gather and
        // the last move, with part 1, ends at the full offset.
        tapPoint_ = {dragStart_.x + step.dx * part, dragStart_.y + step.dy * part};
        ui_.PointerMove(tapPointer_, tapPoint_);
        return false;
      }
      // Reached on the call after the last move: a drag of three moves takes five calls, press and
      // release included.
      ui_.PointerUp(tapPointer_, tapPoint_);
      return true;
    }
    case Kind::Key:
      if (!host_.key) return Fail("key: no keyboard in this run");
      if (!isStarted_) {
        if (auto pressed = host_.key(step.text, true); !pressed) return Fail("key: " + pressed.error().message);
        isStarted_ = true;
        return false;
      }
      if (auto released = host_.key(step.text, false); !released) return Fail("key: " + released.error().message);
      return true;
    case Kind::Window:
      if (!host_.resize) return Fail("window: no window in this run");
      if (auto resized = host_.resize(static_cast<int>(step.dx), static_cast<int>(step.dy)); !resized)
        return Fail("window: " + resized.error().message);
      return true;
    case Kind::Click:
      // As a tap: pressed now, released after the next frame.
      if (!host_.mouse) return Fail("click: no mouse in this run");
      // The same line presses and releases: isStarted_ is false on the first call and true on the
      // second.
      if (auto clicked = host_.mouse(step.dx, step.dy, !isStarted_); !clicked)
        return Fail("click: " + clicked.error().message);
      if (!isStarted_) {
        isStarted_ = true;
        return false;
      }
      return true;
    case Kind::Type:
      if (ui_.FocusedInput() == nullptr) return Fail("type: no text field has the focus");
      ui_.TypeText(step.text);
      return true;
    case Kind::Pick:
      if (!host_.picker) return Fail("pick: no scripted file picker in this run");
      // Cancelling is passed on as no value at all, which differs from an empty path.
      host_.picker->Answer(step.isCancel ? std::nullopt : std::optional<std::string>(step.text));
      return true;
    case Kind::Share:
      if (!host_.shareSheet) return Fail("share: no scripted share sheet in this run");
      host_.shareSheet->Answer(step.isCancel ? std::nullopt : std::optional<std::string>(step.text));
      return true;
    case Kind::Screenshot:
      if (!host_.screenshot) return Fail("screenshot: no window in this run");
      if (auto saved = host_.screenshot(step.text); !saved) return Fail("screenshot: " + saved.error().message);
      return true;
    case Kind::Redraw:
      // Unlike the other host functions, a missing redraw is no error, so the same script also
      // runs without a window.
      if (!host_.redraw) return true;
      if (auto drawn = host_.redraw(); !drawn) return Fail("redraw: " + drawn.error().message);
      return true;
    case Kind::Dump:
      if (auto dumped = Dump(step.text); !dumped) return Fail("dump: " + dumped.error().message);
      return true;
    case Kind::Expect:
      if (auto held = Expect(step); !held) return Fail(held.error().message);
      return true;
    case Kind::Send: {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f", engine_.Time());
      Log::Info(Where() + ": send " + step.node + " " + step.property + " at " + seconds + " s");
      // The node is passed on by name without FindNode, so the step does not ask whether it is
      // shown.
      Engine::SendMessage(step.node, step.property, step.text);
      return true;
    }
    case Kind::Drop: {
      if (!host_.drop) return Fail("drop: no desktop to drop from in this run");
      // Stays empty when the step names no node, which means the window as a whole.
      std::optional<Vec2> point;
      if (!step.node.empty()) {
        auto at = PointOf(step, node);
        if (!at) return Fail("drop: " + at.error().message);
        point = *at;
      }
      Log::Info(Where() + ": drop " + step.text + " onto " + (step.node.empty() ? "the window" : step.node));
      if (auto dropped = host_.drop(step.text, point); !dropped) return Fail("drop: " + dropped.error().message);
      return true;
    }
    case Kind::Midi: {
      if (!host_.midi) return Fail("midi: no MIDI input in this run");
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f", engine_.Time());
      Log::Info(Where() + ": midi " + std::to_string(step.note) + " velocity " + std::to_string(step.velocity) +
                " at " + seconds + " s");
      if (auto sent = host_.midi(step.note, step.velocity); !sent) return Fail("midi: " + sent.error().message);
      return true;
    }
  }
  // Each case above returns by itself, so this is reached just for a kind without a case, which
  // then counts as finished.
  return true;
}

// Compares against the node's dump, so a property can be checked by the name it has there. The
// node need not be shown, which lets a script check that something is hidden.
Status ScriptRunner::Expect(const ScriptStep& step) {
  const std::string what = "expect " + step.node + " " + step.property;
  auto node = FindNode(step.node);
  if (!node) return Fail(what + ": " + node.error().message);
  nlohmann::json dumped = UiTree::Dump(**node);
  if (!dumped.contains(step.property)) return Fail(what + ": the node has no " + step.property);
  if (auto matches = Matches(dumped[step.property], step.text); !matches) {
    return Fail(what + ": " + matches.error().message);
  }
  return {};
}

Status ScriptRunner::Dump(const std::string& path) {
  nlohmann::json trees{{"screen", UiTree::Dump(engine_.Screen())}, {"persistent", UiTree::Dump(engine_.Persistent())}};
  return Files::WriteText(path, trees.dump(2));
}

}  // namespace dp
