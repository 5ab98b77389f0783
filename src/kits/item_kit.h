#pragma once

#include <memory>
#include <optional>
#include <string>

#include "board/json_data.h"
#include "kits/kit_user.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"
#include "services/image/image.h"
#include "services/result.h"

namespace dp {

class Button;
class ImageView;
class ListRow;

// A user kit: one row of the user list and the access point to the kit's
// folder, through which the board, the dialogs and the recorder read and write
// its document, sounds, skins and icon. Sits on the row's node; the row's
// ListRow links the parts it shows: the title (the name), the subtitle (the
// author), the icon, and the use, delete, video and social page buttons.
// Main thread only.
class ItemKit : public Component {
 public:
  static constexpr const char* kDefaultKitId = "DefaultKit";

  std::string id;
  std::string nameKit;
  std::string autor;
  std::string urlYoutube;
  std::string urlFB;
  bool isInUse = false;

  // Each setter stores the value and updates the row.
  void Id(const std::string& value);  // also names the row's node
  void NameKit(const std::string& value);
  void Author(const std::string& value);
  void Youtube(const std::string& value);
  void Facebook(const std::string& value);
  void Path(const std::string& value);
  const std::string& Path() const { return path_; }
  // "Use" is enabled when not in use; "Delete" also needs a kit other than
  // the default one.
  void SetInUse(bool value);

  void OnClickYoutube();
  void OnClickFB();

  // data folder + "/" + Path + "/"
  std::string getFullPath() const;
  // Creates the folder when missing, shows the name and the row, SetThumnail.
  void Init();
  void SetThumnail();
  // The kit document, or nothing (with an error in the log).
  std::optional<JsonData> GetDataKitJson() const;
  // Writes json as the kit's "kit.txt" whole (nothing for no document); a
  // failure is logged and returned. A write that changes the document is a
  // step of the kit's history (KitHistory), told as what.
  Status SaveKitJson(const std::optional<JsonData>& json, const std::string& what = "kit") const;
  // getFullPath + combined id + ".wav"; the file need not exist.
  std::string GetAudioClipPath(const std::string& idPadWithGroup) const;
  // The kit's own skin image of index 0..7, or nullptr (missing, unreadable
  // or out of range): the caller then shows the built-in skin.
  std::shared_ptr<const Image> GetTextureSkin(int skinPad) const;
  // Shows "icon.png" in img, or iconDef when it is missing or does not
  // decode (the packaged default kit icon when iconDef is nullptr).
  void SetIconToRaw(ImageView& img, const std::shared_ptr<const Image>& iconDef) const;
  KitUser ToKitUser() const;
  static std::string RemoveInvalidChars(const std::string& filename);
  // Deletes the kit folder (only when files lie at its top level); with
  // destroyObject the row goes too.
  void OnClickDelete(bool destroyObject);
  // Shares the kit's single file id + ".kit" (KitShare::ShareKitFile).
  void ShareKit() const;

 private:
  const ListRow* Parts() const;
  void ShowButton(WeakHandle<Button> ListRow::*part, bool shown);
  void SetButtonInteractable(WeakHandle<Button> ListRow::*part, bool interactable);
  std::string path_;
};

}  // namespace dp
