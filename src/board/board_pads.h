#pragma once

#include <array>
#include <string>

#include "board/board_links.h"
#include "board/json_data.h"
#include "board/util_drums.h"
#include "services/engine/node_template.h"
#include "services/engine/tracked.h"
#include "services/engine/weak_handle.h"

namespace dp {

class Button;
class DrumItem;
class DrumManager;
class Node;

// The thirty pads of the board: built from the pad template for the active
// kit's document into two groups of fifteen, one group shown at a time. The
// editors and the panels above the board change the pads through this.
// Main thread only.
class BoardPads : public Tracked {
 public:
  explicit BoardPads(const BoardLinks& links) : links_(links) {}
  BoardPads(const BoardPads&) = delete;
  BoardPads& operator=(const BoardPads&) = delete;

  // --- links set up with the screen
  // The pad template: a node with a DrumItem (see drum_item.h).
  NodeTemplate objDrum;
  WeakHandle<Node> mainObjectDrum_1;
  WeakHandle<Node> mainObjectDrum_2;
  // Fifteen slots, each with an idPads and a RectTransform, in a0 … c4 order.
  WeakHandle<Node> poketTrans15;
  WeakHandle<Button> btnPads_1;
  WeakHandle<Button> btnPads_2;
  // Resource names of the eight built-in skins, by skin index.
  std::array<std::string, 8> skinPadsDefault;
  // The board every pad made reports its touches to.
  WeakHandle<DrumManager> drumManager;

  // --- state
  DrumMap drumList;  // by combined id
  DrumMap drumList_Pads1;
  DrumMap drumList_Pads2;
  int groupActive = 0;

  // Makes the pads of both groups the document has and shows group 1.
  void Build(const JsonData& dataKit);
  void DestroyPads();
  void SetPadsToGroup_1();
  void SetPadsToGroup_2();
  void StopAllPads();
  void SetEditOnPads(bool edit);
  // The pads of the group shown.
  const DrumMap& ActiveGroup() const { return groupActive == 1 ? drumList_Pads1 : drumList_Pads2; }
  // The pad of a combined id, or nullptr.
  DrumItem* FindPad(const std::string& idWithGroup) const;

 private:
  DrumItem* CreatePad(int index, Node& container, const std::string& group, const JsonData& dataKit);
  void ShowGroup(int group);

  const BoardLinks& links_;
};

}  // namespace dp
