/*
 * Chooses the content roots of a run and installs them in ContentMirrors. Resolve takes the first
 * source that offers usable roots and returns it with them; nothing changes until Apply is called
 * on that result. CheckRoot and Parse word their errors without a subject, so that a caller such
 * as Resolve can put its own in front.
 */
#include "kits/mirror_setting.h"

#include <sstream>
#include <string_view>

#include "kits/content_mirrors.h"
#include "services/log/log.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

constexpr std::string_view kFileScheme = "file://";

// The folder of a file:// root, without its closing "/".
std::string FolderOf(const std::string& root) {
  std::string folder = root.substr(kFileScheme.size());
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string Joined(const std::vector<std::string>& roots) {
  std::string text;
  for (const std::string& root : roots) text += (text.empty() ? "" : " ") + root;
  return text;
}

}  // namespace

Status MirrorSetting::CheckRoot(const std::string& url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://"), kFileScheme}) {
    if (url.starts_with(scheme) && url.size() > scheme.size()) return {};
  }
  return Fail("wants an http://, https:// or file:// address, not \"" + url + "\"");
}

Result<std::vector<std::string>> MirrorSetting::Parse(const std::string& text) {
  std::vector<std::string> roots;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // One bad word refuses the whole text, so a good address beside it is not used either.
    if (auto ok = CheckRoot(word); !ok) return std::unexpected(ok.error());
    roots.push_back(word);
  }
  if (roots.empty()) return Fail("is empty");
  if (static_cast<int>(roots.size()) > ContentMirrors::kMirrorCount) {
    return Fail("names " + std::to_string(roots.size()) + " addresses, at most " +
                std::to_string(ContentMirrors::kMirrorCount) + " are used");
  }
  return roots;
}

MirrorSetting MirrorSetting::Resolve(const std::vector<std::string>& commandLine, const SettingsStore& store,
                                     const std::string& shippedTree) {
  if (!commandLine.empty()) return {Source::CommandLine, commandLine};
  if (store.Has(kKey)) {
    // Another kind than text reads as this, so it is refused like a bad address.
    const std::string notText = "\n";
    const std::string text = store.GetText(kKey, notText);
    // A stored text that is just a line break is also reported as no text; Parse would refuse it
    // as empty anyway.
    auto roots = text == notText ? Result<std::vector<std::string>>(Fail("is not a text")) : Parse(text);
    if (roots) return {Source::Setting, *roots};
    Log::Warning("Setting " + std::string(kKey) + " in " + store.Path() + " refused: it " + roots.error().message +
                 "; the run uses the next mirror in line");
  }
  if (!shippedTree.empty()) return {Source::ShippedTree, {std::string(kFileScheme) + shippedTree + "/"}};
  return {};
}

void MirrorSetting::Apply() const {
  switch (source) {
    case Source::CommandLine:
      // Only the command line fills the override. The next two cases clear it first, so that an
      // override from an earlier call cannot stand in front of the defaults they set.
      ContentMirrors::SetRoots(roots);
      Log::Info("Mirror: " + Joined(roots) + " (--mirror)");
      return;
    case Source::Setting:
      ContentMirrors::SetRoots({});
      ContentMirrors::SetDefaultRoots(roots);
      Log::Info("Mirror: " + Joined(roots) + " (setting " + std::string(kKey) + ")");
      return;
    case Source::ShippedTree:
      ContentMirrors::SetRoots({});
      ContentMirrors::SetDefaultRoots(roots);
      Log::Info("Mirror: the content tree shipped at " + FolderOf(roots.front()));
      return;
    case Source::BuiltIn:
      ContentMirrors::Reset();
      return;
  }
}

std::vector<std::string> MirrorSetting::LocalFolders() const {
  std::vector<std::string> folders;
  for (const std::string& root : roots) {
    // Web roots are skipped, and a BuiltIn result from Resolve has no roots, so the list may be
    // empty.
    if (root.starts_with(kFileScheme)) folders.push_back(FolderOf(root));
  }
  return folders;
}

}  // namespace dp
