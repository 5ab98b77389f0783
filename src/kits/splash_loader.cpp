#include "kits/splash_loader.h"

#include <filesystem>
#include <utility>

#include "board/native_audio_android.h"
#include "kits/app_utils.h"
#include "kits/packaged_content.h"
#include "kits/packaged_folder.h"
#include "kits/prefs.h"
#include "kits/util_file.h"
#include "platform/api_ads.h"
#include "platform/java_call_error.h"
#include "services/device/device.h"
#include "services/engine/await_request.h"
#include "services/engine/engine.h"
#include "services/engine/task_waits.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/text_label.h"
#include "services/web/web_request.h"

namespace dp {
namespace {

// Awaited as a named local: g++ 12 destroys temporaries of a co_await
// operand twice.
AwaitRequest<Result<WebResponse>> Get(std::string url) {
  return AwaitRequest<Result<WebResponse>>(
      [url = std::move(url)](auto done) { WebRequest::Get(url, std::move(done)); });
}

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace

SplashLoader::SplashLoader() {
  RegisterMethod("jedawaktu", [this] { jedawaktu(); });
}

void SplashLoader::Start() { StartTask(LaunchSequence()); }

std::string SplashLoader::ProgressText() const {
  int count = static_cast<int>(fileDataApps.size());
  int percent = 100;
  if (progress < static_cast<float>(count)) {
    percent = static_cast<int>(progress / static_cast<float>(count) * 100.0f);
  }
  return "Loading ... " + std::to_string(percent) + "%";
}

void SplashLoader::Update() {
  float count = static_cast<float>(fileDataApps.size());
  if (isListRead_ && progress < count && isOk) {
    progress += speed * static_cast<float>(Engine::Current().DeltaTime());
  }
  // The label keeps the screen's own text until the list has been asked for.
  if (!isListAsked_) return;
  if (TextLabel* label = txtProgress.Get()) label->text = ProgressText();
}

Task SplashLoader::ReadInstallList() {
  std::string url = PackagedFolder::Url(packaged::kInstallList);
  auto request = Get(url);
  Result<WebResponse> response = co_await request;
  isListAsked_ = true;
  if (!response) {
    Log::Error("Install list: " + response.error().message);
    co_return;
  }
  auto list = FileDataApp::ParseList(response->Text());
  if (!list) {
    Log::Error(list.error().message);
    co_return;
  }
  fileDataApps = std::move(*list);
  isListRead_ = true;
}

Task SplashLoader::LaunchSequence() {
  isOk = false;
  isOkCount = 0;
  progress = 0;
  co_await ReadInstallList();
  co_await WaitSeconds(0.5);

  SettingsStore& store = Prefs::Current();
  appOpen = store.GetInt("AppShowGameOpen", 0) + 1;
  Invoke("jedawaktu", 0.5);
  if (auto load = Engine::Current().LoadScreenInBackground(kBoardScreen)) {
    boardLoad_ = *load;
  } else {
    Log::Error(load.error().message);
  }
  if (playSound) playSound();

  const std::string& content = PackagedFolder::Path();
  const std::string& data = AppUtils::PersistentDataPath();
  // A list that was never read is walked as empty but never marks the install complete.
  std::vector<FileDataApp> entries = fileDataApps;
  for (const FileDataApp& entry : entries) {
    std::string source = "file://" + Files::Join(content, entry.source);
    std::string dest = Files::Join(data, entry.dest);
    if (store.Has("IsDoneAndCopyingZip") && store.GetInt("IsDoneAndCopyingZip") == 2) {
      co_await CekAndCopyFile(source, dest);
    } else {
      co_await CopyFile(source, dest);
    }
    progress += 1;
  }

  if (isListRead_ && isOkCount >= static_cast<int>(entries.size())) {
    Log::Info("Copying data drum 2 OK!");
    store.SetInt("IsDoneAndCopyingZip", 2);
    if (auto flushed = store.Flush(); !flushed) Log::Error("IsDoneAndCopyingZip: " + flushed.error().message);
  }
  isOk = true;
  Log::Info("Done");
  co_await WaitSeconds(0.7);

  while (progress < static_cast<float>(fileDataApps.size())) co_await NextFrame();

  if (isOk && boardLoad_) boardLoad_->SetAllowActivation(true);

  Guarded("ShowBanner", [] { ApiAds::ShowBanner(); });
  if (appOpen > 0 && appOpen % 2 == 0) Guarded("ShowHouseAdsInterstitial", [] { ApiAds::ShowHouseAdsInterstitial(); });
  Guarded("ShowRateGooglePlayCore", [] { ApiAds::ShowRateGooglePlayCore(); });
  Guarded("CheckAppUpdateVersion", [] { ApiAds::CheckAppUpdateVersion(); });

  bool isIndonesian =
      Device::Instance().SystemLanguage() == Localization::kIndonesian || Device::Instance().IsPreview();
  Localization::Instance().SetLanguage(std::string(isIndonesian ? Localization::kIndonesian : Localization::kEnglish));
}

void SplashLoader::jedawaktu() {
  SettingsStore& store = Prefs::Current();
  store.SetInt("ShowRateUsDialog", 1);
  store.SetInt("AppShowGameOpen", appOpen);
  Guarded("Init", [] { ApiAds::Init(); });
  Guarded("SetOrientationGame", [] { ApiAds::SetOrientationGame(GameOrientation::LANDSCAPE); });
  Guarded("NativeAudioAndroid.Init", [] { NativeAudioAndroid::Init(); });
  Guarded("CreateBannerAds", [] { ApiAds::CreateBannerAds(TypeBanner::BANNER, BannerPosition::ATAS_KANAN); });
  Guarded("HideBanner", [] { ApiAds::HideBanner(); });
  Guarded("CreateRewardVideo", [] { ApiAds::CreateRewardVideo(); });
  Guarded("CreateHouseAdsInterstitial", [] { ApiAds::CreateHouseAdsInterstitial(); });
  Guarded("CreateInterstitialAds", [] { ApiAds::CreateInterstitialAds(); });
}

Task SplashLoader::CopyFile(std::string source, std::string dest) {
  UtilFile::CreateDir(FolderOf(dest));
  auto request = Get(source);
  Result<WebResponse> response = co_await request;
  bool isCopied = false;
  if (response) {
    UtilFile::DeleteIfExits(dest);
    isCopied = static_cast<bool>(Files::WriteBytes(dest, response->bytes));
  }
  if (isCopied) {
    isOkCount += 1;
  } else {
    Log::Error("Error copy " + source);
  }
  co_await WaitSeconds(0.01);
}

Task SplashLoader::CekAndCopyFile(std::string source, std::string dest) {
  if (Files::Exists(dest)) {
    co_await WaitSeconds(0.01);
    isOkCount += 1;
    co_return;
  }
  co_await CopyFile(std::move(source), std::move(dest));
}

}  // namespace dp
