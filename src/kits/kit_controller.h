#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/board_kit.h"
#include "board/json_data.h"
#include "kits/item_kit.h"
#include "kits/item_kit_url.h"
#include "kits/kit_def.h"
#include "kits/kit_map.h"
#include "kits/kit_user.h"
#include "services/engine/component.h"
#include "services/engine/node_template.h"
#include "services/engine/task.h"
#include "services/engine/weak_handle.h"
#include "services/result.h"
#include "services/web/web_request.h"
#include "services/zip/zip_archive.h"

namespace dp {

class KitDownload;
class KitImport;
class KitListWindow;
class TextInput;
class UserKits;

// The kit catalogue of the board screen: the user kits (the default kit, new
// kits, downloaded and imported ones) with the active kit, and the kits the
// content server offers. It loads both lists from the settings store when the
// screen starts, refreshes the server list once a screen, lays the rows out
// under the list containers of the screen and answers the board and the
// dialogs which kit is active and where its files lie.
//
// Links come with the screen; without row templates or containers the rows
// are bare nodes under the controller's own node. The board waits for isInit.
//
// Main thread only.
class KitController : public Component, public BoardKit {
 public:
  static constexpr const char* kDefaultKitId = ItemKit::kDefaultKitId;
  static constexpr const char* kDefaultKitPath = "KitDefault";

  // How often the server list is fetched. OncePerDay: not again on the same
  // local calendar day after a fetch that was stored, unless the stored list
  // is missing or unreadable; a mirror override (--mirror) always fetches.
  enum class DailyLimit { EveryStart, OncePerDay };
  static void SetDailyLimit(DailyLimit limit);
  static DailyLimit GetDailyLimit();
  // Today's local date as "yyyy-MM-dd"; tests replace the clock.
  static void SetToday(std::function<std::string()> today);
  static std::string Today();
  // Fetches of the server list per screen, retries included: a dead server
  // is then not asked again and again for as long as the screen lives.
  static constexpr int kMaxUpdateTries = 2 * 2;
  // The limits of the server list fetch (tests on loopback turn proxies off).
  static void SetWebOptions(WebOptions options);
  static const WebOptions& GetWebOptions();
  // Caps on a kit archive from the server or the device.
  static void SetKitArchiveLimits(UnpackLimits limits);
  static const UnpackLimits& GetKitArchiveLimits();

  // A server kit whose id or path could put its folder outside the data
  // folder or onto a folder the app owns is refused, with what is wrong.
  static Status CheckServerKit(const std::string& id, const std::string& path);
  // A user kit's folder name, refused when it could put the folder outside
  // the data folder or onto a folder the app owns.
  static Status CheckUserKitPath(const std::string& path);

  KitController();
  ~KitController() override;

  // --- links set up with the screen
  NodeTemplate itemKitSpawnUser;
  NodeTemplate itemKitSpawnList;
  WeakHandle<Node> contentKitUser;
  WeakHandle<Node> contentKitURL;
  WeakHandle<Node> contentKitInfo;
  WeakHandle<Node> scrollUserKit;
  WeakHandle<Node> scrollKitList;
  WeakHandle<Node> btnNewKit;
  // The name field of the new-kit popup (OnClickNewKit).
  WeakHandle<TextInput> inputKitName;
  std::shared_ptr<const Image> iconDef;
  // The board's GenerateDrum: it starts its own build task with the document.
  std::function<void(std::optional<JsonData>)> generateDrum;
  // The "Share" and "Download" buttons of the rows. Unset, they share the
  // kit (ShareKit) and unlock its download (ShowVideoRewardUnlockToDownloadKit).
  std::function<void(const std::string& id)> onShareKit;
  std::function<void(const std::string& id)> onDownloadKit;
  // A download or an import added a user kit: the kit dialog shows its user
  // tab with that kit (the lists have already switched, OnClickUsersKits).
  std::function<void(const std::string& id)> onShowUserKit;
  // The "Delete" button of a user row asks here first when it is set (the
  // kit dialog's confirmation), and deletes at once otherwise.
  std::function<void(const std::string& id)> onAskDeleteKit;

  // --- state
  std::string KitActiveID = kDefaultKitId;
  KitMap<ItemKit*> listKitUser;
  KitMap<ItemKitURL*> listKitURL;
  int CountUserKit = 0;
  std::vector<std::string> urlServerKit;
  std::string fileUpdateKits;
  int countUpdateTry = 0;
  int indexDownload = 0;
  int countDownloadKit = 0;
  bool isInit = false;

