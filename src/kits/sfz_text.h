#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/result.h"

namespace dp {

// The text of a sample-mapped instrument (".sfz") cut into regions, each
// with every opcode it inherits from the headers above it: <global>, then
// <master>, then <group>, then its own, the nearer one winning. <control>
// gives default_path. Only the opcodes a drum pad can honour are kept (see
// kKnownOpcodes); the rest, the headers we have no use for and #include
// lines are collected so the reader can name them in one log line.
// "#define $NAME value" is put in for $NAME in the values after it.
//
// Comments are "//" to the end of the line and "/* … */". A value runs to
// the end of its line or to the next opcode, so a sample path may hold
// blanks. Plain parsing: any thread.
struct SfzText {
  struct Region {
    int line = 0;  // where its header stands, for messages
    std::map<std::string, std::string> opcodes;
    std::string defaultPath;  // of the <control> above it
  };

  static constexpr std::string_view kKnownOpcodes[] = {
      "sample", "key", "lokey", "hikey",     "lovel",  "hivel", "group",      "off_by",
      "volume", "pan", "tune",  "transpose", "offset", "end",   "seq_length", "seq_position"};

  std::vector<Region> regions;
  std::set<std::string> ignored;  // opcodes, "<header>"s and "#directive"s left out

  // A text that is no instrument (a byte 0, a header or a block comment left
  // open, a word that is no opcode) is refused, naming the line.
  static Result<SfzText> Parse(std::string_view text, std::size_t maxRegions);
};

}  // namespace dp
