/*
 * Lists the saved recordings and turns one into playback, a WAV mix, a MIDI file or a quantized
 * copy. Enabling the tab reads the folder into itemRecords and builds a row for each entry; the
 * row buttons come back with the entry's id. A large file is parsed from its head alone and noted
 * in heads_, so code that needs the events goes through FindWhole, which reads the rest. WAV and
 * MIDI export share one scratch folder: encoderBusy is set in Share, holds off another export, and
 * is cleared when the encoder reports, when there is nothing to mix, or when Update cancels.
 */
#include "recording/tab_record_controller.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "board/board_playback.h"
#include "board/drum_item.h"
#include "board/json_data_ext.h"
#include "editing/ffmpeg_command.h"
#include "editing/ffmpeg_wrapper.h"
#include "kits/app_utils.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "kits/util_file.h"
#include "platform/ads_settings.h"
#include "platform/list_row.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "recording/click_mix_inputs.h"
#include "recording/metronome.h"
#include "recording/record_controller.h"
#include "recording/shaped_mix_inputs.h"
#include "recording/take_midi.h"
#include "services/device/device.h"
#include "services/device/share_sheet.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// Recordings too short to hold one event are not recordings.
constexpr std::size_t kMinRecordChars = 5;
// Some 16 000 events, read in a few milliseconds.
constexpr std::size_t kHeadOnlyBytes = 1u << 20;

void SetText(const WeakHandle<TextLabel>& part, const std::string& text) {
  if (TextLabel* label = part.Get()) label->text = text;
}

// The scroll list sits on the content's parent and is told the height separately; with no parent,
// or no ScrollList on it, only the content is resized.
void SetListHeight(Node& content, float height) {
  RectTransform::Of(content).size.y = height;
  if (Node* view = content.Parent()) {
    if (auto* list = view->Get<ScrollList>()) list->SetContentHeight(height);
  }
}

// The export's file name from the recording's name, which comes from a file
// and must not reach outside the scratch folder or break the command line.
std::string OutputName(const Records& recording) {
  std::string name = ItemKit::RemoveInvalidChars(recording.name);
  std::erase(name, '"');
  // An empty name would leave just an extension as the file name, so the cleaned id stands in, and
  // the fixed word when that is empty or dots too.
  if (name.empty() || name == "." || name == "..") name = ItemKit::RemoveInvalidChars(recording.id);
  if (name.empty() || name == "." || name == "..") name = "Record";
  return name;
}

}  // namespace

// Must stay the folder that RecordController::FolderPath gives: SaveNewTake writes there, and this
// tab lists and deletes from here.
std::string TabRecordController::RecordFolder() { return AppUtils::PersistentDataPath() + "/" + "UserRecord/"; }
// Scratch space, emptied at the start of an export, so nothing that has to last may be put here. A
// shared file stays until the next export clears it.
std::string TabRecordController::ShareFolder() { return AppUtils::PersistentDataPath() + "/ShareKit/"; }

// The registered calls hold a bare this, so they may run only while the component lives; the row
// listeners use a weak handle instead.
TabRecordController::TabRecordController() : storePagePrefix(std::string(ads_settings::kStoreDetailsPrefix)) {
  RegisterMethod("Share", [this](const std::string& id) { Share(id); });
  RegisterMethod("Play", [this](const std::string& id) { Play(id); });
  RegisterMethod("Delete", [this](const std::string& id) { Delete(id); });
  RegisterMethod("ExportMidi", [this](const std::string& id) { ExportMidi(id); });
  RegisterMethod("Quantize", [this](const std::string& id) { Quantize(id); });
}

// Reading comes first because the rows are made from itemRecords. Reading only adds entries, so
// takes saved since the last showing join those already listed.
void TabRecordController::OnEnable() {
  ReadRecords();
  RebuildList();
}

// Gives null for an unknown id. The pointer leads into itemRecords, so use it before anything adds
// to or erases from the list.
const Records* TabRecordController::Find(const std::string& id) const {
  auto found =
      std::find_if(itemRecords.begin(), itemRecords.end(), [&id](const auto& entry) { return entry.first == id; });
  return found == itemRecords.end() ? nullptr : &found->second;
}