  void Start() override;
  void OnDestroy() override;

  // --- queries
  // The active kit's entry, or the default kit's when the active id is not
  // listed; nullptr only when even that is missing.
  ItemKit* GetKitInUse();
  ItemKit* GetKitFromID(const std::string& id);
  // The active kit's document when it has a pad group, else the default's.
  std::optional<JsonData> GetJsonDataDrumKitActive() override;
  // The sound file of a combined id in the active kit, when it exists.
  std::optional<std::string> GetClipDrumKitActive(const std::string& id) override;
  // The board's view of the kit in use (BoardKit).
  bool IsKitListReady() const override { return isInit; }
  std::optional<BoardKitInfo> KitInUseInfo() override {
    const ItemKit* kit = GetKitInUse();
    if (!kit) return std::nullopt;
    return BoardKitInfo{kit->nameKit, kit->autor, kit->urlYoutube, kit->urlFB};
  }
  std::shared_ptr<const Image> KitInUseSkin(int skinPad) override {
    const ItemKit* kit = GetKitInUse();
    return kit ? kit->GetTextureSkin(skinPad) : nullptr;
  }
  void ShowKitInUseIcon(ImageView& image, const std::shared_ptr<const Image>& iconDef) override {
    if (const ItemKit* kit = GetKitInUse()) kit->SetIconToRaw(image, iconDef);
  }

  // --- commands
  void OnClickUse(const std::string& id);
  void SaveListKitUser();
  void OnFinishEdit();
  void OnClickUsersKits();
  void OnClickListKits();
  ItemKit& CreateObjUserItem(const KitUser& kitUser);
  ItemKitURL& CreateObjURLItem(const KitDef& kitDef);
  void ChangePosItemKit();
  void ChangePosItemKitURL();
  void SetInteracDeleteKit();
  // The confirm button of the new-kit popup objInputKit; inputKitName holds the name.
  void OnClickNewKit(Node& objInputKit);
  Task GenerateNewKit(KitUser def);
  // The "Delete" button of a user row.
  void OnClickDeleteKit(const std::string& id);
  // New kits, deletes and the kits found on disk (UserKits).
  UserKits& Users();

  // The server list refresh, begun by Start.
  Task UpdateListKits();

  // --- server kits (KitDownload)
  // The "Download" button of a server row: a rewarded video, then the download.
  void ShowVideoRewardUnlockToDownloadKit(const std::string& id);
  // Downloads run one at a time, in the order asked; onDone runs after a
  // successful unpack.
  void DownloadKitFromURL(ItemKitURL* kit, std::function<void()> onDone);
  KitDownload& Download();

  // --- sharing and import (KitShare, KitImport)
  void ShareKit(const std::string& id);
  static std::string RemoveInvalidChars(const std::string& filename);
  // The kit dialog's import button.
  void LoadKitFromDevice();
  // Fills the imported kit's folder from the unpacked archive.
  Status CopyKitFromDevice(ItemKit& kit, std::optional<JsonData> dataKit);
  KitImport& Import();

 private:
  Node& UserContent();
  Node& UrlContent();
  void LoadStoredLists();
  int NextMirror();
  // The mirror bases in use, as the stored list records where it came from.
  std::string MirrorsInUse() const;
  std::string MirrorPrefixed(const std::string& address);
  bool ApplyServerList(const std::string& text);
  bool IsUsableServerKit(const KitDef& kit);

  // The containers made under the controller's node when the screen links none.
  WeakHandle<Node> ownUserContent_;
  WeakHandle<Node> ownUrlContent_;
  bool isReleased_ = false;
  bool hasStoredUrlList_ = false;
  // The server rows near the view of the server list, and their icons.
  std::shared_ptr<KitListWindow> serverWindow_;
  std::shared_ptr<KitIconCache> iconCache_ = std::make_shared<KitIconCache>();
  // Folder → id of the server kits listed, so a second kit cannot take a folder.
  std::map<std::string, std::string> serverKitFolders_;
  std::mt19937 random_{std::random_device{}()};
  std::unique_ptr<KitDownload> download_;
  std::unique_ptr<KitImport> import_;
  std::unique_ptr<UserKits> users_;
};

}  // namespace dp
