/*
 * Drives one row of the server kit list. Setters store a kit's fields and copy them into the parts
 * that the node's ListRow links, and ShowState turns the isLoading and isUsed flags into the
 * visible marks. SetThumnail is the meeting point for the icon: Init, SetInView, OnEnable and
 * SetIconAddress call it, and it takes the image from the kit folder, the shared cache or
 * FetchIcon. The flag imageisLoaded records that a real icon is on display, which ends further
 * lookups until the row gives that icon up. The path has to be set before Init, since a row
 * without one looks for nothing.
 */
#include "kits/item_kit_url.h"

#include "kits/app_utils.h"
#include "kits/kit_controller.h"
#include "platform/list_row.h"
#include "services/device/device.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"
#include "services/web/web_get.h"

namespace dp {
namespace {

void SetShown(Node* node, bool shown) {
  if (node) node->SetActive(shown);
}

void DisableButton(const WeakHandle<Button>& button) {
  if (Button* found = button.Get()) found->SetInteractable(false);
}

void OpenAddress(const std::string& url) {
  if (url.empty()) return;
  if (auto opened = Device::Instance().OpenUrl(url); !opened) Log::Error(opened.error().message);
}

}  // namespace

const ListRow* ItemKitURL::Parts() const { return GetNode().Get<ListRow>(); }

void ItemKitURL::Id(const std::string& value) {
  id = value;
  GetNode().SetName(value);
}

void ItemKitURL::NameKit(const std::string& value) {
  nameKit = value;
  if (const ListRow* parts = Parts(); parts && parts->title) parts->title->text = value;
}

void ItemKitURL::Author(const std::string& value) {
  autor = value;
  if (const ListRow* parts = Parts(); parts && parts->subtitle) parts->subtitle->text = "Author: " + value;
}

void ItemKitURL::SetInUse(bool value) {
  isUsed = value;
  ShowState();
}

void ItemKitURL::SetUrlYoutube(const std::string& value) {
  if (value.empty()) {
    if (const ListRow* parts = Parts()) DisableButton(parts->btnYoutube);
    return;
  }
  urlYoutube = value;
}

void ItemKitURL::SetUrlFacebook(const std::string& value) {
  if (value.empty()) {
    if (const ListRow* parts = Parts()) DisableButton(parts->btnFacebook);
    return;
  }
  facebook = value;
}

void ItemKitURL::SetLoading(bool loading) {
  isLoading = loading;
  ShowState();
}

// Loading outranks used: a row with both flags set shows only the loading mark. With neither set
// only the download button remains, so the three parts exclude each other.
void ItemKitURL::ShowState() {
  const ListRow* parts = Parts();
  if (!parts) return;
  SetShown(parts->loading.Get(), isLoading);
  Button* download = parts->btnDownload.Get();
  SetShown(download ? &download->GetNode() : nullptr, !isLoading && !isUsed);
  SetShown(parts->used.Get(), !isLoading && isUsed);
}

ItemKitURL::State ItemKitURL::GetState() const {
  if (isLoading) return State::Loading;
  return isUsed ? State::Used : State::Download;
}

std::optional<float> ItemKitURL::Progress() const {
  // Without an announced length there is nothing to divide by, so no fraction is given. With
  // 3,000,000 of 4,000,000 bytes received the result is 0.75; more bytes than announced are held
  // at 1.
  if (!isLoading || download_.IsDone()) return std::nullopt;
  std::uint64_t expected = download_.BytesExpected();
  if (expected == 0) return std::nullopt;
  double part = static_cast<double>(download_.BytesReceived()) / static_cast<double>(expected);
  return static_cast<float>(part > 1 ? 1 : part);
}

void ItemKitURL::OnClickYoutube() { OpenAddress(urlYoutube); }
void ItemKitURL::OnClickFB() { OpenAddress(facebook); }

std::string ItemKitURL::getFullPath() const { return AppUtils::PersistentDataPath() + "/" + path_ + "/"; }

void ItemKitURL::Init() {
  SetThumnail();
  GetNode().SetActive(true);
}

void ItemKitURL::SetInView(bool inView) {
  // A repeated call with the same value must not restart a running fetch or drop the icon.
  if (isInView == inView) return;
  isInView = inView;
  if (inView) {
    SetThumnail();
    return;
  }
  // A fetch left running would put its image on a row that is out of view.
  iconFetch_.Stop();
  if (imageisLoaded) {
    ShowIcon(iconDef);
    imageisLoaded = false;
  }
}

void ItemKitURL::OnEnable() {
  if (!imageisLoaded) SetThumnail();
}

void ItemKitURL::ShowIcon(std::shared_ptr<const Image> image) {
  const ListRow* parts = Parts();
  if (ImageView* view = parts ? parts->icon.Get() : nullptr) view->image = std::move(image);
}

void ItemKitURL::SetThumnail() {
  // A row being built has no path yet; Init looks again.
  if (path_.empty()) return;
  // No address and no file leaves nothing to look for, so the default icon is set even on a row
  // out of view.
  if (urlImage.empty() && !Files::IsFile(getFullPath() + "icon.png")) {
    ShowIcon(iconDef);
    return;
  }
  if (!isInView || imageisLoaded) return;
  std::string iconPath = getFullPath() + "icon.png";
  if (Files::IsFile(iconPath)) {
    auto image = LoadImageFile(iconPath);
    // An unreadable file ends the search without a fetch; imageisLoaded stays false, so the next
    // call reads the file again.
    if (!image) {
      Log::Error(image.error().message);
      return;
    }
    ShowIcon(std::make_shared<const Image>(std::move(*image)));
    imageisLoaded = true;
    return;
  }
  if (iconCache) {
    if (auto cached = iconCache->Find(urlImage)) {
      ShowIcon(std::move(cached));
      imageisLoaded = true;
      return;
    }
  }
  // An inactive row starts no fetch; OnEnable calls here again once it is shown.
  if (GetNode().IsActiveInHierarchy() && IsLive()) {
    // The earlier fetch is stopped first, so one row has one fetch at a time.
    iconFetch_.Stop();
    iconFetch_ = StartTask(FetchIcon());
  }
}

void ItemKitURL::SetIconAddress(const std::string& address) {
  if (address == urlImage) return;
  urlImage = address;
  // FetchIcon reads urlImage again after its wait, to name the cache entry. Stopping it here keeps
  // the old address's image from being stored under the new one.
  iconFetch_.Stop();
  if (imageisLoaded) {
    ShowIcon(iconDef);
    imageisLoaded = false;
  }
  SetThumnail();
}

Task ItemKitURL::FetchIcon() {
  Result<WebResponse> response = co_await WebGet(urlImage, KitController::GetWebOptions());
  // A failed request leaves the default look; the next showing tries again.
  if (!response) {
    Log::Warning("Kit icon " + id + ": " + response.error().message);
    co_return;
  }
  auto image = DecodeImage(response->bytes);
  if (!image) {
    Log::Error("Kit icon " + id + " from " + urlImage + ": " + image.error().message);
    co_return;
  }
  // The cache and the row share this one image, so other rows with the same address can show it
  // without a fetch.
  auto icon = std::make_shared<const Image>(std::move(*image));
  if (iconCache) iconCache->Put(urlImage, icon);
  ShowIcon(std::move(icon));
  imageisLoaded = true;
}

KitUser ItemKitURL::ToKitUser() const { return {id, nameKit, autor, path_, urlYoutube, facebook}; }

}  // namespace dp
