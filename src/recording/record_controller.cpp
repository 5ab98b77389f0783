#include "recording/record_controller.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>
#include <utility>

#include "kits/app_utils.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "recording/metronome.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/store/settings_store.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

const Color kIconRed{1, 0, 0, 1};
const Color kIconWhite{1, 1, 1, 1};

std::string LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return text;
}

bool HoldsStrike(const std::vector<Record>& events) {
  return std::any_of(events.begin(), events.end(), [](const Record& event) {
    return event.Play && event.idDrum != "PADS_1" && event.idDrum != "PADS_2";
  });
}

std::function<std::string()>& NowSource() {
  static std::function<std::string()> now = LocalNow;
  return now;
}

}  // namespace

void RecordController::SetNow(std::function<std::string()> now) { NowSource() = now ? std::move(now) : LocalNow; }

std::string RecordController::Now() { return NowSource()(); }

std::string RecordController::FolderPath() { return AppUtils::PersistentDataPath() + "/" + kFolderName + "/"; }

std::string RecordController::FilePath(const std::string& id) { return FolderPath() + id + ".txt"; }

Status RecordController::CheckId(const std::string& id) {
  if (id.empty()) return Fail("Record id is empty");
  if (id == "." || id == "..") return Fail("Record id \"" + id + "\" names a folder");
  for (const char c : id) {
    if (Files::InvalidFileNameChars().find(c) != std::string::npos) {
      return Fail("Record id \"" + id + "\" is not a plain file name");
    }
  }
  return {};
}

Result<Records> RecordController::ReadRecord(const std::string& id) {
  if (auto checked = CheckId(id); !checked) return Fail("Read Record " + checked.error().message);
  return Records::Read(FilePath(id));
}

Result<Records> RecordController::SaveNewTake(Records take) {
  if (auto made = Files::CreateFolders(FolderPath()); !made) return Fail(made.error().message);
  take.id = kIdPrefix + std::to_string(SpendId());
  if (auto written = Files::WriteText(FilePath(take.id), take.ToJson()); !written) {
    Log::Error("Save Record " + written.error().message);
    return Fail(written.error().message);
  }
  Log::Info("Save Record " + take.id + " with " + std::to_string(take.itemRecord.size()) + " events");
  return take;
}

void RecordController::Start() {
  WeakHandle<RecordController> self(this);
  quitListener_ = Device::Instance().OnQuit([self] {
    if (RecordController* recorder = self.Get()) recorder->SaveBeforeExit();
  });
}

void RecordController::OnDestroy() {
  if (quitListener_ != 0) Device::Instance().RemoveListener(quitListener_);
  quitListener_ = 0;
  SaveBeforeExit();
}

void RecordController::Update() {
  if (isCountingIn_) FollowCountIn();
  if (!isRecording) return;
  const auto frame = static_cast<float>(Engine::Current().DeltaTime());
  timeRecording += frame;
  timeChangeIcon += frame;
  if (timeChangeIcon >= kIconBlink) {
    PaintIcon(!colorIconRed);
    colorIconRed = !colorIconRed;
    timeChangeIcon = 0;
  }
}

void RecordController::StartRecord() {
  if (isRecording || isCountingIn_) return;
  takeBpm_.reset();
  groupAtStart_.clear();
  Metronome* clicks = metronome.Get();
  if (clicks && clicks->IsOn()) {
    isCountingIn_ = true;
    countInStartNs_ = Metronome::NowNs();
    downbeatNs_ = clicks->CountIn();
    takeBpm_ = static_cast<float>(clicks->bpm());
    if (Node* view = countInView.Get()) view->SetActive(true);
    FollowCountIn();
    return;
  }
  BeginRecording();
}

void RecordController::FollowCountIn() {
  const std::int64_t now = Metronome::NowNs();
  const Metronome* clicks = metronome.Get();
  // The click turned off mid-bar: the player asked for a take without it, so
  // it begins now, as REC does with the click off, and keeps no tempo.
  const bool isClickGone = !clicks || !clicks->IsOn();
  if (isClickGone || now >= downbeatNs_) {
    EndCountIn();
    if (isClickGone) takeBpm_.reset();
    BeginRecording();
    // The take counts from the downbeat, not from the frame that saw it.
    if (!isClickGone) timeRecording = static_cast<float>(static_cast<double>(now - downbeatNs_) / 1e9);
    if (!groupAtStart_.empty()) listItemRecord.push_back({0, groupAtStart_, false, true});
    return;
  }
  const std::int64_t beatNs = clicks->BeatsNs(1);
  const auto beat = static_cast<int>((now - countInStartNs_) / std::max<std::int64_t>(beatNs, 1)) + 1;
  if (TextLabel* label = countInBeat.Get()) {
    std::string shown = std::to_string(beat);
    if (label->text != shown) label->text = std::move(shown);
  }
}

void RecordController::EndCountIn() {
  isCountingIn_ = false;
  if (Node* view = countInView.Get()) view->SetActive(false);
}

void RecordController::BeginRecording() {
  isRecording = true;
  timeRecording = 0;
  timeChangeIcon = 0;
  listItemRecord.clear();
  isEventCapLogged_ = false;
  startKitId_.clear();
  startKitName_.clear();
  if (KitController* kits = kitController.Get()) {
    if (ItemKit* kit = kits->GetKitInUse()) {
      startKitId_ = kit->id;
      startKitName_ = kit->nameKit;
    }
  }
  Toast::ShowText("Start Recording..");
}

