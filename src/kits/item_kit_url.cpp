#include "kits/item_kit_url.h"

#include "kits/app_utils.h"
#include "kits/util_file.h"
#include "services/device/device.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

void SetActiveChild(Node& row, const char* name, bool active) {
  if (Node* child = row.FindChild(name)) child->SetActive(active);
}

void DisableButton(Node& row, const char* name) {
  if (Node* child = row.FindChild(name)) {
    if (auto* button = child->Get<Button>()) button->SetInteractable(false);
  }
}

void SetText(Node& row, const char* name, const std::string& text) {
  if (Node* child = row.FindChild(name)) {
    if (auto* label = child->GetInChildren<TextLabel>()) label->text = text;
  }
}

void OpenAddress(const std::string& url) {
  if (url.empty()) return;
  if (auto opened = Device::Instance().OpenUrl(url); !opened) Log::Error(opened.error().message);
}

}  // namespace

void ItemKitURL::Id(const std::string& value) {
  id = value;
  GetNode().SetName(value);
}

void ItemKitURL::NameKit(const std::string& value) {
  nameKit = value;
  SetText(GetNode(), "Title", value);
}

void ItemKitURL::Author(const std::string& value) {
  autor = value;
  SetText(GetNode(), "Author", "Author: " + value);
}

void ItemKitURL::SetInUse(bool value) {
  isUsed = value;
  ShowState();
}

void ItemKitURL::SetUrlYoutube(const std::string& value) {
  if (value.empty()) {
    DisableButton(GetNode(), "Youtube");
    return;
  }
  urlYoutube = value;
}

void ItemKitURL::SetUrlFacebook(const std::string& value) {
  if (value.empty()) {
    DisableButton(GetNode(), "FB");
    return;
  }
  facebook = value;
}

void ItemKitURL::SetLoading(bool loading) {
  isLoading = loading;
  ShowState();
}

void ItemKitURL::ShowState() {
  SetActiveChild(GetNode(), "Loading", isLoading);
  SetActiveChild(GetNode(), "Download", !isLoading && !isUsed);
  SetActiveChild(GetNode(), "Used", !isLoading && isUsed);
}

void ItemKitURL::OnClickYoutube() { OpenAddress(urlYoutube); }
void ItemKitURL::OnClickFB() { OpenAddress(facebook); }

std::string ItemKitURL::getFullPath() const {
  std::string path = AppUtils::PersistentDataPath() + "/" + path_ + "/";
  UtilFile::CreateDir(path);
  return path;
}

void ItemKitURL::Init() {
  getFullPath();
  SetThumnail();
  GetNode().SetActive(true);
}

void ItemKitURL::SetThumnail() {
  if (GetNode().ChildCount() == 0) return;
  auto* view = GetNode().Child(0).GetInChildren<ImageView>();
  if (!view) return;
  std::string iconPath = AppUtils::PersistentDataPath() + "/" + path_ + "/icon.png";
  if (Files::IsFile(iconPath)) {
    auto image = LoadImageFile(iconPath);
    if (!image) {
      Log::Error(image.error().message);
      return;
    }
    view->image = std::make_shared<const Image>(std::move(*image));
    imageisLoaded = true;
    return;
  }
  if (urlImage.empty()) view->image = iconDef;
}

KitUser ItemKitURL::ToKitUser() const { return {id, nameKit, autor, path_, urlYoutube, facebook}; }

}  // namespace dp
