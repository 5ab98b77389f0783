#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/automation_script.h"
#include "services/engine/engine.h"
#include "services/result.h"
#include "services/ui/ui_input.h"

namespace dp {

class ScriptedFilePicker;
class ScriptedShareSheet;

// What a script acts on besides the engine and the UI: keys go the way real
// key events go, screenshots through the window.
struct ScriptHost {
  // A key press or release by name; an unknown name is an error.
  std::function<Status(const std::string& name, bool isDown)> key;
  std::function<Status(const std::string& path)> screenshot;
  // The window's next picture is drawn whole; none: nothing to do (headless).
  std::function<Status()> redraw;
  // A time on the mixer's clock as seconds from the first captured sample;
  // none: engine time is that clock (headless).
  std::function<double(std::int64_t mixerNs)> soundClock;
  // The window resized to width × height points; the mouse pressed or
  // released at a point of the window. None: no window in this run.
  std::function<Status(int width, int height)> resize;
  std::function<Status(float x, float y, bool isDown)> mouse;
  // A MIDI note as if a controller sent it (velocity 0: note-off).
  std::function<Status(int note, int velocity)> midi;
  // A file dropped from the desktop at a canvas point, or onto the window
  // with none: the road of the window system's drop.
  std::function<Status(const std::string& path, std::optional<Vec2> point)> drop;
  std::shared_ptr<ScriptedFilePicker> picker;
  std::shared_ptr<ScriptedShareSheet> shareSheet;
};

// Runs an automation script between frames. Steps run one after another until
// one has to wait: a wait for engine time, or a tap or key whose release
// comes after the next frame, the way a quick finger lifts a frame later.
// The first failing step stops the script with "file:line: why". Fingers of
// the script are pointers from kFirstPointer up, apart from the mouse and
// real fingers. Main thread only.
class ScriptRunner {
 public:
  static constexpr int kFirstPointer = 1000;
  // How far a dragging finger of the script moves in one frame.
  static constexpr float kDragStep = 40;

  ScriptRunner(AutomationScript script, Engine& engine, UiInput& ui, ScriptHost host);

  // Called between frames: runs the steps that are due.
  Status RunDue();
  bool IsDone() const { return next_ >= script_.steps.size(); }
  // "file:line" of the step that is waiting, for a run that ends early.
  std::string Where() const;

 private:
  // True when the step is finished, false when it waits for a later call.
  Result<bool> Run(const ScriptStep& step);
  Result<Node*> FindNode(const std::string& where);
  Result<Vec2> PointOf(const ScriptStep& step, Node*& node);
  Status Expect(const ScriptStep& step);
  Status Dump(const std::string& path);

  AutomationScript script_;
  Engine& engine_;
  UiInput& ui_;
  ScriptHost host_;
  std::size_t next_ = 0;
  // The step in progress: its wait's end, or the release still to come.
  bool isStarted_ = false;
  double waitUntil_ = 0;
  int tapPointer_ = 0;
  Vec2 tapPoint_;
  Vec2 dragStart_;
  int dragFrames_ = 0;
  std::map<std::string, int> heldPointers_;
  int nextPointer_ = kFirstPointer;
};

}  // namespace dp
