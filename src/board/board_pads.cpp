/*
 * Builds the pads of both groups from a kit document and switches between the groups. Each pad is
 * a copy of one template, placed like its slot in a shared layout, filled from its kit entry and
 * then registered twice: in drumList under its id with the group, and in its group's own list
 * under idDrum. The lists point at items on nodes inside the group containers, so nodes and
 * entries have to go together.
 */
#include "board/board_pads.h"

#include "board/drum_item.h"
#include "board/id_pads.h"
#include "board/json_data_ext.h"
#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "board/pad.h"
#include "platform/prefs.h"
#include "services/engine/node.h"
#include "services/log/log.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"

namespace dp {
namespace {

const Color kActiveBackground{0, 0, 1, 1};
const Color kActiveIcon{1, 1, 1, 1};
const Color kIdleBackground{0, 0, 0, 1};
const Color kIdleIcon{0.5f, 0.5f, 0.5f, 1};

// Answers the fallback when no preferences are current, so pads can be built without them.
int StoredInt(const std::string& key, int fallback) {
  return Prefs::HasCurrent() ? Prefs::Current().GetInt(key, fallback) : fallback;
}

// The active group's button can't be pressed again until the other group is shown. The icon is
// taken from the button's first child, and a missing part is skipped.
void PaintGroupButton(Button* button, bool isActive) {
  if (!button) return;
  button->SetInteractable(!isActive);
  Node& node = button->GetNode();
  if (auto* background = node.Get<ImageView>()) background->color = isActive ? kActiveBackground : kIdleBackground;
  if (node.ChildCount() > 0) {
    if (auto* icon = node.Child(0).Get<ImageView>()) icon->color = isActive ? kActiveIcon : kIdleIcon;
  }
}

}  // namespace

void BoardPads::Build(const JsonData& dataKit) {
  // Has to come before the pads are made, since CreatePad loads each new clip; clearing later
  // would drop them.
  if (auto* audio = links_.logicDrumAudio.Get()) audio->ClearClipData();
  Node* group1 = mainObjectDrum_1.Get();
  Node* group2 = mainObjectDrum_2.Get();
  if (dataKit.pads_1 && group1) {
    for (int i = 0; i < kPadCount; ++i) {
      if (DrumItem* pad = CreatePad(i, *group1, std::string(kPadsGroup1), dataKit)) drumList_Pads1[pad->idDrum] = pad;
    }
  }
  if (dataKit.pads_2 && group2) {
    for (int i = 0; i < kPadCount; ++i) {
      if (DrumItem* pad = CreatePad(i, *group2, std::string(kPadsGroup2), dataKit)) drumList_Pads2[pad->idDrum] = pad;
    }
  }
  NativeAudioAndroid::RestartAudioStream();
  // SetPadsToGroup_1 returns early when group 1 is already active. Zeroing first makes a rebuild
  // set the animator and the buttons again.
  groupActive = 0;
  SetPadsToGroup_1();
}

// Build neither empties the containers nor clears the lists, so call this before building again,
// or the new pads would join the old ones. The lists are cleared because their pointers would
// dangle once the nodes are destroyed.
void BoardPads::DestroyPads() {
  if (drumList.empty() && drumList_Pads1.empty() && drumList_Pads2.empty()) return;
  if (Node* group1 = mainObjectDrum_1.Get()) group1->DestroyChildrenImmediate();
  if (Node* group2 = mainObjectDrum_2.Get()) group2->DestroyChildrenImmediate();
  drumList.clear();
  drumList_Pads1.clear();
  drumList_Pads2.clear();
}

// Returns null, after logging, only when the template, the slot or the DrumItem is missing. A pad
// without a kit entry or a sound is logged too, but is still created and registered.
DrumItem* BoardPads::CreatePad(int index, Node& container, const std::string& group, const JsonData& dataKit) {
  Node* layout = poketTrans15.Get();
  if (!objDrum.IsSet() || !layout || static_cast<std::size_t>(index) >= layout->ChildCount()) {
    Log::Error("Pads not found " + group + "_" + std::string(PadName(kAllPads[index])) + ": no pad template or slot");
    return nullptr;
  }
  Node& slot = layout->Child(static_cast<std::size_t>(index));
  Node& node = objDrum.Instantiate(container);
  node.SetActive(true);
  auto* pad = node.Get<DrumItem>();
  if (!pad) {
    Log::Error("Pads not found " + group + ": the pad template has no DrumItem");
    node.DestroyImmediate();
    return nullptr;
  }
  // Only empty links are filled in, so one that the template already carries is kept.
  if (!pad->drumManager) pad->drumManager = drumManager;
  if (!pad->logicDrumAudio) pad->logicDrumAudio = links_.logicDrumAudio;
  if (!pad->recordController) pad->recordController = links_.recordController;
  pad->BindInput();

  RectTransform& from = RectTransform::Of(slot);
  RectTransform& to = RectTransform::Of(node);
  to.localPosition = from.localPosition;
  to.localScale = from.localScale;
  to.size = from.size;

  // The id comes from the slot's marker, or from the slot's name when it has none. Id and group
  // are both set before idWithGroup is asked for, because the clip, its shaping and the drumList
  // entry all go by that result.
  if (auto* marker = slot.Get<idPads>()) {
    pad->idX = marker->idX;
    pad->idY = marker->idY;
    pad->SetId(marker->idXY);
  } else {
    pad->SetId(slot.Name());
  }
  pad->idGroup = group;
  pad->isAnimTouch = StoredInt("CekUseTouchAnim", 1) == 1;

  const std::string id = pad->idWithGroup();
  if (const JsonItemPad* entry = JsonDataExt::GetPad(dataKit, pad->idDrum, group)) {
    pad->volume = static_cast<float>(entry->vol);
    pad->SetLoop(entry->loop);
    pad->SetColor(entry->color);
    pad->SetText(entry->text);
    pad->SetIsNumber(StoredInt("CekUseNumber", 1) == 1);
    BoardKit* kit = links_.kitController.Get();
    std::optional<std::string> path = kit ? kit->GetClipDrumKitActive(id) : std::nullopt;
    auto* audio = links_.logicDrumAudio.Get();
    pad->choke = entry->choke;
    if (audio) audio->SetShaping(id, *entry);
    // The tests run left to right, so LoadAudio is reached only with a path and a player; one log
    // line covers all three failures.
    if (!path || !audio || !audio->LoadAudio(*path, id, entry->loop)) Log::Error("Sound not found " + id);
  } else {
    Log::Error("Pads not found " + id);
  }
  drumList[id] = pad;
  return pad;
}

void BoardPads::SetPadsToGroup_1() {
  if (groupActive == 1) return;
  ShowGroup(1);
}

void BoardPads::SetPadsToGroup_2() {
  if (groupActive == 2) return;
  ShowGroup(2);
}

// One animator on the parent of group 1 serves both groups: "Pads_1" true shows the first, false
// the second. The switch is also handed to the recorder as a touch named "PADS_1" or "PADS_2",
// which is why the setters skip a group that is already active.
void BoardPads::ShowGroup(int group) {
  groupActive = group;
  if (Node* group1 = mainObjectDrum_1.Get(); group1 && group1->Parent()) {
    if (auto* animator = group1->Parent()->Get<Animator>()) animator->SetBool("Pads_1", group == 1);
  }
  PaintGroupButton(btnPads_1.Get(), group == 1);
  PaintGroupButton(btnPads_2.Get(), group == 2);
  if (auto* recorder = links_.recordController.Get())
    recorder->AddDrumTouched(group == 1 ? "PADS_1" : "PADS_2", false, 1);
}

// drumList holds the pads of both groups, so those of the group not shown are stopped too.
void BoardPads::StopAllPads() {
  for (const auto& [id, pad] : drumList) pad->Stop();
}

// Reaches both groups as well, so changing group during an edit needs no second call.
void BoardPads::SetEditOnPads(bool edit) {
  for (const auto& [id, pad] : drumList) {
    if (auto* animator = pad->GetNode().Get<Animator>()) animator->SetBool("Edit", edit);
  }
}

DrumItem* BoardPads::FindPad(const std::string& idWithGroup) const {
  const auto found = drumList.find(idWithGroup);
  return found == drumList.end() ? nullptr : found->second;
}

}  // namespace dp
