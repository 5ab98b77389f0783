#pragma once

#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

// One step of an automation script: its line number, its word and the rest
// of the line as the step's arguments.
struct ScriptStep {
  enum class Kind { Wait, Tap, Down, Up, Key, Type, Pick, Screenshot, Dump, Expect, Send, Redraw };
  int line = 0;
  Kind kind = Kind::Wait;
  double seconds = 0;     // wait
  std::string node;       // tap, down, up, expect; send: the object
  std::string text;       // key name, typed text, picked path, file, expected value
  std::string property;   // expect; send: the method
  bool isCancel = false;  // pick cancel
};

// An automation script: one step a line, blank lines and lines starting with
// '#' skipped.
//   wait SECONDS                   engine time
//   tap NODE | down NODE | up NODE a finger on the node's centre
//   key NAME                       Escape, Back or a key name ("q", "Tab", "F1")
//   type TEXT                      into the focused text field
//   pick PATH | pick cancel        the answer to the next file-picker request
//   screenshot FILE | dump FILE    the canvas as PNG, the node trees as JSON;
//                                  in a window the picture on screen, brought
//                                  up to date the way the window loop draws
//   redraw                         the window draws everything afresh
//   expect NODE PROPERTY VALUE     active, activeInHierarchy, text,
//                                  interactable, tint, isOn or value
//   send OBJECT METHOD [TEXT]      a message to the live object of that name,
//                                  delivered at the start of the next frame
// NODE is a '/'-separated path from the screen's root or a name that only one
// node on the screen has. Any thread (plain parsing).
struct AutomationScript {
  std::string source;  // the file name, for messages
  std::vector<ScriptStep> steps;

  // A line that is not a step is an error naming source, line and why.
  static Result<AutomationScript> Parse(const std::string& text, const std::string& source);
  static Result<AutomationScript> Load(const std::string& path);
};

}  // namespace dp
