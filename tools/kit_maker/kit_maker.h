#pragma once

#include <string>
#include <vector>

#include "services/result.h"

namespace dp::kit_maker {

// Turns a folder of source sounds (anything ffmpeg decodes) into a kit
// folder: the thirty pad files "pads_1_" / "pads_2_" + position + ".wav"
// (mono, 16-bit, 44100 Hz, made by ffmpeg), the kit document "kit.txt", and a
// JSON index of the sound folders read.
//
// The source folder and its sub-folders are read in name order, and the
// sounds fill the pads in the same order (group 1 a0 … c4, then group 2). A
// source that does not decode is reported with ffmpeg's message and skipped;
// the next source takes its pad. Pads left over get no sound and no entry.
//
// The kit is made in a scratch folder beside the target and moved into
// place only when complete; an existing kit folder is never overwritten.
struct Options {
  std::string sources;  // the folder of source sounds
  std::string kit;      // the kit folder to make; must not exist yet
  std::string name;     // the kit's display name; empty: the kit folder's name
  std::string author = "Kit maker";
  std::string ffmpeg = "ffmpeg";
  std::string index;  // where the index goes; empty: "sound_index.json" in the kit
  // A JSON object by combined id of the pads' shaping, as the kit document
  // holds it ("choke", "pitch", "pan", "start", "end", "decay", "layers").
  // A layer's "sound" is a file beside the shaping file (sub-folders allowed,
  // nothing outside); it is converted like a pad sound into the kit as id +
  // "_layer" + its number + ".wav". Empty: none.
  std::string shaping;
};

struct Sound {
  std::string folder;  // relative to the source folder; "" for itself
  std::string file;    // the file's name
  std::string pad;     // the combined id it became, or empty
  std::string error;   // why it did not, when it failed
};

struct Report {
  std::vector<Sound> sounds;  // in the order read
  int pads = 0;               // pads that got a sound
};

Result<Report> MakeKit(const Options& options);

// "pads_1_a0" … "pads_1_c4", "pads_2_a0" … "pads_2_c4".
std::vector<std::string> PadIds();

}  // namespace dp::kit_maker
