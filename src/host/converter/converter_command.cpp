/*
 * Turns a command line into arguments and rewrites them before they reach ffmpeg. Split runs
 * first; JoinAudioFilters then merges repeated filters, and LocalFilesOnly confines the file
 * names. The last two treat the final argument as the output and never take it for an option's
 * value.
 */
#include "host/converter/converter_command.h"

namespace dp::converter_command {

Result<std::vector<std::string>> Split(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false;
  bool hasArgument = false;
  for (char c : line) {
    if (c == '"') {
      inQuotes = !inQuotes;
      // Quotes alone begin an argument, so "" gives an empty one, while a run of blanks gives
      // none.
      hasArgument = true;
    } else if (c == ' ' && !inQuotes) {
      if (hasArgument) args.push_back(std::move(current));
      current.clear();
      hasArgument = false;
    } else {
      current += c;
      hasArgument = true;
    }
  }
  if (inQuotes) return Fail("Command line has an unclosed double quote");
  if (hasArgument) args.push_back(std::move(current));
  return args;
}

std::vector<std::string> JoinAudioFilters(std::vector<std::string> args) {
  // Every "-af" up to the output (the last argument) belongs to that output.
  std::vector<std::string> joined;
  std::size_t firstFilter = std::string::npos;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The value must come before the output: in "-af x out" x is a filter, in "-af out" both words
    // are kept as they stand.
    const bool isFilter = args[i] == "-af" && i + 1 < args.size() - 1;
    if (!isFilter) {
      joined.push_back(std::move(args[i]));
      continue;
    }
    std::string& chain = args[i + 1];
    if (firstFilter == std::string::npos) {
      joined.push_back("-af");
      firstFilter = joined.size();
      joined.push_back(std::move(chain));
    } else if (!chain.empty()) {
      std::string& first = joined[firstFilter];
      first += first.empty() ? chain : "," + chain;
    }
    ++i;
  }
  return joined;
}

std::vector<std::string> LocalFilesOnly(const std::vector<std::string>& args, const std::string& output) {
  std::vector<std::string> local;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool isOutput = i + 1 == args.size();
    if (args[i] == "-i" && i + 2 < args.size()) {
      // The whitelist goes before its "-i" because ffmpeg applies an input option to the input
      // that follows it.
      local.insert(local.end(), {"-protocol_whitelist", "file", "-i", "file:" + args[i + 1]});
      ++i;
    } else if (isOutput) {
      local.push_back("file:" + (output.empty() ? args[i] : output));
    } else {
      local.push_back(args[i]);
    }
  }
  return local;
}

}  // namespace dp::converter_command
