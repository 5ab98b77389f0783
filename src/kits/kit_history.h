#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/result.h"

namespace dp {

// The changes made to each kit while the program runs, so they can be taken
// back and made again. A change is told by the files it rewrites: what they
// held before (Begin) and after (Record). Both versions wait as copies in a
// scratch folder, so a replaced pad sound can come back whole; the folder is
// emptied when the history is set up and again as steps fall off the end.
//
// Each kit (by its folder) has its own history: an undo always takes back the
// last change of the kit it is asked for, whichever kit was edited since.
// A new change clears what could be redone. Main thread only.
class KitHistory {
 public:
  static constexpr std::size_t kMaxSteps = 50;

  // A change on its way: the files' versions before it, copied when it began.
  struct Change {
    std::string kitFolder;
    std::string what;
    std::vector<std::string> files;
    std::vector<std::optional<std::string>> before;  // the copy; nothing: the file was absent
    bool isValid = false;
  };

  // The history of this run. The program sets its scratch folder at start.
  static KitHistory& Current();

  // Empties folder (what a run before left there) and keeps the copies in it;
  // an empty name keeps none (every step goes).
  Status SetScratchFolder(const std::string& folder);
  const std::string& ScratchFolder() const { return scratch_; }

  // Keeps what files (paths inside kitFolder) hold now. Without a scratch
  // folder, or when a copy fails, the change is not valid and Record drops
  // it: the edit goes ahead, only it cannot be undone (said in the log).
  Change Begin(const std::string& kitFolder, std::vector<std::string> files, std::string what);
  // After the files were written: the change becomes the kit's last step,
  // unless it changed nothing. Clears the kit's redo steps.
  void Record(Change change);

  bool CanUndo(const std::string& kitFolder) const;
  bool CanRedo(const std::string& kitFolder) const;
  std::size_t UndoCount(const std::string& kitFolder) const;
  // What the next undo / redo takes back / makes again ("volume of pads_1_a0").
  std::string NextUndo(const std::string& kitFolder) const;
  std::string NextRedo(const std::string& kitFolder) const;

  // Puts the files of the kit's last step back as they were before it (Undo)
  // or after it (Redo) and returns what it was. A file that cannot be put
  // back fails the step, which stays where it was.
  Result<std::string> Undo(const std::string& kitFolder);
  Result<std::string> Redo(const std::string& kitFolder);

  // The kit is gone (deleted): its steps and their copies go too.
  void Forget(const std::string& kitFolder);
  // Every kit's steps go (tests).
  void Clear();

 private:
  struct Step {
    std::string what;
    std::vector<std::string> files;
    std::vector<std::optional<std::string>> before;
    std::vector<std::optional<std::string>> after;
  };
  struct Kit {
    std::deque<Step> undo;
    std::deque<Step> redo;
  };

  Result<std::optional<std::string>> Keep(const std::string& file);
  static Status Restore(const std::vector<std::string>& files, const std::vector<std::optional<std::string>>& versions);
  void Drop(const Step& step);
  static bool SameContents(const std::optional<std::string>& a, const std::optional<std::string>& b);

  std::string scratch_;
  std::size_t nextCopy_ = 1;
  std::map<std::string, Kit> kits_;
};

}  // namespace dp
