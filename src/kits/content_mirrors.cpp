/*
 * Keeps two lists of server roots, the configured defaults and an override, and answers with the
 * override while it is non-empty. Both setters shape their list before storing it, so a folder
 * path can be appended straight to a root. The lists sit in one process-wide static without a
 * lock.
 */
#include "kits/content_mirrors.h"

#include <utility>

#include "platform/packaged_content.h"

namespace dp {
namespace {

const std::vector<std::string> kBuiltInRoots = {"https://content1.drumpads.example/",
                                                "https://content2.drumpads.example/"};

struct MirrorState {
  std::vector<std::string> defaults = kBuiltInRoots;
  std::vector<std::string> overrides;
};

MirrorState& State() {
  static MirrorState state;
  return state;
}

// Exactly kMirrorCount roots ending with "/": one root stands for both.
std::vector<std::string> Normalised(std::vector<std::string> roots) {
  if (roots.empty()) roots = kBuiltInRoots;
  for (auto& root : roots) {
    if (root.empty() || root.back() != '/') root += '/';
  }
  while (static_cast<int>(roots.size()) < ContentMirrors::kMirrorCount) roots.push_back(roots.back());
  // Cuts a longer list, so roots after the second are dropped.
  roots.resize(ContentMirrors::kMirrorCount);
  return roots;
}

}  // namespace

void ContentMirrors::SetDefaultRoots(std::vector<std::string> roots) {
  State().defaults = Normalised(std::move(roots));
}

void ContentMirrors::SetRoots(std::vector<std::string> roots) {
  // An empty list is stored as it is: Normalised would fill it with the built-in roots, and
  // IsOverridden would then answer true.
  State().overrides = roots.empty() ? std::vector<std::string>{} : Normalised(std::move(roots));
}

bool ContentMirrors::IsOverridden() { return !State().overrides.empty(); }

std::vector<std::string> ContentMirrors::Roots() {
  return IsOverridden() ? State().overrides : Normalised(State().defaults);
}

std::vector<std::string> ContentMirrors::KitBases() {
  std::vector<std::string> bases = Roots();
  for (auto& base : bases) base += std::string(packaged::kServerKitsFolder);
  return bases;
}

void ContentMirrors::Reset() {
  State().defaults = kBuiltInRoots;
  State().overrides.clear();
}

}  // namespace dp
