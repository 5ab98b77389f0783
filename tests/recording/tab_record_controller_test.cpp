/*
 * Drives the recordings tab on a running board and checks its rows, its playback, its WAV and MIDI
 * exports and its quantizing. The tests share one order: Build writes the kit and wires a tab that
 * is still switched off, Save puts takes on disk, and Show switches the tab on so that it lists
 * them. An export leaves as an Execute call on the bridge and ends with a message to the wrapper's
 * object, which then leads to a request on the share sheet. Most tests send that message
 * themselves through Report; two put the real desktop converter behind the bridge and compare the
 * samples it mixes.
 */
#include "recording/tab_record_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "board/board_fixture.h"
#include "editing/ffmpeg_command.h"
#include "editing/ffmpeg_wrapper.h"
#include "host/converter/desktop_converter.h"
#include "platform/list_row.h"
#include "services/audio/audio_clip.h"
#include "services/bridge/bridge_messages.h"
#include "services/bridge/bridge_registry.h"
#include "services/device/recording_share_sheet.h"
#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"
#include "services/midi/midi_note_map.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"
#include "support/smf_reader.h"

namespace dp {
namespace {

// The recording bridge for everything but the converter, which is the real
// desktop one.
class ConverterBridge : public Bridge {
 public:
  // The converter is registered in a registry of its own under the wrapper's class name, so both
  // lookups below can pick it by that name alone.
  ConverterBridge(std::shared_ptr<RecordingBridge> others) : others_(std::move(others)) {
    RegisterDesktopConverter(converter_, FFMpegWrapper::classJavaBridge);
  }
  // FindClass and CallStatic must split on the same name: a class found in one registry is handed
  // back to CallStatic, which has to reach the same side again.
  Result<JavaClass> FindClass(const std::string& name) override {
    return name == FFMpegWrapper::classJavaBridge ? converter_.FindClass(name) : others_->FindClass(name);
  }
  Result<BridgeValue> CallStatic(const JavaClass& javaClass, const std::string& method, BridgeReturn returns,
                                 const BridgeArgs& args) override {
    if (javaClass.name == FFMpegWrapper::classJavaBridge)
      return converter_.CallStatic(javaClass, method, returns, args);
    return others_->CallStatic(javaClass, method, returns, args);
  }

