/*
 * Simulates the ads on screen in preview mode. Each static operation goes through Ensure, which
 * makes the simulator on first use, then builds a placeholder tree from a template name and hangs
 * it under the simulator's node. Banners stay until replaced, while interstitials and rewarded
 * videos are taken down by timed tasks. Weak handles track the placeholders, so a node destroyed
 * elsewhere simply reads as absent. Template names are chosen from the screen's orientation at the
 * moment of the request and are not revised when the screen turns.
 */
#include "platform/ads_sampler_controller.h"

#include <map>
#include <utility>

#include "platform/banner_sizer.h"
#include "platform/packaged_content.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/task_waits.h"
#include "services/log/log.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

const std::string kFolder{packaged::kDummyAdsFolder};
// Must stay below kFolder: constants of one source file are initialised in the order they are
// defined, and this one is built from it.
const std::string kSamplerTemplate = kFolder + "AdsSamplerController";

WeakHandle<AdsSamplerController>& Instance() {
  static WeakHandle<AdsSamplerController> instance;
  return instance;
}

enum class Orientation { Landscape, Portrait };

// The device's top to the left when wider than high; the app runs landscape,
// so an unknown screen counts as landscape.
Orientation CurrentOrientation() {
  const Device& device = Device::Instance();
  // The comparison is strict, so a square screen or one reported as 0 x 0 is landscape, while 1080
  // wide by 1920 high is portrait.
  return device.ScreenHeight() > device.ScreenWidth() ? Orientation::Portrait : Orientation::Landscape;
}

void Stretch(Node& node) {
  auto& rect = RectTransform::Of(node);
  rect.size = {kCanvasWidth, kCanvasHeight};
}

// A picture child holding the packaged image of the template.
Node& AddPicture(Node& parent, const std::string& templateName, Vec2 size, Vec2 anchor) {
  Node& picture = parent.AddChild("Picture");
  auto& rect = RectTransform::Of(picture);
  rect.size = size;
  rect.anchor = anchor;
  // With the pivot equal to the anchor, the picture's own edge meets the same edge of its parent:
  // {0.5, 1} sets it flush with the top and {0.5, 0} flush with the bottom, with no offset to work
  // out.
  rect.pivot = anchor;
  auto& view = picture.Add<ImageView>();
  view.resource = packaged::DummyAdPath(templateName);
  view.preserveAspect = true;
  return picture;
}

struct BannerShape {
  TypeBanner size;
  BannerPosition position;
};

// Keyed by the template name without its folder. Landscape and portrait names can share a shape,
// as BANNER_LANDSCAPE_BW_KR and BANNER_BAWAH_KIRI do; they stay separate entries because the name
// also selects the picture. A name returned by BannerTemplateName needs an entry here, or Place
// finds no template.
const std::map<std::string, BannerShape>& BannerShapes() {
  static const std::map<std::string, BannerShape> shapes = {
      {"SMART_BANNER", {TypeBanner::SMART_BANNER, BannerPosition::ATAS_FULL}},
      {"SMART_BANNER_ATAS", {TypeBanner::SMART_BANNER, BannerPosition::ATAS_FULL}},
      {"SMART_BANNER_BAWAH", {TypeBanner::SMART_BANNER, BannerPosition::BAWAH_FULL}},
      {"MEDIUM_RECTANGLE", {TypeBanner::MEDIUM_BANNER, BannerPosition::ATAS_FULL}},
      {"BANNER_LANDSCAPE_ATAS_KR", {TypeBanner::BANNER, BannerPosition::ATAS_KIRI}},
      {"BANNER_LANDSCAPE_ATAS_TENGAH", {TypeBanner::BANNER, BannerPosition::ATAS_TENGAH}},
      {"BANNER_LANDSCAPE_ATAS_KANAN", {TypeBanner::BANNER, BannerPosition::ATAS_KANAN}},
      {"BANNER_LANDSCAPE_BW_KR", {TypeBanner::BANNER, BannerPosition::BAWAH_KIRI}},
      {"BANNER_LANDSCAPE_BW_TENGAH", {TypeBanner::BANNER, BannerPosition::BAWAH_TENGAH}},
      {"BANNER_LANDSCAPE_BW_KN", {TypeBanner::BANNER, BannerPosition::BAWAH_KANAN}},
      {"BANNER_ATAS_KIRI", {TypeBanner::BANNER, BannerPosition::ATAS_KIRI}},
      {"BANNER_ATAS_TENGAH", {TypeBanner::BANNER, BannerPosition::ATAS_TENGAH}},
      {"BANNER_ATAS_KANAN", {TypeBanner::BANNER, BannerPosition::ATAS_KANAN}},
      {"BANNER_BAWAH_KIRI", {TypeBanner::BANNER, BannerPosition::BAWAH_KIRI}},
      {"BANNER_BAWAH_TENGAH", {TypeBanner::BANNER, BannerPosition::BAWAH_TENGAH}},
      {"BANNER_BAWAH_KANAN", {TypeBanner::BANNER, BannerPosition::BAWAH_KANAN}},
  };
  return shapes;
}

