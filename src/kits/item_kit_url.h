#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kits/kit_icon_cache.h"
#include "kits/kit_user.h"
#include "services/engine/component.h"
#include "services/engine/task.h"
#include "services/engine/task_handle.h"
#include "services/image/image.h"
#include "services/web/web_request.h"

namespace dp {

class ListRow;

// A server kit: one row of the server list, named by the kit id. The row's
// ListRow links the parts it shows: the title (the name), the subtitle (the
// author), the icon, the download button, the used and loading marks and the
// video and social page buttons.
//
// The row's state is one of three: "Download" (not in the user list, idle),
// "Loading" (its download is queued or running) and "Used" (in the user
// list). GetState and Progress are what a row's look follows; the download
// button and the used and loading marks are shown to match.
//
// The icon is looked for only while the row is in view (SetInView: on
// screen or near it in the server list) and shown (it and its parents
// active): the kit folder's "icon.png" once the kit is downloaded, else the
// screen's icon cache, else a fetch from the server, kept in the cache. The
// kit folder is made only by the download. A row out of view holds no image.
// Main thread only.
class ItemKitURL : public Component {
 public:
  enum class State { Download, Loading, Used };

  std::string id;
  std::string nameKit;
  std::string autor;
  std::string urlYoutube;
  std::string facebook;
  std::string urlImage;  // absolute address of the icon
  std::string url;       // absolute address of the kit archive
  // The two addresses as the server list gives them, before a mirror is put
  // in front: a refreshed list that names the same ones changes nothing.
  std::string listedUrl;
  std::string listedUrlImage;
  std::shared_ptr<const Image> iconDef;
  bool imageisLoaded = false;
  bool isUsed = false;
  bool isLoading = false;
  bool isInView = false;
  // The icons fetched on this screen, shared by its rows; none without it.
  std::shared_ptr<KitIconCache> iconCache;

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
  // While loading, "Loading" is shown and both "Download" and "Used" hidden.
  void SetLoading(bool loading);
  void OnClickYoutube();
  void OnClickFB();

  State GetState() const;
  // 0..1 while the kit's archive arrives from a server that announced its
  // length; nothing otherwise (the row then shows that it is busy only).
  std::optional<float> Progress() const;
  // The transfer of this row's archive, for Progress.
  void SetDownloadRequest(WebRequest request) { download_ = std::move(request); }

  // data folder + "/" + Path + "/". Not created here: a listed kit has no
  // folder until its archive is unpacked into it.
  std::string getFullPath() const;
  // SetThumnail, show the row.
  void Init();
  // The default icon when there is no icon address. Else, in view: the icon
  // from the kit folder, from the cache, or when the row is shown and has
  // no icon yet, a fetch.
  void SetThumnail();
  // A refreshed list moved the icon: the old one goes and the new one is
  // looked for as SetThumnail does.
  void SetIconAddress(const std::string& address);
  // In view the row looks for its icon; out of view it gives it up and
  // stops its fetch.
  void SetInView(bool inView);
  KitUser ToKitUser() const;

  // The row became shown (the server list opened): the icon is looked for again.
  void OnEnable() override;

 private:
  const ListRow* Parts() const;
  void ShowState();
  void ShowIcon(std::shared_ptr<const Image> image);
  Task FetchIcon();

  std::string path_;
  TaskHandle iconFetch_;
  WebRequest download_;
};

}  // namespace dp
