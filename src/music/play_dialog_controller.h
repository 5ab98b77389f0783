#pragma once

// The play dialog of the board screen: three tabs (Song, Recorded, Midi), one
// shown at a time, and a promotion button showing the promotion record the
// ads bridge delivers. The dialog controller opens and closes it; while the
// Midi tab downloads or lists a pack the dialog neither switches tabs nor
// closes ("Please wait").
//
// The controller sits on the dialog's root node, which holds an Animator
// with the triggers "Open" and "Close"; the screen hands it the three tab
// buttons, each tinted by its image.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/custom_banner.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class Node;
class TabMidiController;
class TabRecordController;
class TabSongsController;

enum class OpenTab : std::int32_t { Song = 0, Recorded = 1, Midi = 2 };

class PlayDialogController : public Component {
 public:
  // --- links set up with the screen
  WeakHandle<TabSongsController> tabSongsController;
  WeakHandle<Node> btnOpenSongLocal;
  WeakHandle<Node> btnTabSongs;
  WeakHandle<Node> btnTabRecorded;
  WeakHandle<Node> btnTabMidi;
  WeakHandle<TabRecordController> tabRecordController;
  WeakHandle<TabMidiController> tabMidiController;
  // A clickable image whose first child is a text.
  WeakHandle<Node> objPromo;
  // The store's app-details page, followed by a package id.
  std::string storeDetailsPrefix;

  // --- state
  OpenTab openTab = OpenTab::Song;
  std::optional<CustomBanner> customBanner;
  bool isShow = false;

  PlayDialogController();

  void Open();
  void Close();
  void ShowTab(const std::string& tab);
  void ShowCrossPromo();
  void OnCloseComplete();
  void OnClickPromo();

 private:
  bool IsMidiBusy() const;
  void Trigger(const char* name);
  void ShowTabNode(Node* tab, bool shown);
  static void TintTabButton(const WeakHandle<Node>& tabButton, bool selected);

  bool isPromoBound_ = false;
};

}  // namespace dp
