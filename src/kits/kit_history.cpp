/*
 * Gives each kit folder its own undo and redo steps, built from whole-file copies in one scratch
 * folder. A caller runs Begin before it changes files and Record afterwards: Begin keeps the old
 * versions, Record the new ones, and the pair becomes a step. Undo and Redo copy the matching
 * versions back and move the step to the other stack. An empty optional among the versions means
 * that the file did not exist then.
 */
#include "kits/kit_history.h"

#include <utility>

#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {

KitHistory& KitHistory::Current() {
  static KitHistory history;
  return history;
}

// The old steps go first, together with their copies. scratch_ stays empty until the new folder is
// ready, so after a failure Begin keeps nothing. The folder is deleted with all it holds, so it
// must belong to the history alone.
Status KitHistory::SetScratchFolder(const std::string& folder) {
  Clear();
  scratch_.clear();
  // No folder: nothing is kept, and so nothing can be undone.
  if (folder.empty()) return {};
  if (auto swept = Files::DeleteRecursive(folder); !swept)
    return Fail("Undo folder " + folder + ": " + swept.error().message);
  if (auto made = Files::CreateFolders(folder); !made)
    return Fail("Undo folder " + folder + ": " + made.error().message);
  scratch_ = folder;
  return {};
}

// An empty optional is a success: the file does not exist. The running number gives successive
// copies their own names, such as "7.keep" then "8.keep".
Result<std::optional<std::string>> KitHistory::Keep(const std::string& file) {
  if (!Files::Exists(file)) return std::optional<std::string>();
  const std::string copy = Files::Join(scratch_, std::to_string(nextCopy_++) + ".keep");
  if (auto copied = Files::Copy(file, copy); !copied) return Fail(copied.error().message);
  return std::optional<std::string>(copy);
}

// before[i] is the version of files[i]. isValid is set only when every file was kept; otherwise
// Record ignores the change.
KitHistory::Change KitHistory::Begin(const std::string& kitFolder, std::vector<std::string> files, std::string what) {
  Change change{.kitFolder = kitFolder, .what = std::move(what), .files = std::move(files)};
  if (scratch_.empty()) return change;
  for (const std::string& file : change.files) {
    auto kept = Keep(file);
    if (!kept) {
      Log::Warning("The change \"" + change.what + "\" cannot be undone: " + kept.error().message);
      for (const auto& copy : change.before)
        if (copy) (void)Files::Delete(*copy);
      change.before.clear();
      return change;
    }
    change.before.push_back(std::move(*kept));
  }
  change.isValid = true;
  return change;
}

// Two absent files are equal. A copy that cannot be read counts as different, so the step is kept.
bool KitHistory::SameContents(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  auto left = Files::ReadBytes(*a);
  auto right = Files::ReadBytes(*b);
  return left && right && *left == *right;
}

void KitHistory::Record(Change change) {
  if (!change.isValid) return;
  Step step{.what = std::move(change.what), .files = std::move(change.files), .before = std::move(change.before)};
  bool isChanged = false;
  for (const std::string& file : step.files) {
    auto kept = Keep(file);
    if (!kept) {
      Log::Warning("The change \"" + step.what + "\" cannot be undone: " + kept.error().message);
      Drop(step);
      return;
    }
    step.after.push_back(std::move(*kept));
    // after has just grown, so its size less one is this file's index: at the third file,
    // before[2] is compared.
    if (!SameContents(step.before[step.after.size() - 1], step.after.back())) isChanged = true;
  }
  // Leaving before redo is cleared means that an edit without effect costs no redo steps.
  if (!isChanged) {
    Drop(step);
    return;
  }
  Kit& kit = kits_[change.kitFolder];
  for (const Step& old : kit.redo) Drop(old);
  kit.redo.clear();
  kit.undo.push_back(std::move(step));
  while (kit.undo.size() > kMaxSteps) {
    Drop(kit.undo.front());
    kit.undo.pop_front();
  }
}

bool KitHistory::CanUndo(const std::string& kitFolder) const { return UndoCount(kitFolder) > 0; }

bool KitHistory::CanRedo(const std::string& kitFolder) const {
  const auto found = kits_.find(kitFolder);
  return found != kits_.end() && !found->second.redo.empty();
}

std::size_t KitHistory::UndoCount(const std::string& kitFolder) const {
  const auto found = kits_.find(kitFolder);
  return found == kits_.end() ? 0 : found->second.undo.size();
}

std::string KitHistory::NextUndo(const std::string& kitFolder) const {
  return CanUndo(kitFolder) ? kits_.at(kitFolder).undo.back().what : std::string();
}

std::string KitHistory::NextRedo(const std::string& kitFolder) const {
  return CanRedo(kitFolder) ? kits_.at(kitFolder).redo.back().what : std::string();
}

// A file with no version is deleted, since it did not exist then. The first failure ends the loop
// with the earlier files already put back; the callers then leave the step on its stack.
Status KitHistory::Restore(const std::vector<std::string>& files,
                           const std::vector<std::optional<std::string>>& versions) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Status put = versions[i] ? Files::Copy(*versions[i], files[i]) : Files::Delete(files[i]);
    if (!put) return Fail(files[i] + ": " + put.error().message);
  }
  return {};
}

// With steps A and B in undo, this puts back B's before versions and leaves A in undo and B in
// redo.
Result<std::string> KitHistory::Undo(const std::string& kitFolder) {
  const auto found = kits_.find(kitFolder);
  if (found == kits_.end() || found->second.undo.empty()) return Fail("nothing to undo in " + kitFolder);
  Kit& kit = found->second;
  Step& step = kit.undo.back();
  if (auto put = Restore(step.files, step.before); !put) return Fail("Undo " + step.what + ": " + put.error().message);
  std::string what = step.what;
  kit.redo.push_back(std::move(step));
  kit.undo.pop_back();
  return what;
}

// Needs no kMaxSteps check: Record empties redo, and Undo and Redo only move steps, so both stacks
// together stay within the limit.
Result<std::string> KitHistory::Redo(const std::string& kitFolder) {
  const auto found = kits_.find(kitFolder);
  if (found == kits_.end() || found->second.redo.empty()) return Fail("nothing to redo in " + kitFolder);
  Kit& kit = found->second;
  Step& step = kit.redo.back();
  if (auto put = Restore(step.files, step.after); !put) return Fail("Redo " + step.what + ": " + put.error().message);
  std::string what = step.what;
  kit.undo.push_back(std::move(step));
  kit.redo.pop_back();
  return what;
}

void KitHistory::Drop(const Step& step) {
  for (const auto* versions : {&step.before, &step.after}) {
    for (const auto& copy : *versions)
      if (copy) (void)Files::Delete(*copy);
  }
}

void KitHistory::Forget(const std::string& kitFolder) {
  const auto found = kits_.find(kitFolder);
  if (found == kits_.end()) return;
  for (const Step& step : found->second.undo) Drop(step);
  for (const Step& step : found->second.redo) Drop(step);
  kits_.erase(found);
}

// Forget gets a reference to the key inside the map, so it must not read kitFolder after its
// erase.
void KitHistory::Clear() {
  while (!kits_.empty()) Forget(kits_.begin()->first);
}

}  // namespace dp