std::unique_ptr<Node> BuildBanner(const std::string& templateName, const BannerShape& shape) {
  auto node = std::make_unique<Node>(templateName);
  Stretch(*node);
  auto& sizer = node->Add<BannerSizer>();
  sizer.typeBanner = shape.size;
  sizer.position = shape.position;
  switch (shape.size) {
    case TypeBanner::SMART_BANNER: {
      // Only BAWAH_FULL puts the strip at the bottom (anchor y 0); other positions put it at the
      // top (anchor y 1).
      const bool isBottom = shape.position == BannerPosition::BAWAH_FULL;
      AddPicture(*node, templateName, {kCanvasWidth, 100}, {0.5f, isBottom ? 0.0f : 1.0f});
      break;
    }
    case TypeBanner::MEDIUM_BANNER:
      AddPicture(*node, templateName, {600, 500}, {0.5f, 0.5f});
      break;
    case TypeBanner::BANNER:
      // Centred: BannerSizer moves it to its corner as the Java side would place it.
      AddPicture(*node, templateName, {640, 100}, {0.5f, 0.5f});
      break;
  }
  return node;
}

// Builds a dark, press-blocking backdrop with the picture over it. A rewarded video also gets a
// text line, the one label in the tree, which is how ShowRewardAds finds it.
std::unique_ptr<Node> BuildFullScreen(const std::string& templateName, bool isRewarded) {
  auto node = std::make_unique<Node>(templateName);
  Stretch(*node);
  // A full-screen ad takes every press, as the real one does.
  auto& backdrop = node->Add<ImageView>();
  backdrop.color = {0, 0, 0, 0.85f};
  backdrop.blocksPointer = true;
  AddPicture(*node, templateName, {kCanvasWidth, kCanvasHeight}, {0.5f, 0.5f});
  if (isRewarded) {
    Node& ad = node->AddChild("Ad");
    auto& adRect = RectTransform::Of(ad);
    adRect.size = {900, 120};
    adRect.anchor = adRect.pivot = {0.5f, 1.0f};
    // Anchored at the top centre, the line sits 40 units below the top edge.
    adRect.localPosition = {0, -40};
    Node& text = ad.AddChild("Text");
    auto& label = text.Add<TextLabel>();
    label.fontSize = 56;
    label.color = {1, 1, 1, 1};
    label.text = std::to_string(AdsSamplerController::kCountdownTicks) + " second(s) remaining";
  }
  return node;
}

}  // namespace

AdsSamplerController* AdsSamplerController::instance() { return Instance().Get(); }

// Recognises a name by its folder prefix and then by the rest of it. A banner name missing from
// BannerShapes falls through to the full-screen check, matches nothing there and ends as nullptr.
std::unique_ptr<Node> AdsSamplerController::BuildTemplate(const std::string& templateName) {
  if (templateName == kSamplerTemplate) {
    auto node = std::make_unique<Node>(kSamplerTemplate);
    Stretch(*node);
    node->Add<AdsSamplerController>();
    return node;
  }
  const std::string banners = kFolder + "Banners/";
  const std::string interstitials = kFolder + "Interstitials/";
  const std::string rewarded = kFolder + "Rewarded/";
  auto under = [&](const std::string& folder) -> std::string {
    // Gives the part after the folder: "SMART_BANNER" for a smart banner under Banners/. An empty
    // result means either another folder or the bare folder name, and both count as no match.
    return templateName.starts_with(folder) ? templateName.substr(folder.size()) : std::string();
  };
  if (auto name = under(banners); !name.empty()) {
    auto shape = BannerShapes().find(name);
    if (shape != BannerShapes().end()) return BuildBanner(templateName, shape->second);
  }
  for (const auto& [folder, isRewarded] : {std::pair{interstitials, false}, std::pair{rewarded, true}}) {
    auto name = under(folder);
    // Both sizes give the same tree; only the picture, chosen by the full template name, differs.
    if (name == "1024x768" || name == "768x1024") return BuildFullScreen(templateName, isRewarded);
  }
  return nullptr;
}

