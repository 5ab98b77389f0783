/*
 * Fills the panel from the kit controller's current kit and opens that kit's links on a click. The
 * controller and the widgets are held by weak handles, so each one is fetched and tested at the
 * point of use.
 */
#include "board/kit_info_panel.h"

#include "services/device/device.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {

void KitInfoPanel::UpdateKitInfo() {
  BoardKit* kits = links_.kitController.Get();
  const std::optional<BoardKitInfo> kit = kits ? kits->KitInUseInfo() : std::nullopt;
  // Without a controller or a kit in use, the panel keeps what it last showed.
  if (!kit) return;
  if (TextLabel* label = lblKitName.Get()) label->text = kit->nameKit;
  if (TextLabel* label = lblAuthor.Get()) label->text = "Author: " + kit->autor;
  OnChangeIconKit();
  if (Button* button = btnFb.Get()) button->SetInteractable(!kit->urlFB.empty());
  if (Button* button = btnYoutube.Get()) button->SetInteractable(!kit->urlYoutube.empty());
}

void KitInfoPanel::OnChangeIconKit() {
  BoardKit* kits = links_.kitController.Get();
  ImageView* image = iconKit.Get();
  if (kits && image) kits->ShowKitInUseIcon(*image, iconKitDef);
}

void KitInfoPanel::OnClickYoutube() { OpenKitLink(true); }

void KitInfoPanel::OnClickFacebook() { OpenKitLink(false); }

void KitInfoPanel::OpenKitLink(bool youtube) {
  BoardKit* kits = links_.kitController.Get();
  const std::optional<BoardKitInfo> kit = kits ? kits->KitInUseInfo() : std::nullopt;
  if (!kit) return;
  // The reference points into the local kit, which lives until the function returns.
  const std::string& url = youtube ? kit->urlYoutube : kit->urlFB;
  // The click handlers can be called whatever state the buttons are in, so the empty link is
  // tested here too.
  if (url.empty()) return;
  // The device refuses anything but web and store addresses, since kit links
  // come from the content server.
  if (auto opened = Device::Instance().OpenUrl(url); !opened) Log::Warning(opened.error().message);
}

}  // namespace dp