void TabRecordController::ReadRecords() {
  const std::string folder = RecordFolder();
  // Before the first save there may be no folder; that is an empty list, not an error, and goes
  // unlogged.
  if (!Files::IsFolder(folder)) return;
  auto files = Files::ListFiles(folder);
  if (!files) {
    Log::Warning("Recordings: " + files.error().message);
    return;
  }
  for (const std::string& path : *files) {
    // A take is read once a board: its file is named after its id, and one
    // listed already keeps the copy read first, so a big take is not parsed
    // again each time the tab is shown.
    const std::string stem = std::filesystem::path(path).stem().string();
    // UserRecord_3.txt has the stem UserRecord_3 and is skipped when that id is listed. A file
    // whose name differs from its id passes here, and the id check further down keeps it from
    // being listed twice.
    if (std::filesystem::path(path).extension() == ".txt" && Find(stem)) continue;
    // A long take is listed from its head, its events read when it is played
    // or shared: the list reads and parses no more of it than of a short one.
    bool isAll = true;
    // 1u << 20 is 1 048 576 bytes; for a longer file isAll comes back false and text holds just
    // the beginning.
    auto text = Files::ReadTextStart(path, kHeadOnlyBytes, isAll);
    if (text && !isAll) {
      std::error_code error;
      // With only the start read, the size limit has to be checked apart. A file over it is turned
      // into a failure, so it takes the same skip path as an unreadable one; the error_code form
      // reports a failed size query without throwing.
      const auto size = std::filesystem::file_size(path, error);
      if (!error && size > Records::kLimits.maxBytes) {
        text = Fail("Cannot read " + path + ": larger than " + std::to_string(Records::kLimits.maxBytes) + " bytes");
      }
    }
    if (!text) {
      Log::Warning("Recording " + path + " skipped: " + text.error().message);
      continue;
    }
    // Five characters or fewer are passed over without a log line.
    if (text->size() <= kMinRecordChars) continue;
    bool isWhole = true;
    // A full parse leaves isWhole true; ParseHead reports through it whether events were left
    // unread.
    auto recording = isAll ? Records::Parse(*text) : Records::ParseHead(*text, isWhole);
    if (!recording && !isAll) {
      // The head is not at the file's start: the whole file is read for it.
      if (auto whole = Files::ReadText(path, Records::kLimits.maxBytes); whole) {
        recording = Records::ParseHead(*whole, isWhole);
      }
    }
    if (!recording) {
      Log::Warning("Recording " + path + " skipped: " + recording.error().message);
      continue;
    }
    // An id that cannot name a file of the folder could not be deleted or
    // played back by id either.
    if (!RecordController::CheckId(recording->id) || recording->itemRecord.empty() || Find(recording->id)) continue;
    // Done before the next line moves the recording away. The path is stored, not rebuilt from the
    // id, because the file may have another name.
    if (!isWhole) heads_.emplace(recording->id, path);
    itemRecords.emplace_back(recording->id, std::move(*recording));
  }
}

// Throws away every row and builds them anew, so call it after each change to itemRecords; row
// positions and the list height both follow from the entry order and count.
void TabRecordController::RebuildList() {
  Node* list = content.Get();
  if (!list) return;
  for (Node* child : list->Children()) child->DestroyImmediate();
  KitController* kits = kitController.Get();
  WeakHandle<TabRecordController> self(this);
  int i = 0;
  for (const auto& [id, recording] : itemRecords) {
    if (!objItem.IsSet()) break;
    Node& row = objItem.Instantiate(*list);
    row.SetActive(true);
    row.SetName(id);
    ListRow* parts = row.Get<ListRow>();
    // A kit that the catalogue does not give, or a missing controller, still gets a row, with
    // "NULL" as its kit name.
    ItemKit* kit = kits ? kits->GetKitFromID(recording.kitId) : nullptr;
    if (parts) {
      SetText(parts->title, recording.name);
      SetText(parts->subtitle, "Kit: " + (kit ? kit->nameKit : std::string("NULL")));
    }
    // Rows are placed by hand: the third row (i = 2) sits at kFirstRowY less two row steps.
    RectTransform::Of(row).localPosition.y = kFirstRowY - kRowStep * static_cast<float>(i);
    // Weak, because Delete can rebuild the list and destroy this row before the listener asks for
    // it.
    WeakHandle<Node> rowHandle(&row);
    if (Button* button = parts ? parts->btnDelete.Get() : nullptr) {
      // The listener keeps its own copy of the id: the loop's reference names an entry that may
      // move or be erased while the row still stands.
      button->onClick.AddListener([self, rowHandle, id = id] {
        if (auto* tab = self.Get()) tab->Delete(id);
        if (Node* item = rowHandle.Get()) item->Destroy();
      });
    }
    if (Button* button = parts ? parts->btnShare.Get() : nullptr) {
      button->onClick.AddListener([self, id = id] {
        if (auto* tab = self.Get()) tab->Share(id);
      });
    }
    if (Button* button = parts ? parts->btnExportMidi.Get() : nullptr) {
      button->onClick.AddListener([self, id = id] {
        if (auto* tab = self.Get()) tab->ExportMidi(id);
      });
    }
    if (Button* button = parts ? parts->btnQuantize.Get() : nullptr) {
      button->onClick.AddListener([self, id = id] {
        if (auto* tab = self.Get()) tab->Quantize(id);
      });
    }
    // The row itself is a button too, for playing, and does not depend on the ListRow parts.
    if (auto* button = row.Get<Button>()) {
      button->onClick.AddListener([self, id = id] {
        if (auto* tab = self.Get()) tab->Play(id);
      });
    }
    ++i;
  }
  // Three takes give kBaseHeight plus three row heights.
  SetListHeight(*list, kBaseHeight + kRowHeight * static_cast<float>(itemRecords.size()));
}

