#include "kits/splash_loader.h"

#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

#include "board/json_data.h"
#include "board/native_audio_android.h"
#include "kits/app_utils.h"
#include "kits/kit_download.h"
#include "kits/kit_import.h"
#include "kits/packaged_folder.h"
#include "kits/util_file.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/packaged_content.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/task_waits.h"
#include "services/files/files.h"
#include "services/json/json.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/text_label.h"
#include "services/web/web_get.h"

namespace dp {
namespace {

constexpr std::string_view kDefaultKitDocument = "KitDefault/kit.txt";

// The folder a file lies in: "/data/KitDefault/kit.txt" gives "/data/KitDefault".
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace

SplashLoader::SplashLoader() {
  RegisterMethod("jedawaktu", [this] { jedawaktu(); });
}

void SplashLoader::Start() { StartTask(LaunchSequence()); }

// The percentage is cut, not rounded: 3 of 8 entries give 37%. An empty list skips the division
// and shows 100%.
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
  Result<WebResponse> response = co_await WebGet(url);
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
  PrepareDataFolder();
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
  pauseClock_ = Engine::Current().Time();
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
  // By now the ads bridge that shows toasts has started.
  TellWhatWentWrong(static_cast<int>(entries.size()));

  while (progress < static_cast<float>(fileDataApps.size())) co_await NextFrame();

  if (isOk && boardLoad_) boardLoad_->SetAllowActivation(true);

  StartUpStep("ShowBanner", ApiAds::ShowBanner());
  if (appOpen > 0 && appOpen % 2 == 0) StartUpStep("ShowHouseAdsInterstitial", ApiAds::ShowHouseAdsInterstitial());
  StartUpStep("ShowRateGooglePlayCore", ApiAds::ShowRateGooglePlayCore());
  StartUpStep("CheckAppUpdateVersion", ApiAds::CheckAppUpdateVersion());

  bool isIndonesian =
      Device::Instance().SystemLanguage() == Localization::kIndonesian || Device::Instance().IsPreview();
  Localization::Instance().SetLanguage(std::string(isIndonesian ? Localization::kIndonesian : Localization::kEnglish));
}

void SplashLoader::jedawaktu() {
  SettingsStore& store = Prefs::Current();
  store.SetInt("ShowRateUsDialog", 1);
  store.SetInt("AppShowGameOpen", appOpen);
  StartUpStep("Init", ApiAds::Init());
  StartUpStep("SetOrientationGame", ApiAds::SetOrientationGame(GameOrientation::LANDSCAPE));
  NativeAudioAndroid::Init();
  StartUpStep("CreateBannerAds", ApiAds::CreateBannerAds(TypeBanner::BANNER, BannerPosition::ATAS_KANAN));
  StartUpStep("HideBanner", ApiAds::HideBanner());
  StartUpStep("CreateRewardVideo", ApiAds::CreateRewardVideo());
  StartUpStep("CreateHouseAdsInterstitial", ApiAds::CreateHouseAdsInterstitial());
  StartUpStep("CreateInterstitialAds", ApiAds::CreateInterstitialAds());
}

void SplashLoader::PrepareDataFolder() {
  const std::string& data = AppUtils::PersistentDataPath();
  Files::CreateFolders(data);
  // A kill between writing a temporary file and renaming it leaves it behind.
  std::size_t removed = Files::RemoveStaleTemporaries(data);
  // So do a killed download, import or pad sound conversion: their scratch
  // files have names of their own, and nothing else reads them.
  std::vector<std::string> scratch = {Files::Join(data, KitDownload::kTempFile),
                                      Files::Join(data, KitImport::kScratchFolder)};
  if (auto folders = Files::ListFolders(data)) {
    // The pad sound converter's output beside a kit's sounds (PadSoundReplacer).
    for (const std::string& folder : *folders) scratch.push_back(Files::Join(folder, "convert_pad_sound.wav"));
  }
  for (const std::string& path : scratch) {
    if (!Files::Exists(path)) continue;
    if (auto deleted = Files::DeleteRecursive(path); deleted) {
      ++removed;
    } else {
      Log::Error(deleted.error().message);
    }
  }
  if (removed > 0) Log::Info("Removed " + std::to_string(removed) + " half-written files below " + data);
  const std::string probe = Files::Join(data, ".write-check");
  isDataWritable_ = Files::WriteText(probe, "") && Files::Delete(probe);
  if (!isDataWritable_) Log::Error("Data folder cannot be written: " + data);

  // A default kit document that does not parse would leave the board blank
  // for good: it is set aside, and the walk copies the packaged one back.
  const std::string document = Files::Join(data, std::string(kDefaultKitDocument));
  if (!isDataWritable_ || !Files::IsFile(document)) return;
  auto text = Files::ReadText(document, JsonLimits::kSmallDocumentBytes);
  auto parsed = text ? JsonData::Parse(*text) : Result<JsonData>(std::unexpected(text.error()));
  if (parsed) return;
  const std::string aside = document + ".broken-" + std::to_string(std::time(nullptr));
  if (auto moved = Files::Move(document, aside); !moved) {
    Log::Error("Default kit document cannot be set aside: " + moved.error().message);
    return;
  }
  Log::Warning("Default kit document cannot be read (" + parsed.error().message + "), kept as " + aside +
               " and restored from the packaged content");
  isDefaultKitRestored_ = true;
}

void SplashLoader::TellWhatWentWrong(int entries) {
  Localization& terms = Localization::Instance();
  std::string message;
  if (!isDataWritable_) {
    message = terms.Get("The data folder cannot be written") + ": " + AppUtils::PersistentDataPath();
  } else if (isListRead_ && isOkCount < entries) {
    message = terms.Get("Some files could not be installed");
  } else if (isDefaultKitRestored_) {
    message = terms.Get("The default kit could not be read and was restored");
  }
  if (message.empty()) return;
  Toast::ShowText(message);
}

// Every copy is atomic, so a file that is there is whole: the installer never
// replaces one (a user's edited kit document or pad sound stays), and a start
// after an interrupted install copies exactly what is still missing.
Task SplashLoader::CopyFile(std::string source, std::string dest) {
  if (Files::IsFile(dest)) {
    isOkCount += 1;
    co_await EntryPause();
    co_return;
  }
  UtilFile::CreateDir(FolderOf(dest));
  Result<WebResponse> response = co_await WebGet(source);
  bool isCopied = false;
  if (response) isCopied = static_cast<bool>(Files::WriteBytes(dest, response->bytes));
  if (isCopied) {
    isOkCount += 1;
  } else {
    Log::Error("Error copy " + source);
  }
  co_await EntryPause();
}

// The pause after each entry runs on the walk's own clock: a frame is waited
// only while the pauses so far are ahead of the time that has passed, so
// several pass in one frame (rounding each up to a whole frame made a later
// start of 77 present entries wait 1.5 s for nothing).
Task SplashLoader::EntryPause() {
  pauseClock_ += kEntryPauseSeconds;
  const double ahead = pauseClock_ - Engine::Current().Time();
  if (ahead > 0) co_await WaitSeconds(ahead);
}

Task SplashLoader::CekAndCopyFile(std::string source, std::string dest) {
  if (Files::Exists(dest)) {
    co_await EntryPause();
    isOkCount += 1;
    co_return;
  }
  co_await CopyFile(std::move(source), std::move(dest));
}

}  // namespace dp
