/*
 * Keeps one user kit's data, mirrors it in a list row and gives access to the files in the kit's
 * folder. The setters store a value and then update whichever row parts exist, so the kit also
 * works with parts missing. File access goes through getFullPath, so Path must be set before Init
 * or any load, save or delete. Saving and deleting also keep KitHistory in step with the folder.
 */
#include "kits/item_kit.h"

#include "board/skin_pad.h"
#include "kits/app_utils.h"
#include "kits/kit_history.h"
#include "kits/kit_share.h"
#include "kits/util_file.h"
#include "platform/list_row.h"
#include "platform/packaged_content.h"
#include "services/device/device.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/json/json.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

void OpenAddress(const std::string& url) {
  if (url.empty()) return;
  if (auto opened = Device::Instance().OpenUrl(url); !opened) Log::Error(opened.error().message);
}

// Returns nullptr both for a missing file and for one that does not decode, but only the second is
// logged, as a kit may simply have no icon.
std::shared_ptr<const Image> LoadIcon(const std::string& path) {
  if (!Files::IsFile(path)) return nullptr;
  auto image = LoadImageFile(path);
  if (!image) {
    Log::Error(image.error().message);
    return nullptr;
  }
  return std::make_shared<const Image>(std::move(*image));
}

}  // namespace

// Looked up on each call and null when the node has no ListRow, so callers test it before use.
const ListRow* ItemKit::Parts() const { return GetNode().Get<ListRow>(); }

void ItemKit::Id(const std::string& value) {
  id = value;
  GetNode().SetName(value);
}

void ItemKit::NameKit(const std::string& value) {
  nameKit = value;
  if (const ListRow* parts = Parts(); parts && parts->title) parts->title->text = value;
}

void ItemKit::Author(const std::string& value) {
  autor = value;
  if (const ListRow* parts = Parts(); parts && parts->subtitle) parts->subtitle->text = "Author: " + value;
}

void ItemKit::Youtube(const std::string& value) {
  urlYoutube = value;
  ShowButton(&ListRow::btnYoutube, !value.empty());
}

void ItemKit::Facebook(const std::string& value) {
  urlFB = value;
  ShowButton(&ListRow::btnFacebook, !value.empty());
}

// part selects which of the row's buttons to change, so one function serves them all. A missing
// row or button is passed over.
void ItemKit::ShowButton(WeakHandle<Button> ListRow::*part, bool shown) {
  const ListRow* parts = Parts();
  if (Button* button = parts ? (parts->*part).Get() : nullptr) button->GetNode().SetActive(shown);
}

void ItemKit::SetButtonInteractable(WeakHandle<Button> ListRow::*part, bool interactable) {
  const ListRow* parts = Parts();
  if (Button* button = parts ? (parts->*part).Get() : nullptr) button->SetInteractable(interactable);
}

void ItemKit::Path(const std::string& value) { path_ = value; }

void ItemKit::SetInUse(bool value) {
  isInUse = value;
  SetButtonInteractable(&ListRow::btnUse, !value);
  // Compares id, so Id must be set before this call for the default kit's delete button to stay
  // disabled.
  SetButtonInteractable(&ListRow::btnDelete, !value && id != kDefaultKitId);
}

void ItemKit::OnClickYoutube() { OpenAddress(urlYoutube); }
void ItemKit::OnClickFB() { OpenAddress(urlFB); }

std::string ItemKit::getFullPath() const { return AppUtils::PersistentDataPath() + "/" + path_ + "/"; }

// Uses the path and name already stored, so their setters come first.
void ItemKit::Init() {
  UtilFile::CreateDir(getFullPath());
  if (const ListRow* parts = Parts(); parts && parts->title) parts->title->text = nameKit;
  GetNode().SetActive(true);
  SetThumnail();
}

void ItemKit::SetThumnail() {
  const ListRow* parts = Parts();
  ImageView* view = parts ? parts->icon.Get() : nullptr;
  if (!view) return;
  // Without a readable icon the view keeps the image it had.
  if (auto icon = LoadIcon(getFullPath() + "icon.png")) view->image = std::move(icon);
}