// Gives the take with all its events, reading the file the first time a head-only entry is needed.
// Null means unknown or no longer readable; in the second case the entry has gone and the rows
// were rebuilt. The pointer holds until the list changes.
const Records* TabRecordController::FindWhole(const std::string& id) {
  auto head = heads_.find(id);
  if (head == heads_.end()) return Find(id);
  // Copied out because the erase below ends the map entry. The mark can go before the read:
  // success makes the entry whole, and failure takes it off the list.
  const std::string path = head->second;
  heads_.erase(head);
  auto found =
      std::find_if(itemRecords.begin(), itemRecords.end(), [&id](const auto& entry) { return entry.first == id; });
  if (found == itemRecords.end()) return nullptr;
  auto whole = Records::Read(path);
  // The id must still match, since the entry is keyed by it; a file that now holds another take,
  // or no events, is treated as unreadable.
  if (whole && whole->id == id && !whole->itemRecord.empty()) {
    found->second = std::move(*whole);
    return &found->second;
  }
  // Its head was whole, its tail is not: it goes off the list like any
  // recording that does not read.
  Log::Warning("Recording " + path + " skipped: " + (whole ? "it changed on disk" : whole.error().message));
  itemRecords.erase(found);
  RebuildList();
  return nullptr;
}

void TabRecordController::Play(const std::string& id) {
  const Records* recording = FindWhole(id);
  if (!recording) return;
  if (auto* board = boardPlayback.Get()) board->PlayItemRecorded(*recording);
}

void TabRecordController::Delete(const std::string& id) {
  auto found =
      std::find_if(itemRecords.begin(), itemRecords.end(), [&id](const auto& entry) { return entry.first == id; });
  if (found == itemRecords.end()) return;
  const std::string file = RecordFolder() + id + ".txt";
  // With no file at the id's own path the entry stays listed.
  if (!Files::IsFile(file)) return;
  UtilFile::DeleteIfExits(file);
  // The head mark goes with the entry: emplace in ReadRecords does not replace an existing key, so
  // an old path would stick to the id.
  heads_.erase(id);
  itemRecords.erase(found);
  RebuildList();
}

void TabRecordController::Share(const std::string& id) {
  const Records* recording = FindWhole(id);
  if (!recording) return;
  if (Device::Instance().TotalMemoryMB() < kMinMemoryMB) {
    Toast::ShowText("Device not support!!");
    return;
  }
  if (encoderBusy) return;
  // From here Export owns the flag: each of its early returns and both encoder callbacks have to
  // clear it, or later exports stay blocked.
  encoderBusy = true;
  Export(*recording);
}

// Runs to its end within the call, so it checks encoderBusy but does not set it.
void TabRecordController::ExportMidi(const std::string& id) {
  const Records* recording = FindWhole(id);
  // The scratch folder is the running WAV export's until it ends.
  if (!recording || encoderBusy) return;
  // noteMap is optional; without it the writer gets a null map.
  const std::vector<std::uint8_t> bytes = TakeMidi::ToFile(*recording, noteMap ? noteMap() : nullptr);
  const std::string folder = ShareFolder();
  UtilFile::DeleteAllFilesInDirectory(folder);
  UtilFile::CreateDir(folder);
  const std::string output = folder + OutputName(*recording) + ".mid";
  if (auto written = Files::WriteBytes(output, bytes); !written) {
    Log::Error("Export Midi " + written.error().message);
    Toast::ShowText("Export Midi error!!");
    return;
  }
  Log::Info("Export Midi " + recording->id + " to " + output);
  ShareFile(output, "Share Midi Record", *recording);
}