void RecordController::StopRecording() {
  if (isCountingIn_) {
    EndCountIn();
    Toast::ShowText(kEmptyToast);
    return;
  }
  if (!isRecording) return;
  const bool isEmpty = !HoldsStrike(listItemRecord);
  EndTake();
  const bool isSaved = WriteTakes();
  const std::string toast = !isSaved ? kNotSavedToast + writeFailure_ : isEmpty ? kEmptyToast : kSavedToast;
  Toast::ShowText(toast);
  AskAds("interstitial", ApiAds::ShowInterstitialAds());
}

bool RecordController::SaveBeforeExit() {
  if (isCountingIn_) EndCountIn();
  if (isRecording) EndTake();
  if (unsaved_.empty()) return true;
  const bool isSaved = WriteTakes();
  if (!isSaved) Log::Error("Save Record: " + std::to_string(unsaved_.size()) + " take(s) could not be written");
  return isSaved;
}

void RecordController::EndTake() {
  colorIconRed = false;
  isRecording = false;
  PaintIcon(false);
  // The group event of REC and the stops of STOP alone play nothing back: a
  // take without a strike would only crowd the list.
  if (HoldsStrike(listItemRecord)) unsaved_.push_back(BuildTake());
  listItemRecord.clear();
}

int RecordController::SpendId() {
  SettingsStore* store = Prefs::HasCurrent() ? &Prefs::Current() : nullptr;
  int counter = store ? store->GetInt(kCounterKey, 0) : 0;
  if (counter < 0 || counter == std::numeric_limits<int>::max()) {
    // A damaged value; the files already there are still never written over.
    Log::Warning(std::string(kCounterKey) + " " + std::to_string(counter) + " is out of range, counting from 0");
    counter = 0;
  }
  // The counter lives in the settings and the files in the data folder; when
  // the settings were lost but the recordings kept, the counter starts low
  // again, and an id whose file is still there is passed over rather than
  // written over; nor is a place that something else holds.
  int n = counter + 1;
  while (Files::Exists(FilePath(kIdPrefix + std::to_string(n)))) ++n;
  // The id is spent also when the write fails, so it is never given twice.
  if (store) {
    store->SetInt(kCounterKey, n);
    if (auto flushed = store->Flush(); !flushed) Log::Error("Save Record counter: " + flushed.error().message);
  }
  return n;
}

Records RecordController::BuildTake() {
  Records take;
  take.id = kIdPrefix + std::to_string(SpendId());
  take.timeLength = timeRecording;
  take.name = "Record " + Now();
  take.itemRecord = std::move(listItemRecord);
  std::stable_sort(take.itemRecord.begin(), take.itemRecord.end(),
                   [](const Record& a, const Record& b) { return a.time < b.time; });
  take.kitId = startKitId_;
  take.kitName = startKitName_;
  take.bpm = takeBpm_;
  if (KitController* kits = kitController.Get()) {
    if (ItemKit* kit = kits->GetKitInUse()) {
      take.kitId = kit->id;
      take.kitName = kit->nameKit;
    }
  }
  return take;
}

bool RecordController::WriteTakes() {
  const std::string folder = FolderPath();
  if (auto made = Files::CreateFolders(folder); !made) Log::Error("Save Record " + made.error().message);
  for (auto take = unsaved_.begin(); take != unsaved_.end();) {
    // A kept take whose place was taken meanwhile gets an id of its own.
    if (Files::Exists(FilePath(take->id))) take->id = kIdPrefix + std::to_string(SpendId());
    // The file is written beside its place and renamed over it: a failed
    // write leaves no half file and every older recording as it was.
    if (auto written = Files::WriteText(FilePath(take->id), take->ToJson()); !written) {
      Log::Error("Save Record " + written.error().message);
      // The message ends with the system's reason, after the path.
      const std::string& message = written.error().message;
      const auto colon = message.rfind(": ");
      writeFailure_ = colon == std::string::npos ? message : message.substr(colon + 2);
      ++take;
      continue;
    }
    Log::Info("Save Record " + take->id + " with " + std::to_string(take->itemRecord.size()) + " events");
    take = unsaved_.erase(take);
  }
  return unsaved_.empty();
}

void RecordController::AddDrumTouched(const std::string& id, bool isLoop, float strength) {
  if (isCountingIn_) FollowCountIn();
  if (isCountingIn_) {
    // A strike of the count-in is practice; the shown group is the take's start.
    if (id == "PADS_1" || id == "PADS_2") groupAtStart_ = id;
    return;
  }
  if (!isRecording) return;
  if (listItemRecord.size() >= Records::kMaxEvents) {
    // More would make a file that no reader takes.
    if (!isEventCapLogged_) Log::Warning("Record holds " + std::to_string(Records::kMaxEvents) + " events, no more");
    isEventCapLogged_ = true;
    return;
  }
  // Kept to a thousandth: finer than any touch or note tells strikes apart,
  // and a tap at a pad's centre stays a full strike that the file holds no
  // strength for.
  const float kept = std::isfinite(strength) ? std::round(std::clamp(strength, 0.0f, 1.0f) * 1000) / 1000 : 1.0f;
  listItemRecord.push_back({timeRecording, id, isLoop, true, kept});
}

void RecordController::AddStopDrum(const std::string& id) {
  if (isCountingIn_) FollowCountIn();
  if (!isRecording) return;
  if (listItemRecord.size() >= Records::kMaxEvents) return;
  listItemRecord.push_back({timeRecording, id, false, false});
}

void RecordController::PaintIcon(bool red) {
  if (ImageView* icon = iconRecord.Get()) icon->color = red ? kIconRed : kIconWhite;
}

}  // namespace dp
