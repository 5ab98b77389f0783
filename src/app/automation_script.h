#pragma once

#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

// One step of an automation script: its line number, its word and the rest
// of the line as the step's arguments.
struct ScriptStep {
  enum class Kind {
    Wait,
    Tap,
    Down,
    Up,
    Drag,
    Key,
    Type,
    Pick,
    Share,
    Screenshot,
    Dump,
    Expect,
    Send,
    Midi,
    Redraw,
    Window,
    Click,
    Drop
  };
  int line = 0;
  Kind kind = Kind::Wait;
  double seconds = 0;     // wait
  std::string node;       // tap, down, up, drag, expect, drop (empty: the window); send: the object
  float dx = 0, dy = 0;   // drag: canvas pixels, right and down; window: its
                          // width and height; click: window points
  float fx = 0.5f;        // tap, down: where in the node's box, 0 … 1 from
  float fy = 0.5f;        // its left and top edge (the centre unless given)
  std::string text;       // key name, typed text, picked or dropped path, file, expected value
  std::string property;   // expect; send: the method
  bool isCancel = false;  // pick cancel, share cancel
  int note = 0;           // midi
  int velocity = 0;       // midi; 0 for "midi off"
};

// An automation script: one step a line, blank lines and lines starting with
// '#' skipped.
//   wait SECONDS                   engine time
//   tap NODE | down NODE | up NODE a finger on the node's centre
//   tap NODE FX FY | down NODE FX FY
//                                  a finger at FX, FY of the node's box:
//                                  fractions 0..1 from its left and top edge
//   drag NODE DX DY                a finger from the node's centre moved by
//                                  DX, DY canvas pixels (right, down), as a
//                                  list is scrolled
//   key NAME                       Escape, Back or a key name ("q", "Tab", "F1"),
//                                  or a chord ("Ctrl+z", "Ctrl+Shift+z")
//   type TEXT                      into the focused text field
//   pick PATH | pick cancel        the answer to the next file-picker request
//   share PATH | share cancel      the answer to the next share sheet: where
//                                  the copy of the shared file is saved
//   screenshot FILE | dump FILE    the canvas as PNG, the node trees as JSON;
//                                  in a window the picture on screen, brought
//                                  up to date the way the window loop draws
//   redraw                         the window draws everything afresh
//   window WIDTH HEIGHT            the window resized to that many points
//   click X Y                      the mouse pressed and released at a
//                                  point of the window (not of the canvas)
//   expect NODE PROPERTY VALUE     active, activeInHierarchy, text,
//                                  interactable, tint, isOn or value
//   send OBJECT METHOD [TEXT]      a message to the live object of that name,
//                                  delivered at the start of the next frame
//   midi on NOTE VELOCITY          a note-on (velocity 1..127) or note-off
//   midi off NOTE                  as if a MIDI controller had sent it
//   drop PATH [NODE]               a file or folder dropped from the desktop
//                                  onto the node's centre (a pad), or onto the
//                                  window; a PATH with blanks in "double quotes"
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
