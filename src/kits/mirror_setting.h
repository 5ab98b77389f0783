#pragma once

#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

class SettingsStore;

// Which content-server roots a run uses and why: the command line's --mirror
// first, then the "Mirror" setting of the settings store (one address, or two
// separated by blanks, for a real mirror the user keeps), then the content
// tree shipped with the program, then the built-in roots. A setting that is
// not an http://, https:// or file:// address is refused with a log line and
// left in the store as it is. Main thread only.
class MirrorSetting {
 public:
  static constexpr const char* kKey = "Mirror";

  enum class Source { CommandLine, Setting, ShippedTree, BuiltIn };

  // An http://, https:// or file:// address, or what is wrong with it.
  static Status CheckRoot(const std::string& url);
  // The roots of a setting's text, at most two.
  static Result<std::vector<std::string>> Parse(const std::string& text);

  // commandLine: the --mirror values (already checked); shippedTree: the
  // absolute folder of the shipped content tree, empty when there is none.
  static MirrorSetting Resolve(const std::vector<std::string>& commandLine, const SettingsStore& store,
                               const std::string& shippedTree);

  // Hands the roots to ContentMirrors (--mirror as the override, the others
  // as defaults) and logs where they come from.
  void Apply() const;
  // The folders of the file:// roots, which the web client may then read.
  std::vector<std::string> LocalFolders() const;

  Source source = Source::BuiltIn;
  std::vector<std::string> roots;
};

}  // namespace dp