// Size is decided before position. MEDIUM_BANNER ignores both position and orientation, and
// SMART_BANNER uses the position only in portrait. BANNER at BAWAH_KANAN gives
// BANNER_LANDSCAPE_BW_KN in landscape and BANNER_BAWAH_KANAN in portrait.
std::string AdsSamplerController::BannerTemplateName(TypeBanner size, BannerPosition position) {
  const std::string folder = kFolder + "Banners/";
  const bool isLandscape = CurrentOrientation() == Orientation::Landscape;
  if (size == TypeBanner::MEDIUM_BANNER) return folder + "MEDIUM_RECTANGLE";
  if (size == TypeBanner::SMART_BANNER) {
    if (isLandscape) return folder + "SMART_BANNER";
    // Tests the name, so BAWAH_KIRI, BAWAH_TENGAH and BAWAH_KANAN count as bottom just as
    // BAWAH_FULL does.
    const bool isBottom = NameOf(position).find("BAWAH") != std::string_view::npos;
    return folder + (isBottom ? "SMART_BANNER_BAWAH" : "SMART_BANNER_ATAS");
  }
  static const std::map<BannerPosition, std::pair<const char*, const char*>> banners = {
      {BannerPosition::ATAS_KIRI, {"BANNER_LANDSCAPE_ATAS_KR", "BANNER_ATAS_KIRI"}},
      {BannerPosition::ATAS_TENGAH, {"BANNER_LANDSCAPE_ATAS_TENGAH", "BANNER_ATAS_TENGAH"}},
      {BannerPosition::ATAS_KANAN, {"BANNER_LANDSCAPE_ATAS_KANAN", "BANNER_ATAS_KANAN"}},
      {BannerPosition::BAWAH_KIRI, {"BANNER_LANDSCAPE_BW_KR", "BANNER_BAWAH_KIRI"}},
      {BannerPosition::BAWAH_TENGAH, {"BANNER_LANDSCAPE_BW_TENGAH", "BANNER_BAWAH_TENGAH"}},
      {BannerPosition::BAWAH_KANAN, {"BANNER_LANDSCAPE_BW_KN", "BANNER_BAWAH_KANAN"}},
  };
  auto found = banners.find(position);
  // ATAS_FULL and BAWAH_FULL have no entry for a plain BANNER; the empty name tells
  // CreateBannerSample to show nothing.
  if (found == banners.end()) return {};
  return folder + (isLandscape ? found->second.first : found->second.second);
}

void AdsSamplerController::Init() {
  if (!Device::Instance().IsPreview() || instance()) return;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) {
    Log::Error("AdsSamplerController: no engine running, the ad simulator cannot be made");
    return;
  }
  auto node = BuildTemplate(kSamplerTemplate);
  node->SetName(kObjectName);
  // Taken before the node is moved into the tree: the move hands over ownership but leaves the
  // node, and so this component, at the same address.
  auto* sampler = node->Get<AdsSamplerController>();
  engine->Persistent().AddChild(std::move(node));
  Instance() = WeakHandle<AdsSamplerController>(sampler);
}

// Makes the simulator on demand. The result is still nullptr outside preview mode or when no
// engine is running, so callers must test it.
AdsSamplerController* AdsSamplerController::Ensure() {
  if (!Device::Instance().IsPreview()) return nullptr;
  Init();
  return instance();
}

// Builds the template and hands the node to the simulator's own node, which then owns it. The
// returned pointer is only borrowed, and callers keep it in a weak handle.
Node* AdsSamplerController::Place(const std::string& templateName, const std::string& objectName, bool onTop) {
  auto node = BuildTemplate(templateName);
  if (!node) {
    Log::Warning("AdsSamplerController: no template " + templateName);
    return nullptr;
  }
  node->SetName(objectName);
  Node& placed = GetNode().AddChild(std::move(node));
  // Banners lie under interstitials and rewarded videos.
  if (!onTop) placed.SetSiblingIndex(0);
  return &placed;
}