std::optional<JsonData> ItemKit::GetDataKitJson() const {
  std::string path = getFullPath() + "kit.txt";
  if (!Files::IsFile(path)) {
    Log::Error("Json Data null " + path);
    return std::nullopt;
  }
  // The read is bounded by kSmallDocumentBytes; a failed read is logged and gives no document.
  auto text = Files::ReadText(path, JsonLimits::kSmallDocumentBytes);
  if (!text) {
    Log::Error(text.error().message);
    return std::nullopt;
  }
  auto data = JsonData::Parse(*text);
  if (!data) {
    Log::Error(path + ": " + data.error().message);
    return std::nullopt;
  }
  return std::move(*data);
}

Status ItemKit::SaveKitJson(const std::optional<JsonData>& json, const std::string& what) const {
  if (!json) return {};
  const std::string path = getFullPath() + "kit.txt";
  const std::string text = json->ToJson();
  // A document that says what the file already says (only written another
  // way, as a packaged kit is) is no change the user made.
  auto old = Files::ReadText(path, JsonLimits::kSmallDocumentBytes);
  // An old file that is missing, unreadable or not parseable counts as different, so the write
  // becomes a history step.
  auto oldDocument = old ? JsonData::Parse(*old) : Result<JsonData>(Fail("no document"));
  // Both sides are compared as ToJson writes them, so spacing or layout in the old file makes no
  // difference.
  const bool isSame = oldDocument && oldDocument->ToJson() == text;
  // Begin has to run before the write, while the file still holds its old content. The file is
  // written even when nothing changed, but then with an empty Change.
  KitHistory::Change change = isSame ? KitHistory::Change{} : KitHistory::Current().Begin(getFullPath(), {path}, what);
  Status written = Files::WriteText(path, text);
  if (!written) {
    Log::Error(written.error().message);
    return written;
  }
  // Reached only after a successful write, so a failed save records no step.
  KitHistory::Current().Record(std::move(change));
  return written;
}

std::string ItemKit::GetAudioClipPath(const std::string& idPadWithGroup) const {
  return getFullPath() + idPadWithGroup + ".wav";
}

std::shared_ptr<const Image> ItemKit::GetTextureSkin(int skinPad) const {
  // The range is checked before the cast, so SkinPadName gets only valid values.
  if (skinPad < 0 || skinPad >= kSkinPadCount) return nullptr;
  std::string path = getFullPath() + std::string(SkinPadName(static_cast<SkinPad>(skinPad))) + ".png";
  if (!Files::IsFile(path)) return nullptr;
  auto image = LoadImageFile(path);
  if (!image) return nullptr;
  return std::make_shared<const Image>(std::move(*image));
}

void ItemKit::SetIconToRaw(ImageView& img, const std::shared_ptr<const Image>& iconDef) const {
  if (auto icon = LoadIcon(getFullPath() + "icon.png")) {
    img.image = std::move(icon);
    return;
  }
  img.image = iconDef;
  // With neither an own icon nor a default image, the view is pointed at the packaged icon by
  // resource name.
  if (!iconDef) img.resource = std::string(packaged::kDefaultKitIcon);
}

// The values are matched by position, so their order must follow the fields of KitUser.
KitUser ItemKit::ToKitUser() const { return {id, nameKit, autor, path_, urlYoutube, urlFB}; }

// Drops the invalid characters without a replacement, so different names can end up equal and a
// name made only of such characters becomes empty.
std::string ItemKit::RemoveInvalidChars(const std::string& filename) {
  const std::string& invalid = Files::InvalidFileNameChars();
  std::string cleaned;
  for (char c : filename) {
    if (invalid.find(c) == std::string::npos) cleaned += c;
  }
  return cleaned;
}

void ItemKit::ShareKit() const { KitShare::ShareKitFile(*this); }

void ItemKit::OnClickDelete(bool destroyObject) {
  UtilFile::DeleteAllFilesInDirectory(getFullPath());
  // A kit made later in the same folder starts with no history of this one.
  KitHistory::Current().Forget(getFullPath());
  // Destroying the node comes last, because the steps above still need this component's path.
  if (destroyObject) GetNode().Destroy();
}

}  // namespace dp