// The original stays as it was; the copy is saved under an id of its own and listed right below
// it.
void TabRecordController::Quantize(const std::string& id) {
  const Records* recording = FindWhole(id);
  if (!recording) return;
  auto saved = RecordController::SaveNewTake(TakeQuantizer::Quantize(*recording, quantize));
  if (!saved) {
    const std::string& message = saved.error().message;
    // Keeps the part after the last ": ", so "x.txt: No space left on device" becomes "No space
    // left on device"; the 2 skips the colon and the space. Without that mark the whole message is
    // shown.
    const auto colon = message.rfind(": ");
    Toast::ShowText(RecordController::kNotSavedToast +
                    (colon == std::string::npos ? message : message.substr(colon + 2)));
    return;
  }
  auto original =
      std::find_if(itemRecords.begin(), itemRecords.end(), [&id](const auto& entry) { return entry.first == id; });
  // Copied first, because the next statement moves the take it belongs to.
  const std::string newId = saved->id;
  // std::next may not be called on end(), hence the test. The insertion can move entries, so
  // recording must not be used after it.
  itemRecords.emplace(original == itemRecords.end() ? original : std::next(original), newId, std::move(*saved));
  RebuildList();
}

// The take is not consulted: the clip is looked up by pad id alone. An empty result tells the
// caller to leave the pad out.
std::string TabRecordController::getFileDrum(const Records&, const std::string& id) const {
  KitController* kits = kitController.Get();
  if (!kits) return {};
  auto file = kits->GetClipDrumKitActive(id);
  return file && Files::IsFile(*file) ? *file : std::string();
}

std::optional<JsonData> TabRecordController::KitDocument(const Records& recording) const {
  KitController* kits = kitController.Get();
  ItemKit* kit = nullptr;
  if (kits) {
    ItemKit* inUse = kits->GetKitInUse();
    if (inUse && inUse->id == recording.kitId) kit = inUse;
    // A take that names a kit uses this lookup alone, even when it gives null; the kit in use
    // counts only when the take's kit id is empty and equals its own.
    if (!recording.kitId.empty()) kit = kits->GetKitFromID(recording.kitId);
  }
  return kit ? kit->GetDataKitJson() : std::nullopt;
}

std::string TabRecordController::getVolDrum(const Records& recording, const std::string& id) const {
  if (auto document = KitDocument(recording)) {
    if (const JsonItemPad* pad = JsonDataExt::GetPad(*document, id)) {
      // vol is a percentage: 50 with a master of 1 gives 0.5. Export works out the same product
      // itself, so change both together.
      return ffmpeg_command::FormatNumber(DrumItem::volMasterDrum * static_cast<float>(pad->vol) / 100.0f);
    }
  }
  return "1";
}

// Expects encoderBusy to be set already. Collects the strikes, clears the scratch folder, makes
// the inputs, then hands the mix to the encoder, which reports through the callbacks.
void TabRecordController::Export(const Records& recording) {
  // A take touches the same pads again and again: each pad's file and volume
  // are looked up once, from the same kit document every input would read.
  const std::optional<JsonData> document = KitDocument(recording);
  struct PadInput {
    std::string file;
    float volume = 1;
  };
  std::map<std::string, PadInput> pads;
  std::vector<ShapedMixInputs::Strike> strikes;
  for (const Record& event : recording.itemRecord) {
    // Group switches make no sound, and pad stops are not passed to the mix: a strike carries its
    // start, level and strength, but no end.
    if (event.idDrum == "PADS_1" || event.idDrum == "PADS_2" || !event.Play) continue;
    auto pad = pads.find(event.idDrum);
    if (pad == pads.end()) {
      std::string file = getFileDrum(recording, event.idDrum);
      const JsonItemPad* entry = document ? JsonDataExt::GetPad(*document, event.idDrum) : nullptr;
      const float volume = entry ? DrumItem::volMasterDrum * static_cast<float>(entry->vol) / 100.0f : 1.0f;
      // A pad without a file is remembered as well, so it is looked up once and its strikes are
      // skipped below.
      pad = pads.emplace(event.idDrum, PadInput{std::move(file), volume}).first;
    }
    if (pad->second.file.empty()) continue;
    strikes.push_back({event.idDrum, pad->second.file, pad->second.volume, event.time, event.strength});
  }
  // Leaves before the scratch folder is cleared, so the last export's file remains when there is
  // nothing to mix.
  if (strikes.empty()) {
    encoderBusy = false;
    return;
  }
  const std::string folder = ShareFolder();
  // Has to come before Build and AddClick, which put their sounds into this folder.
  UtilFile::DeleteAllFilesInDirectory(folder);
  UtilFile::CreateDir(folder);
  // Shaped pads are mixed from sounds made for the export, in the same folder.
  std::vector<ffmpeg_command::MixInput> inputs =
      ShapedMixInputs::Build(strikes, document ? &*document : nullptr, folder);
  AddClick(recording, folder, inputs);
  // Can be empty although there were strikes: Build leaves out a shaped strike whose sound does
  // not decode or cannot be written.
  if (inputs.empty()) {
    encoderBusy = false;
    return;
  }
  const std::string output = folder + OutputName(recording) + ".wav";
  UtilFile::DeleteIfExits(output);
  const std::string command = ffmpeg_command::MixCommand(inputs, output);
  // A long take's command runs to megabytes: the log says what it is.
  constexpr std::size_t kLoggedChars = 1024;
  Log::Info(command.size() <= kLoggedChars
                ? command
                : "Export of " + std::to_string(inputs.size()) + " strikes of " + std::to_string(pads.size()) +
                      " pads to " + output + " (a mix command of " + std::to_string(command.size()) + " characters)");
  WeakHandle<TabRecordController> self(this);
  // The callbacks keep a copy of the recording, as the entry behind the reference may be deleted
  // or moved before the encoder ends, and a weak handle to the tab, which may be gone by then.
  FFMpegWrapper::ConcatAudioToMp3(
      command,
      [self, recording, output](const std::string& report) {
        if (auto* tab = self.Get()) tab->OnExported(recording, output, report);
      },
      [self](const std::string& error) {
        Log::Error(error);
        if (auto* tab = self.Get()) tab->encoderBusy = false;
        Toast::ShowText("Encode file to mp3 error!!");
      },
      nullptr);
}