void AdsSamplerController::CreateBannerSample(TypeBanner size, BannerPosition position) {
  AdsSamplerController* sampler = Ensure();
  if (!sampler) return;
  Log::Info("Create Banner " + std::string(NameOf(size)) + ":" + std::string(NameOf(position)));
  // The old banner goes before the new name is looked up, so a request without a template leaves
  // no banner on screen.
  if (Node* old = sampler->objBanner.Get()) old->DestroyImmediate();
  sampler->objBanner.Reset();
  const std::string templateName = BannerTemplateName(size, position);
  if (templateName.empty()) return;
  sampler->objBanner = sampler->Place(templateName, "BannerSample", false);
}

void AdsSamplerController::ShowBanner() {
  AdsSamplerController* sampler = Ensure();
  if (!sampler) return;
  // Only toggles visibility: with no banner created there is nothing to switch, and the call just
  // logs.
  if (Node* banner = sampler->objBanner.Get()) banner->SetActive(true);
  Log::Info("Show Banner");
}

void AdsSamplerController::HideBanner() {
  AdsSamplerController* sampler = Ensure();
  if (!sampler) return;
  if (Node* banner = sampler->objBanner.Get()) banner->SetActive(false);
  Log::Info("Hide Banner");
}

void AdsSamplerController::ShowInterstitialSample() {
  AdsSamplerController* sampler = Ensure();
  if (!sampler) return;
  if (Node* old = sampler->objInter.Get()) old->DestroyImmediate();
  sampler->objInter.Reset();
  const bool isLandscape = CurrentOrientation() == Orientation::Landscape;
  Log::Info(isLandscape ? "Show Inter Landscape" : "Show Inter Portrait");
  sampler->objInter =
      sampler->Place(kFolder + "Interstitials/" + (isLandscape ? "1024x768" : "768x1024"), "InterstitialSample", true);
  // Each request starts its own closing task and earlier ones keep running. A second interstitial
  // shown 0.6 s after the first is therefore closed by the first task, about 0.4 s later.
  if (sampler->objInter) sampler->StartTask(sampler->CloseInterstitial());
}

void AdsSamplerController::ShowRewardAds(std::function<void(bool isReward)> onRewardClosed) {
  AdsSamplerController* sampler = Ensure();
  if (!sampler) return;
  if (Node* old = sampler->objReward.Get()) old->DestroyImmediate();
  sampler->objReward.Reset();
  sampler->CountReward = kCountdownTicks;
  const bool isLandscape = CurrentOrientation() == Orientation::Landscape;
  Node* reward = sampler->Place(kFolder + "Rewarded/" + (isLandscape ? "1024x768" : "768x1024"), "RewardSample", true);
  sampler->objReward = reward;
  sampler->objRewardText = reward ? reward->GetInChildren<TextLabel>() : nullptr;
  // Replaces the action of a video still counting down; that earlier action is dropped without
  // being called.
  sampler->OnRewardClose = std::move(onRewardClosed);
  // The old countdown must end before a new one starts, or both would decrement CountReward and
  // each would run the action.
  sampler->countdown_.Stop();
  sampler->countdown_ = sampler->StartTask(sampler->Countdown());
}

Task AdsSamplerController::CloseInterstitial() {
  co_await WaitRealSeconds(kInterstitialSeconds);
  // Whatever placeholder is up now goes, even one a later request made.
  if (Node* inter = objInter.Get()) inter->DestroyImmediate();
  objInter.Reset();
}

Task AdsSamplerController::Countdown() {
  // Without a placeholder there is no countdown and the action is not called.
  if (!objReward) co_return;
  CountReward = kCountdownTicks;
  while (true) {
    // Five ticks of 0.2 s make about one second. CountReward starts at 5, the label shows 4, 3, 2,
    // 1 as ticks pass, and the tick that reaches 0 ends the loop.
    co_await WaitRealSeconds(kTickSeconds);
    --CountReward;
    if (Node* reward = objReward.Get()) {
      // Moved to the last index on every tick, so an interstitial placed during the countdown does
      // not stay above it.
      reward->SetSiblingIndex(reward->Parent()->ChildCount() - 1);
      if (TextLabel* label = objRewardText.Get()) label->text = std::to_string(CountReward) + " second(s) remaining";
    }
    if (CountReward <= 0) break;
  }
  // The placeholder is removed before the action runs, so the action finds objReward empty. If the
  // node was destroyed earlier the count still runs out and the reward is still granted.
  if (Node* reward = objReward.Get()) reward->DestroyImmediate();
  objReward.Reset();
  // Runs a copy, because the action may request another rewarded video, and that would replace
  // OnRewardClose while it is executing.
  if (auto action = OnRewardClose) action(true);
}

}  // namespace dp
