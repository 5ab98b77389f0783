#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editing/item_sound_pack.h"
#include "services/engine/component.h"
#include "services/engine/node_template.h"
#include "services/engine/task.h"
#include "services/engine/weak_handle.h"
#include "services/image/color.h"
#include "services/web/web_request.h"

namespace dp {

class BoardEditMode;
class KitController;
class LogicDrumAudio;
class ListRow;
class Node;
class PadSoundReplacer;
class Toggle;

// The sound picker: replaces the edited pad's sound with a WAV file from a
// sound pack or from the folder of any user kit. Two tabs: the 28 packs (the
// downloadable ones locked until a rewarded video was watched, then fetched
// from a content-server mirror and unpacked into their folder) and the user
// kits. Each listed sound plays for a preview or is used; using one runs the
// pad sound replacement and closes the picker.
//
// While a download or a listing runs (isBusy) nothing can be selected or used
// and the picker does not close. Main thread only.
class ChangeSoundDialogController : public Component {
 public:
  // Where the server keeps the pack archives under a mirror root.
  static constexpr const char* kSoundPackFolder = "midis/sound_pack/";
  // The limits of a pack download (tests on loopback turn proxies off).
  static void SetWebOptions(WebOptions options);

  // --- links set up with the screen
  WeakHandle<BoardEditMode> boardEditMode;
  WeakHandle<KitController> kitController;
  WeakHandle<LogicDrumAudio> logicDrumAudio;
  WeakHandle<PadSoundReplacer> padSoundReplacer;
  WeakHandle<Node> content;      // the sound list
  WeakHandle<Node> contentPack;  // the pack list
  WeakHandle<Node> contentKit;   // the kit list
  // A sound row; its ListRow links the title and the use and play buttons.
  NodeTemplate objItemmp3;
  // A pack row; its ListRow links the title, the icon and the lock and
  // loading marks.
  NodeTemplate objSoundPack;
  // A kit row; its ListRow links the title.
  NodeTemplate objSoundKit;
  WeakHandle<Toggle> togglePack;
  WeakHandle<Toggle> toggleKit;
  WeakHandle<Node> scrollViewPack;
  WeakHandle<Node> scrollViewKit;
  Color colorNormal{1, 1, 1, 1};
  Color colorSelected{1, 0.8f, 0.2f, 1};
  // The mirrors' sound-pack folders; filled from the content mirrors when
  // left empty.
  std::vector<std::string> serverUrl;
  // Picks a mirror: a number from 0 to count - 1; evenly random unless a test
  // sets its own.
  std::function<int(int count)> random;

  // --- state
  std::vector<ItemSoundPack> itemSoundPacks;  // table order
  std::map<std::string, std::string> listPathClip;
  bool isBusy = false;
  bool isSoundPackTab = false;
  bool isShow = false;

  ChangeSoundDialogController();

  void Open();
  void Close();
  void OnCloseComplete();
  void OnClickTabSoundPack();
  void OnClickTabSoundKit();
  void OnClickItemPack(const std::string& id);
  void OnClickItemKit(const std::string& id);
  void ChangeSound(const std::string& path);
  // A sound item's buttons.
  void OnClickUse(const std::string& name);
  void OnClickPlay(const std::string& name);

  Task DownloadSoundPackZip(std::string id, std::function<void(bool)> onDone);
  Task LoadFolderGroup(std::string path);

  ItemSoundPack* FindPack(const std::string& id);

 private:
  void BuildPackList();
  void BuildKitList();
  void SwitchTabs();
  void SelectItem(Node* list, const std::string& name);
  void StartDownload(const std::string& id);
  void ShowChild(const std::string& packId, WeakHandle<Node> ListRow::*part, bool show);
  bool UnpackPack(const std::string& archive, const ItemSoundPack& pack);

  bool isBuilt_ = false;
};

}  // namespace dp