void TabRecordController::AddClick(const Records& recording, const std::string& folder,
                                   std::vector<ffmpeg_command::MixInput>& inputs) {
  // Only a take played to the click has a beat to put it on.
  if (inputs.empty() || !recording.bpm || !Prefs::HasCurrent()) return;
  const SettingsStore& store = Prefs::Current();
  // A missing setting reads as 0, so the click is left out unless it was turned on.
  if (store.GetInt(Metronome::kInExportKey, 0) == 0) return;
  // Beats and volume come from the stored settings as they are now, while the tempo is the one
  // kept with the take.
  auto clicks = ClickMixInputs::Build(recording, store.GetInt(Metronome::kBeatsKey, Metronome::kDefaultBeats),
                                      store.GetFloat(Metronome::kVolumeKey, Metronome::kDefaultVolume), folder);
  if (!clicks) {
    // The strikes still go out; the log says why the click is not with them.
    Log::Error(clicks.error().message);
    return;
  }
  inputs.insert(inputs.end(), clicks->begin(), clicks->end());
}

void TabRecordController::OnExported(const Records& recording, const std::string& output, const std::string& report) {
  // Cleared before the checks, so a report other than "OK" or a missing file still frees the
  // exports.
  encoderBusy = false;
  if (report != "OK" || !Files::IsFile(output)) return;
  ShareFile(output, "Share Mp3 Record", recording);
}

void TabRecordController::ShareFile(const std::string& output, const std::string& subject, const Records& recording) {
  ShareRequest request{
      .filePath = output,
      .subject = subject,
      .text = "Recorded : " + recording.name + "\nAuthor : User",
      .link = storePagePrefix + Device::Instance().PackageId(),
  };
  // The result callback captures nothing, so it does not need the tab to be alive.
  ShareSheet::Current().Share(request, [](ShareResult result) {
    Log::Info(std::string("Share result: ") + ShareOutcomeName(result.outcome) + ", selected app: " + result.targetApp);
    if (result.outcome == ShareOutcome::Shared) Toast::Show("Record exported");
  });
}

// The overlay is the image's parent, so showing or hiding it takes the image along.
Node* TabRecordController::LoadingOverlay() const {
  Node* image = imgLoading.Get();
  return image ? image->Parent() : nullptr;
}

void TabRecordController::Update() {
  // The overlay follows encoderBusy from frame to frame, so code that changes the flag need not
  // touch the view; SetActive is called just on a difference.
  if (Node* overlay = LoadingOverlay(); overlay && overlay->IsActiveSelf() != encoderBusy)
    overlay->SetActive(encoderBusy);
  if (encoderBusy && isBackHeld && isBackHeld()) {
    StopAllTasks();
    FFMpegWrapper::Cancel();
    // Cleared here and not left to an encoder callback; the overlay is hidden in the same frame
    // too, since the check above has already run.
    encoderBusy = false;
    if (Node* overlay = LoadingOverlay()) overlay->SetActive(false);
  }
}

}  // namespace dp