 private:
  // Shared with the fixture, so toasts and other calls made while the real converter is in place
  // still land in the bridge the tests read.
  std::shared_ptr<RecordingBridge> others_;
  BridgeRegistry converter_;
};

// A mono 16-bit 44100 Hz WAV of the given samples.
std::vector<std::uint8_t> Wav(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  // Writes the lowest byte first, as WAV wants its numbers: put(44100, 4) gives 44 AC 00 00.
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  // Copies exactly four characters, the length of a chunk tag; this is why "fmt " carries a
  // trailing space.
  const auto text = [&bytes](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  text("RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36. For 3000
  // samples data is 6000, this field 6036 and the whole file 6044 bytes.
  put(36 + data, 4);
  text("WAVE");
  text("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(44100, 4);
  // Bytes a second, 44100 samples of 2 bytes; the next field is the size of one mono frame, also 2
  // bytes.
  put(88200, 4);
  put(2, 2);
  put(16, 2);
  text("data");
  put(data, 4);
  for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
  return bytes;
}

class RecordingsTab : public BoardTest {
 protected:
  RecordingsTab() {
    // A static flag that outlives a test. It is cleared here and again in the destructor, so no
    // test starts with a wrapper that an earlier one has set up.
    FFMpegWrapper::isInit = false;
    ShareSheet::SetCurrent(shares);
    DeviceFacts facts = Device::Instance().Facts();
    // Enough memory for an export to be accepted; the low memory test lowers it. The package id
    // below becomes the end of the link that a share carries.
    facts.totalMemoryMB = 4000;
    facts.packageId = "org.example.drums";
    Device::Instance().SetFacts(facts);
  }
  ~RecordingsTab() override {
    ShareSheet::SetCurrent(nullptr);
    FFMpegWrapper::isInit = false;
  }

  // Takes the kit as a parameter because it has to be complete before the board starts: a test
  // that wants another start or choke changes its copy first and passes it in.
  void Build(const JsonData& kit = MakeKit()) {
    WriteKit(kit);
    StartBoard();
    Node& view = engine->Screen().AddChild("List");
    view.Add<RectTransform>().size = {800, 600};
    auto& scroll = view.Add<ScrollList>();
    content = &view.AddChild("Content");
    content->Add<RectTransform>();
    scroll.SetContent(*content);
    overlay = &engine->Screen().AddChild("Overlay");
    overlay->SetActive(false);
    Node& spinner = overlay->AddChild("imgLoading");
    spinner.Add<ImageView>();
    tabNode = &engine->Screen().AddChild("TabRecord");
    // Switched off before the controller is added and left so until Show, so that the fields below
    // are set and the takes are on disk before the tab lists anything.
    tabNode->SetActive(false);
    tab = &tabNode->Add<TabRecordController>();
    tab->content = content;
    // Each call builds a fresh row. The ListRow pointers refer to children of that same row, so
    // they live as long as it does, and the tests find the buttons by the child names given here.
    tab->objItem = NodeTemplate([] {
      auto row = std::make_unique<Node>("Row");
      row->Add<RectTransform>();
      row->Add<Button>();
      auto& parts = row->Add<ListRow>();
      parts.title = &row->AddChild("Title").Add<TextLabel>();
      parts.subtitle = &row->AddChild("Title Kit").Add<TextLabel>();
      parts.btnDelete = &row->AddChild("Delete").Add<Button>();
      parts.btnShare = &row->AddChild("Share").Add<Button>();
      parts.btnExportMidi = &row->AddChild("ExportMidi").Add<Button>();
      parts.btnQuantize = &row->AddChild("Quantize").Add<Button>();
      return row;
    });
    // The board's own playback, which is why a click on a row shows up in board->playing.
    tab->boardPlayback = &board->playback;
    tab->kitController = kits;
    tab->imgLoading = &spinner;
    // Reads the flag at each call, so a test holds or releases the back key just by setting
    // backHeld.
    tab->isBackHeld = [this] { return backHeld; };
    tab->storePagePrefix = "https://store.example/?id=";
  }
  void Show() {
    tabNode->SetActive(true);
    Step();
  }
  // Writes the file directly, so CounterRecorded does not move. The kit's name is not set, which
  // means the name shown in a row comes from looking up kitId. The length is 2 seconds whatever
  // the events say.
  void Save(const std::string& id, const std::string& kitId, std::vector<Record> events) {
    Records take;
    take.name = "Record " + id;
    take.id = id;
    take.kitId = kitId;
    take.timeLength = 2;
    take.itemRecord = std::move(events);
    std::filesystem::create_directories(dataDir + "/UserRecord");
    ASSERT_TRUE(Files::WriteText(dataDir + "/UserRecord/" + id + ".txt", take.ToJson()));
  }
  std::string Kit(const std::string& file) const { return dataDir + "/" + KitController::kDefaultKitPath + "/" + file; }
  // The command lines given to the converter since the bridge was last cleared. Tests that export
  // twice rely on the list growing: the second export is at index 1.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const auto& call : bridge->CallsOf("Execute")) commands.push_back(std::get<JavaString>(call.args.at(0)).text);
    return commands;
  }
  // Plays the converter's part: sends its report to the wrapper's object, then runs a frame so the
  // tab can act on it.
  void Report(const std::string& method, const std::string& text) {
    Engine::SendMessage(FFMpegWrapper::kObjectName, method, text);
    Step();
  }

  std::shared_ptr<RecordingShareSheet> shares = std::make_shared<RecordingShareSheet>();
  Node* content = nullptr;
  Node* overlay = nullptr;
  Node* tabNode = nullptr;
  TabRecordController* tab = nullptr;
  bool backHeld = false;
};

// Five files, two rows: a take without events, a text cut off in the middle and one that is not
// JSON are all left out of the list.
TEST_F(RecordingsTab, ListsReadableRecordingsAndDeletesThem) {
  Build();
  Save("UserRecord_1", "DefaultKit", {{0, "pads_1_a0", false, true}});
  Save("UserRecord_2", "Gone", {{0, "pads_1_a1", false, true}});
  Save("UserRecord_3", "DefaultKit", {});
  ASSERT_TRUE(Files::WriteText(dataDir + "/UserRecord/UserRecord_4.txt", "{\"a\""));
  ASSERT_TRUE(Files::WriteText(dataDir + "/UserRecord/UserRecord_5.txt", "{not a recording at all}"));
  Show();
  ASSERT_EQ(content->ChildCount(), 2u);
  EXPECT_EQ(content->Child(0).Name(), "UserRecord_1");
  EXPECT_EQ(content->Child(0).FindChild("Title")->Get<TextLabel>()->text, "Record UserRecord_1");
  EXPECT_EQ(content->Child(0).FindChild("Title Kit")->Get<TextLabel>()->text, "Kit: Belvaro");
  // No kit in the catalogue has the id "Gone"; the take is listed all the same.
  EXPECT_EQ(content->Child(1).FindChild("Title Kit")->Get<TextLabel>()->text, "Kit: NULL");
  // The second row sits one step of 202 below the first, at -300, while the content's height
  // counts 205 a row plus 10, so 420 for two. The two steps differ and cannot be derived from each
  // other.
  EXPECT_EQ(RectTransform::Of(content->Child(1)).localPosition.y, -98 - 202);
  EXPECT_EQ(RectTransform::Of(*content).size.y, 10 + 205 * 2);

  content->Child(0).Get<Button>()->Click();
  EXPECT_EQ(board->playing, Playing::PlayRecorded);
  board->btnClickStop();

  content->Child(0).FindChild("Delete")->Get<Button>()->Click();
  Step();
  EXPECT_FALSE(std::filesystem::exists(dataDir + "/UserRecord/UserRecord_1.txt"));
  ASSERT_EQ(content->ChildCount(), 1u);
  EXPECT_EQ(content->Child(0).Name(), "UserRecord_2");
  // A recording whose file has gone stays listed until deleted here.
  std::filesystem::remove(dataDir + "/UserRecord/UserRecord_2.txt");
  tabNode->SetActive(false);
  Show();
  EXPECT_EQ(content->ChildCount(), 1u);
}

// A long take is listed from its head and read whole when it is played; one
// whose tail does not read goes off the list then, saying so.
TEST_F(RecordingsTab, ALongTakeIsListedFromItsHeadAndReadWholeToPlay) {
  Build();
  std::vector<Record> strikes;
  // One strike every 0.02 s, up to about 800 s, which makes the text long enough for the tab to
  // list it without reading all of it.
  for (int i = 0; i < 40'000; ++i) strikes.push_back({0.02f * static_cast<float>(i), "pads_1_a0", false, true});
  Save("UserRecord_1", "DefaultKit", strikes);
  Save("UserRecord_2", "DefaultKit", strikes);
  const std::string second = dataDir + "/UserRecord/UserRecord_2.txt";
  std::string text = *Files::ReadText(second);
  // Cutting the last 100 characters leaves the head intact but the JSON unclosed: enough for a
  // row, not for a full read.
  text.resize(text.size() - 100);
  ASSERT_TRUE(Files::WriteText(second, text));
  Show();
  ASSERT_EQ(content->ChildCount(), 2u);

  content->Child(0).Get<Button>()->Click();
  EXPECT_EQ(board->playing, Playing::PlayRecorded);
  ASSERT_TRUE(board->recorded);
  // The count proves that the whole file was read for playing, not just the head that gave the
  // row.
  EXPECT_EQ(board->recorded->itemRecord.size(), strikes.size());
  board->btnClickStop();

  LogCapture log;
  // Quiet while the expected warning is raised; the capture still receives it, as the check below
  // shows. The row is gone right after the click, without a frame in between.
  Log::SetQuiet(true);
  content->Child(1).Get<Button>()->Click();
  Log::SetQuiet(false);
  EXPECT_EQ(board->playing, Playing::None);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Recording " + second + " skipped"));
  ASSERT_EQ(content->ChildCount(), 1u);
  EXPECT_EQ(content->Child(0).Name(), "UserRecord_1");
}

TEST_F(RecordingsTab, EveryTouchBecomesOneInputOfTheMix) {
  Build();
  // Gives the group event a sound file of its own name. If the export took "PADS_1" for a pad, it
  // would find this file and the mix would have a fourth input.
  ASSERT_TRUE(Files::WriteText(Kit("PADS_1.wav"), "RIFF"));
  // Halves the pads' level of 0.8, so the inputs below are expected at 0.5 * 0.8 = 0.4.
  DrumManager::volMasterDrum = 0.5f;
  // Five events make three inputs: the group event and the stop at 0.75 s give none, and the two
  // strikes of a0 give one each. The delays are in milliseconds, so 1.25 s becomes "1250".
  Save("UserRecord_1", "DefaultKit",
       {{0.0f, "pads_1_a0", false, true},
        {0.25f, "PADS_1", false, true},
        {0.5f, "pads_1_b1", false, true},
        {0.75f, "pads_1_b1", false, false},
        {1.25f, "pads_1_a0", false, true}});
  Save("UserRecord_2", "Gone", {{0.5f, "pads_1_a0", false, true}});
  Show();
  tab->Share("UserRecord_1");
  EXPECT_TRUE(tab->encoderBusy);
  Step();
  EXPECT_TRUE(overlay->IsActiveSelf());
  const std::string output = dataDir + "/ShareKit/Record UserRecord_1.wav";
  const auto expected = ffmpeg_command::MixCommand(
      {{Kit("pads_1_a0.wav"), "0.4", "0"}, {Kit("pads_1_b1.wav"), "0.4", "500"}, {Kit("pads_1_a0.wav"), "0.4", "1250"}},
      output);
  ASSERT_EQ(Commands(), std::vector<std::string>{expected});
  EXPECT_NE(expected.find("amix=3:"), std::string::npos);

  // Busy: a second share waits its turn.
  tab->Share("UserRecord_2");
  // The second share is dropped, not queued: once the first has ended encoderBusy is false, and
  // the take has to be shared again below.
  EXPECT_EQ(Commands().size(), 1u);

  // No converter runs behind the recording bridge, so the test puts the output file in place
  // before it reports success.
  ASSERT_TRUE(Files::WriteText(output, "RIFF"));
  Report("OnSuccess", "OK");
  EXPECT_FALSE(tab->encoderBusy);
  Step();
  EXPECT_FALSE(overlay->IsActiveSelf());
  ASSERT_EQ(shares->Requests().size(), 1u);
  EXPECT_EQ(shares->Requests()[0].filePath, output);
  EXPECT_EQ(shares->Requests()[0].subject, "Share Mp3 Record");
  EXPECT_EQ(shares->Requests()[0].text, "Recorded : Record UserRecord_1\nAuthor : User");
  EXPECT_EQ(shares->Requests()[0].link, "https://store.example/?id=org.example.drums");

  // The recording's kit is gone: every input at volume 1.
  tab->Share("UserRecord_2");
  ASSERT_EQ(Commands().size(), 2u);
  // Without its kit neither the pad's level nor the master volume of 0.5 is applied, and the sound
  // is taken from the default kit's folder.
  EXPECT_EQ(Commands()[1], ffmpeg_command::MixCommand({{Kit("pads_1_a0.wav"), "1", "500"}},
                                                      dataDir + "/ShareKit/Record UserRecord_2.wav"));
  LogCapture log;
  Report("OnError", "mix failed");
  // A failure must release the tab as a success does, or no later export could start. The number
  // of share requests stays at 1.
  EXPECT_FALSE(tab->encoderBusy);
  EXPECT_EQ(Toasts().back(), "Encode file to mp3 error!!");
  EXPECT_TRUE(log.Has(LogLevel::Error, "mix failed"));
  EXPECT_EQ(shares->Requests().size(), 1u);
}

TEST_F(RecordingsTab, LowMemoryNoSoundsAndTheBackKeyEndTheExport) {
  Build();
  Save("UserRecord_1", "DefaultKit", {{0.5f, "pads_1_a0", false, true}});
  Save("UserRecord_2", "DefaultKit", {{0.5f, "pads_9_z9", false, true}});
  Show();
  DeviceFacts facts = Device::Instance().Facts();
  // 1700 MB is refused and 1800 MB below is accepted, so the limit lies between the two. A refusal
  // comes before the tab goes busy and before any command is sent.
  facts.totalMemoryMB = 1700;
  Device::Instance().SetFacts(facts);
  tab->Share("UserRecord_1");
  EXPECT_EQ(Toasts().back(), "Device not support!!");
  EXPECT_FALSE(tab->encoderBusy);
  EXPECT_TRUE(Commands().empty());

  facts.totalMemoryMB = 1800;
  Device::Instance().SetFacts(facts);
  tab->Share("UserRecord_2");  // no pad of it has a sound: over at once
  EXPECT_FALSE(tab->encoderBusy);
  EXPECT_TRUE(Commands().empty());

  tab->Share("UserRecord_1");
  Step();
  EXPECT_TRUE(overlay->IsActiveSelf());
  // Counted beforehand, because the check is that the back key adds exactly one Cancel, whatever
  // was recorded earlier.
  const std::size_t cancels = bridge->CallsOf("Cancel").size();
  backHeld = true;
  Step();
  EXPECT_FALSE(tab->encoderBusy);
  EXPECT_FALSE(overlay->IsActiveSelf());
  EXPECT_EQ(bridge->CallsOf("Cancel").size(), cancels + 1);
  // A report the converter still sends is handled as usual.
  backHeld = false;
  // The report comes after the cancel and its text is not "OK", so nothing is shared.
  Report("OnSuccess", "not OK");
  EXPECT_TRUE(shares->Requests().empty());
}

TEST_F(RecordingsTab, TheExportedWavIsTheMixOfItsPadsSounds) {
  Build();
  auto converter = std::make_shared<ConverterBridge>(bridge);
  Bridge::SetCurrent(converter);
  // The real converter reports through this sink. Passing its messages on to the engine does what
  // Report does by hand in the other tests.
  BridgeMessages::SetSink([](const std::string& object, const std::string& method, const std::string& text) {
    Engine::SendMessage(object, method, text);
  });
  std::vector<std::int16_t> kick(3000), snare(2000);
  for (std::size_t i = 0; i < kick.size(); ++i) kick[i] = static_cast<std::int16_t>(20000 * std::sin(i * 0.05));
  // The subtraction is done in unsigned arithmetic and wraps below zero; the cast to 16 bits
  // brings the sign back. For i = 1 it is 7919 - 15000 = -7081, and the values stay within -15000
  // to 14999.
  for (std::size_t i = 0; i < snare.size(); ++i) snare[i] = static_cast<std::int16_t>((i * 7919) % 30000 - 15000);
  ASSERT_TRUE(Files::WriteBytes(Kit("pads_1_a0.wav"), Wav(kick)));
  ASSERT_TRUE(Files::WriteBytes(Kit("pads_2_c3.wav"), Wav(snare)));
  // Times that are whole samples, so the delay rounding cannot move a hit.
  Save("UserRecord_1", "DefaultKit",
       {{0.0f, "pads_1_a0", false, true}, {0.02f, "pads_2_c3", false, true}, {0.05f, "pads_1_a0", false, true}});
  Show();
  tab->Share("UserRecord_1");
  // Each round waits for open work and then runs a frame in which its result can be handled. The
  // limit of 500 rounds turns an export that never finishes into a failed check below.
  for (int i = 0; i < 500 && tab->encoderBusy; ++i) {
    MainThreadQueue::Instance().WaitForOpenWork();
    Step();
  }
  ASSERT_FALSE(tab->encoderBusy);
  ASSERT_EQ(shares->Requests().size(), 1u);
  auto mixed = AudioClip::Decode(shares->Requests()[0].filePath);
  ASSERT_TRUE(mixed) << mixed.error().message;
  ASSERT_EQ((*mixed)->sampleRate(), 44100);
  // The last kick starts at sample 2205 and runs for 3000, so 5205 in all. The snare covers 882 to
  // 2881, so add never writes past the end.
  std::vector<double> expected(static_cast<std::size_t>(0.05 * 44100) + kick.size(), 0.0);
  const auto add = [&expected](const std::vector<std::int16_t>& sound, std::size_t at) {
    // Sounds are summed at the pads' level of 0.8 and not divided by the number of inputs, so a
    // mix that scaled them down would fail here.
    for (std::size_t i = 0; i < sound.size(); ++i) expected[at + i] += 0.8 * sound[i] / 32768.0;
  };
  add(kick, 0);
  add(snare, static_cast<std::size_t>(0.02 * 44100));
  add(kick, static_cast<std::size_t>(0.05 * 44100));
  ASSERT_GE(static_cast<std::size_t>((*mixed)->frames()), expected.size());
  double worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // From 2205 to 2881 all three sounds overlap and could add up to 0.8 * (20000 + 15000 + 20000)
    // = 44000, beyond the 16-bit range. The expected value is therefore clipped as the file's
    // samples are.
    const double want = std::clamp(expected[i], -1.0, 32767.0 / 32768.0);
    worst = std::max(worst, std::abs((*mixed)->data()[i] - want));
  }
  // One step of a 16-bit sample is allowed for rounding, plus a trace for the floating-point sums.
  EXPECT_LE(worst, 1.0 / 32768.0 + 1e-9);
  BridgeMessages::SetSink(nullptr);
  Bridge::SetCurrent(bridge);
}

// A take exported sounds as it was played: a pad's start is where its sound
// begins, and a strike of another pad of its choke number ends it.
TEST_F(RecordingsTab, TheExportHonoursAPadsStartAndChoke) {
  JsonData kit = MakeKit();
  kit.pads_1->a0->startMs = 10;  // 441 frames
  // Both pads get the same choke number, so the snare at 0.02 s cuts the kick off.
  kit.pads_1->a0->choke = 1;
  kit.pads_2->c3->choke = 1;
  Build(kit);
  auto converter = std::make_shared<ConverterBridge>(bridge);
  Bridge::SetCurrent(converter);
  BridgeMessages::SetSink([](const std::string& object, const std::string& method, const std::string& text) {
    Engine::SendMessage(object, method, text);
  });
  std::vector<std::int16_t> kick(3000), snare(2000);
  for (std::size_t i = 0; i < kick.size(); ++i) kick[i] = static_cast<std::int16_t>(20000 * std::sin(i * 0.05));
  for (std::size_t i = 0; i < snare.size(); ++i) snare[i] = static_cast<std::int16_t>((i * 7919) % 30000 - 15000);
  ASSERT_TRUE(Files::WriteBytes(Kit("pads_1_a0.wav"), Wav(kick)));
  ASSERT_TRUE(Files::WriteBytes(Kit("pads_2_c3.wav"), Wav(snare)));
  Save("UserRecord_1", "DefaultKit", {{0.0f, "pads_1_a0", false, true}, {0.02f, "pads_2_c3", false, true}});
  Show();
  tab->Share("UserRecord_1");
  for (int i = 0; i < 500 && tab->encoderBusy; ++i) {
    MainThreadQueue::Instance().WaitForOpenWork();
    Step();
  }
  ASSERT_FALSE(tab->encoderBusy);
  ASSERT_EQ(shares->Requests().size(), 1u);
  auto mixed = AudioClip::Decode(shares->Requests()[0].filePath);
  ASSERT_TRUE(mixed) << mixed.error().message;
  const float* out = (*mixed)->data();
  // The snare starts at frame 882 and is 2000 frames long; it has to be in the file to its end.
  ASSERT_GE((*mixed)->frames(), 882 + 2000);
  // Past its 2 ms fade-in the kick plays from its frame 441.
  for (std::size_t i = 100; i < 800; ++i) ASSERT_NEAR(out[i], 0.8 * kick[441 + i] / 32768.0, 3e-4) << i;
  // From 3 ms after the snare's strike on, the snare alone.
  for (std::size_t i = 882 + 140; i < 882 + 2000; ++i) ASSERT_NEAR(out[i], 0.8 * snare[i - 882] / 32768.0, 3e-4) << i;
  BridgeMessages::SetSink(nullptr);
  Bridge::SetCurrent(bridge);
}

// The MIDI file goes out through the share sheet as the WAV does, with the
// pads' notes from the controller map; no converter runs for it.
TEST_F(RecordingsTab, ExportMidiSharesTheTakeAsAMidiFileOfTheMapsNotes) {
  Build();
  // The text names just one pad. The 35 expected for pads_2_c3 below does not come from it.
  const MidiNoteMap map = MidiNoteMap::Parse("36 pads_1_a0\n", "map", nullptr);
  // Hands out a pointer to the test's local map, so it may be called only while this test's body
  // runs.
  tab->noteMap = [&map] { return &map; };
  Save("UserRecord_1", "DefaultKit",
       {{0, "PADS_1", false, true},
        {0.1f, "pads_1_a0", false, true},
        {0.46f, "pads_2_c3", false, true},
        {0.9f, "pads_1_a0", false, true}});
  Show();
  content->Child(0).FindChild("ExportMidi")->Get<Button>()->Click();
  Step();
  EXPECT_TRUE(Commands().empty());
  ASSERT_EQ(shares->Requests().size(), 1u);
  const ShareRequest& request = shares->Requests()[0];
  EXPECT_EQ(request.filePath, dataDir + "/ShareKit/Record UserRecord_1.mid");
  EXPECT_EQ(request.subject, "Share Midi Record");
  EXPECT_EQ(request.text, "Recorded : Record UserRecord_1\nAuthor : User");
  auto bytes = Files::ReadBytes(request.filePath);
  ASSERT_TRUE(bytes);
  const test::SmfFile file = test::ReadSmf(*bytes);
  ASSERT_EQ(file.error, "");
  // Four events, three notes: the group event does not become one.
  ASSERT_EQ(file.noteOns.size(), 3u);
  const int notes[] = {36, 35, 36};
  const double times[] = {0.1, 0.46, 0.9};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(file.noteOns[i].channel, 10);
    EXPECT_EQ(file.noteOns[i].note, notes[i]);
    // A MIDI file keeps times in whole ticks, so a recorded time may shift a little; a millisecond
    // is allowed.
    EXPECT_NEAR(file.noteOns[i].seconds, times[i], 0.001);
  }
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Record exported"}) << "the export says it succeeded";
  // A share given up says nothing.
  shares->SetResult({ShareOutcome::NotShared, ""});
  content->Child(0).FindChild("ExportMidi")->Get<Button>()->Click();
  Step();
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Record exported"});
  // Not while a WAV export holds the scratch folder.
  tab->encoderBusy = true;
  tab->ExportMidi("UserRecord_1");
  // One request from the finished share and one from the share given up; the call made while busy
  // adds none.
  EXPECT_EQ(shares->Requests().size(), 2u);
}

// Quantize saves a new take after the original, which stays byte for byte
// as it was; the new one has an id of its own and says its grid.
TEST_F(RecordingsTab, QuantizeListsANewTakeBesideAnUnchangedOriginal) {
  Build();
  Save("UserRecord_1", "DefaultKit", {{0, "PADS_1", false, true}, {0.14f, "pads_1_a0", false, true}});
  Save("UserRecord_2", "DefaultKit", {{0.3f, "pads_1_a1", false, true}, {0.61f, "pads_1_a2", false, true}});
  // Save leaves the counter alone, so it is set to match the two files; the quantized take then
  // becomes UserRecord_3.
  store->SetInt("CounterRecorded", 2);
  const std::string original = *Files::ReadText(dataDir + "/UserRecord/UserRecord_1.txt");
  Show();
  content->Child(0).FindChild("Quantize")->Get<Button>()->Click();
  Step();
  EXPECT_EQ(*Files::ReadText(dataDir + "/UserRecord/UserRecord_1.txt"), original);
  ASSERT_EQ(content->ChildCount(), 3u);
  EXPECT_EQ(content->Child(0).Name(), "UserRecord_1");
  // The new row goes directly after its original, so the order is 1, 3, 2 and not that of the ids.
  EXPECT_EQ(content->Child(1).Name(), "UserRecord_3");
  EXPECT_EQ(content->Child(2).Name(), "UserRecord_2");
  EXPECT_EQ(content->Child(1).FindChild("Title")->Get<TextLabel>()->text, "Record UserRecord_1 (quantized 1/16)");
  auto saved = Records::Read(dataDir + "/UserRecord/UserRecord_3.txt");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->id, "UserRecord_3");
  // 0.14 s moves to 0.125 s, the length of a sixteenth at 120 beats a minute.
  EXPECT_FLOAT_EQ(saved->itemRecord.at(1).time, 0.125f);
  EXPECT_EQ(store->GetInt("CounterRecorded"), 3);

  // A take that cannot be written says why and lists nothing new.
  tab->quantize.grid = QuantizeGrid::Eighth;
  // The folder is moved away and a plain file takes its name, so nothing can be written below that
  // path.
  std::filesystem::rename(dataDir + "/UserRecord", dataDir + "/aside");
  ASSERT_TRUE(Files::WriteText(dataDir + "/UserRecord", "in the way"));
  LogCapture log;
  Log::SetQuiet(true);
  tab->Quantize("UserRecord_2");
  Log::SetQuiet(false);
  EXPECT_EQ(content->ChildCount(), 3u);
  // Stops the test if there is no toast, since back() on an empty vector is undefined. The reason
  // after the prefix comes from the failed write, so just the start is compared.
  ASSERT_FALSE(Toasts().empty());
  EXPECT_TRUE(Toasts().back().starts_with("Record not saved!! ")) << Toasts().back();
}

}  // namespace
}  // namespace dp
