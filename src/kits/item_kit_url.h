#pragma once

#include <memory>
#include <string>

#include "kits/kit_user.h"
#include "services/engine/component.h"
#include "services/image/image.h"

namespace dp {

// A server kit: one row of the server list, named by the kit id, with the
// children "Title", "Author", "Download", "Used", "Loading", "Youtube" and
// "FB"; child 0 shows the icon. Main thread only.
class ItemKitURL : public Component {
 public:
  std::string id;
  std::string nameKit;
  std::string autor;
  std::string urlYoutube;
  std::string facebook;
  std::string urlImage;  // absolute address of the icon
  std::string url;       // absolute address of the kit archive
  std::shared_ptr<const Image> iconDef;
  bool imageisLoaded = false;
  bool isUsed = false;
  bool isLoading = false;

  void Id(const std::string& value);
  void NameKit(const std::string& value);
  void Author(const std::string& value);
  void Path(const std::string& value) { path_ = value; }
  const std::string& Path() const { return path_; }
  // "Download" while not in the user list, "Used" once it is.
  void SetInUse(bool value);
  // An empty address disables the button and leaves the field as it was.
  void SetUrlYoutube(const std::string& value);
  void SetUrlFacebook(const std::string& value);
  void SetLoading(bool loading);
  void OnClickYoutube();
  void OnClickFB();

  // data folder + "/" + Path + "/", created when missing: every listed
  // server kit has a folder.
  std::string getFullPath() const;
  // getFullPath, SetThumnail, show the row.
  void Init();
  // The icon from the kit folder, or the default icon when there is no icon
  // address. Fetching the icon is left to the download piece.
  void SetThumnail();
  KitUser ToKitUser() const;

 private:
  void ShowState();
  std::string path_;
};

}  // namespace dp
