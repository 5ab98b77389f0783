#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/result.h"

namespace dp {

// The command line of a converter job and what the desktop converter does to
// it before ffmpeg sees it. Plain text work: any thread.
namespace converter_command {

// The arguments of a command line: split at blanks outside double quotes, the
// quotes removed (a quoted empty text is an empty argument). An unclosed
// quote is an error.
Result<std::vector<std::string>> Split(std::string_view line);

// ffmpeg keeps only the last of several "-af" options of one output and
// silently drops the others; the command means all of them, in order. Joins
// the filters of every "-af" before an output into one chain at the place of
// the first.
std::vector<std::string> JoinAudioFilters(std::vector<std::string> args);

// The output: the last argument of the command.
// Every input (the argument after "-i") and the output become local file
// names for ffmpeg: prefixed with "file:", so a name such as "http://..." or
// "concat:a|b" is a file in a folder, never a protocol, and a name starting
// with "-" is not an option; every input may only be read through the file
// protocol (a playlist cannot reach out to the network). output, when not
// empty, replaces the command's output path.
std::vector<std::string> LocalFilesOnly(const std::vector<std::string>& args, const std::string& output = {});

}  // namespace converter_command
}  // namespace dp
