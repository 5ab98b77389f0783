#pragma once

#include <string>

#include "kits/kit_user.h"
#include "services/engine/task.h"

namespace dp {

class KitController;
class Node;

// The folders of the user kits: a new kit made from the packaged template, a
// kit deleted, and the kits found on disk that the stored list does not name
// (a settings file that was reset, a run killed before it saved the list).
//
// The list and the disk never disagree for long:
// - a new kit takes a number whose folder is free (a folder left by a lost
//   counter is never overwritten), and a kit that cannot be written whole is
//   taken off the list again with its folder, and the user is told;
// - a deleted kit's folder is first moved aside under a work name
//   (".deleting-<pid>-<n>"), then the list is saved, then the folder goes; a
//   run killed in between leaves either the listed kit whole or a work folder
//   the next start sweeps away;
// - every start lists again each kit folder with a readable "kit.txt".
//
// Owned by the KitController; its tasks run on the controller. Main thread only.
class UserKits {
 public:
  explicit UserKits(KitController& kits) : kits_(kits) {}

  // The confirm button of the new-kit popup objInputKit; the controller's
  // inputKitName holds the name.
  void OnClickNewKit(Node& objInputKit);
  Task GenerateNewKit(KitUser def);
  // The "Delete" button of a user row.
  void OnClickDeleteKit(const std::string& id);
  // Lists the kit folders of the data folder that no listed kit uses and
  // whose "kit.txt" reads as a kit; returns how many were added.
  int ListKitsFoundOnDisk();

  // A folder name directly inside the data folder is free for a new kit.
  bool IsFree(const std::string& id) const;

 private:
  // The new kit could not be written: its row and folder go, the user is told.
  void GiveUpNewKit(const std::string& id, const std::string& why);

  KitController& kits_;
};

}  // namespace dp
