/*
 * Drives the pad edit dialog from opening to closing and judges it by what it leaves behind: the
 * saved kit document, the bytes of the pad's sound file, the toasts and the calls recorded on the
 * bridge. StartEditing comes first in the dialog tests, since it builds the nodes they use and
 * empties the bridge. A picked sound takes one of two roads, chosen by SetMemory. On the small
 * device the app decodes it while frames are stepped; on the big one the test plays the converter,
 * writing the temporary file and sending the report itself. The last test needs no board and moves
 * two sliders through CutPointDrag.
 */
#include <sndfile.h>

#include <string>
#include <vector>

#include "editing/cut_point_drag.h"
#include "editing/pad_shaping_panel.h"
#include "editing_fixture.h"
#include "kits/kit_history.h"
#include "services/audio/audio_test_files.h"
#include "services/audio/wav_encoder.h"
#include "services/ui/rect_transform.h"

namespace dp {
namespace {

// Adds real sound files to pick from and a view of the file behind pads_1_a0, the pad StartEditing
// selects by default. In the conversion tests that file starts as the four bytes "RIFF", so
// reading "RIFF" again means the sound was not replaced.
class DialogEditItemTest : public EditingTest {
 protected:
  // A sound file of the given libsndfile format in the test's folder.
  std::string Sound(const std::string& name, int format, int channels, int rate, double seconds = 0.2) {
    const std::string path = (root / name).string();
    // The frame count is cut to a whole number: 0.2 s at 48000 gives 9600 frames, for each
    // channel.
    const int frames = static_cast<int>(seconds * rate);
    EXPECT_TRUE(test::WriteSound(path, format, channels, rate, test::Sine(frames, channels, rate, 440)));
    return path;
  }
  std::string PadFile() const { return KitFolder() + "pads_1_a0.wav"; }
  // A deleted file reads as "<missing>", which keeps it apart from an empty one in a failed
  // comparison.
  std::string PadBytes() const { return Files::ReadText(PadFile()).value_or("<missing>"); }
};

TEST_F(DialogEditItemTest, OpensOnlyInEditModeForAnEditedPadAndNotTwice) {
  StartEditing();
  // First gate: edit mode is on but no pad is selected.
  board->drumEdit.Reset();
  edit->Open();
  EXPECT_FALSE(edit->isShow);

  // Second gate: the pad is selected again after FinishEdit, so the missing edit mode alone can
  // keep the dialog shut.
  board->drumEdit = &PadOf("pads_1_a0");
  board->FinishEdit();
  board->drumEdit = &PadOf("pads_1_a0");
  edit->Open();
  EXPECT_FALSE(edit->isShow);

  board->OnClickEdit();
  board->drumEdit = &PadOf("pads_1_a0");
  edit->Open();
  ASSERT_TRUE(edit->isShow);
  // The typed text is a marker. Had the second Open filled the controls again, the pad's own label
  // would be back in its place.
  input->SetText("typed");
  edit->Open();
  EXPECT_EQ(input->Text(), "typed") << "a second Open must not reset the dialog";
}

TEST_F(DialogEditItemTest, ShowsThePadAndTheBuiltInSkinsWhenTheKitHasNone) {
  JsonData kit = MakeKit();
  // The fields are name, colour, volume, loop and label. Colour 5 doubles as the index into the
  // skin list, so the preview below must show skinPadsDefault[5].
  kit.pads_2->At(Pad::b3) = JsonItemPad{"b3", 5, 64, true, "Snare"};
  StartEditing(kit, "pads_2_b3");
  edit->Open();
  Node& node = edit->GetNode();
  EXPECT_EQ(node.FindDescendant("txtTitile")->Get<TextLabel>()->text, "PADS_2_B3");
  EXPECT_EQ(input->Text(), "Snare");
  EXPECT_FLOAT_EQ(slider->Value(), 64);
  EXPECT_EQ(edit->idColor, 5);
  EXPECT_TRUE(edit->isLoop);
  // The loop state shows on the second child, the node StartEditing names "Mark", and not on the
  // background before it.
  EXPECT_EQ(node.FindDescendant("btnLoopSound")->Child(1).Get<ImageView>()->color, kLoopOn);
  EXPECT_EQ(node.FindDescendant("ImageSkin")->Get<ImageView>()->resource, board->skinPadsDefault[5]);
  Node* images = node.FindDescendant("PadsImage");
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(images->Child(i).Get<ImageView>()->resource, board->skinPadsDefault[i]) << i;
    // A built-in skin is shown through its resource, so a loaded image must be absent.
    EXPECT_EQ(images->Child(i).Get<ImageView>()->image, nullptr) << i;
  }
}

TEST_F(DialogEditItemTest, CloseWritesTheTruncatedVolumeSkinLabelAndLoopOfThatPadOnly) {
  StartEditing();
  const JsonData before = SavedKit();
  edit->Open();
  // 73.9 tells cutting from rounding: the saved volume must be 73, where rounding would give 74.
  slider->SetValue(73.9f);
  edit->OnChangeVol();
  EXPECT_FLOAT_EQ(PadOf("pads_1_a0").volume, 73.9f) << "a test play uses the unrounded value";
  input->SetText("Kick");
  edit->OnClickPadsImage(6);
  // An odd number of clicks leaves the flag flipped: off, then on, off and on again.
  edit->OnClickCekLoop();
  edit->OnClickCekLoop();
  edit->OnClickCekLoop();
  edit->Close();

  JsonData expected = before;
  // Only this entry of the earlier document is exchanged before the whole kits are compared, so a
  // change to another pad fails the test as well.
  expected.pads_1->At(Pad::a0) = JsonItemPad{"a0", 6, 73, true, "Kick"};
  EXPECT_EQ(SavedKit(), expected);
  DrumItem& pad = PadOf("pads_1_a0");
  EXPECT_FLOAT_EQ(pad.volume, 73);
  EXPECT_EQ(pad.color(), 6);
  EXPECT_TRUE(pad.loop());
  EXPECT_EQ(pad.text(), "Kick");
  // Closing loads the pad once, from its own unchanged file. The bridge was emptied at the end of
  // StartEditing, so this load and the counts below cover only the time from Open to Close.
  EXPECT_EQ(LoadedPaths("pads_1_a0"), std::vector<std::string>{PadFile()});
  EXPECT_EQ(bridge->CallsOf("RestartAudioStream").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("ShowBanner").size(), 1u);
  EXPECT_FALSE(edit->isShow);
  EXPECT_FALSE(edit->GetNode().IsActiveSelf());
}

// The shaping controls show the pad's values as the dialog opens; what they
// hold as it closes reaches the kit document and the pad's next load, while
// its layers are kept.
TEST_F(DialogEditItemTest, TheShapingControlsShowThePadAndCloseWritesThemAndLoadsThePadShaped) {
  JsonData kit = MakeKit();
  JsonItemPad& entry = *kit.pads_1->a0;
  entry.pitch = 5;
  entry.choke = 2;
  // This dialog has no layers panel, so the layer can survive only if Close leaves alone what it
  // has no control for.
  entry.layers = {{"soft.wav", 0, 0.5, 1}};
  StartEditing(kit);
  // StartEditing builds no shaping panel. The sliders are handed over before Bind, and the panel
  // reaches the dialog before Open, which fills the controls from the pad.
  Node& panelNode = engine->Screen().AddChild("Shaping");
  auto& shaping = panelNode.Add<PadShapingPanel>();
  std::array<Slider*, PadShapingPanel::kControls> sliders{};
  for (int c = 0; c < PadShapingPanel::kControls; ++c) {
    sliders[c] = &panelNode.AddChild("Slider").Add<Slider>();
    shaping.sliders[c] = sliders[c];
  }
  shaping.Bind();
  edit->shapingPanel = &shaping;
  edit->Open();
  EXPECT_FLOAT_EQ(sliders[PadShapingPanel::Pitch]->Value(), 5);
  EXPECT_FLOAT_EQ(sliders[PadShapingPanel::Choke]->Value(), 2);
  EXPECT_FLOAT_EQ(sliders[PadShapingPanel::Pan]->Value(), 0);
  // Pitch is kept to a tenth, so -7.26 is saved as -7.3, and the same figure must appear in the
  // text sent with the load.
  sliders[PadShapingPanel::Pitch]->SetValue(-7.26f);
  sliders[PadShapingPanel::Pan]->SetValue(-100);
  sliders[PadShapingPanel::Start]->SetValue(250);
  sliders[PadShapingPanel::End]->SetValue(100);  // before the start: to the end
  sliders[PadShapingPanel::Decay]->SetValue(800);
  sliders[PadShapingPanel::Choke]->SetValue(0);
  edit->Close();

  const JsonData savedKit = SavedKit();
  const JsonItemPad& saved = *savedKit.pads_1->a0;
  EXPECT_DOUBLE_EQ(saved.pitch, -7.3);
  EXPECT_EQ(saved.pan, -100);
  EXPECT_EQ(saved.startMs, 250);
  // An end of 100 ms lies before the start of 250 ms, and is saved as 0, the value for playing to
  // the sound's end.
  EXPECT_EQ(saved.endMs, 0);
  EXPECT_EQ(saved.decayMs, 800);
  EXPECT_EQ(saved.choke, 0);
  EXPECT_EQ(saved.layers, entry.layers);
  const auto loads = bridge->CallsOf("LoadAudio");
  ASSERT_FALSE(loads.empty());
  // The shaping travels as a third argument after the path and the pad's id. The size is checked
  // with ASSERT because the next line reads that argument.
  ASSERT_EQ(loads.back().args.size(), 3u) << "the reload carries the shaping";
  const std::string shapingText = std::get<std::string>(loads.back().args[2]);
  EXPECT_NE(shapingText.find(R"("pitch":-7.3)"), std::string::npos) << shapingText;
  EXPECT_NE(shapingText.find("soft.wav"), std::string::npos) << shapingText;
}

// PLAY previews the shaping as the controls stand: a change loads the pad
// shaped first and plays it once loaded; with nothing changed it plays at once.
TEST_F(DialogEditItemTest, PlayPreviewsTheShapingAsTheControlsStand) {
  StartEditing();
  Node& panelNode = engine->Screen().AddChild("Shaping");
  auto& shaping = panelNode.Add<PadShapingPanel>();
  Slider& pitch = panelNode.AddChild("Pitch").Add<Slider>();
  // Pitch is the only control given a slider here, and the panel has to work with the others
  // unset.
  shaping.sliders[PadShapingPanel::Pitch] = &pitch;
  shaping.Bind();
  edit->shapingPanel = &shaping;
  edit->Open();
  edit->OnClickPlay();
  EXPECT_TRUE(bridge->CallsOf("LoadAudio").empty()) << "nothing changed: no reload";
  EXPECT_EQ(bridge->CallsOf("Play").size(), 1u);

  pitch.SetValue(12);
  edit->OnClickPlay();
  const auto loads = bridge->CallsOf("LoadAudio");
  ASSERT_EQ(loads.size(), 1u);
  ASSERT_EQ(loads[0].args.size(), 3u);
  // Only the value that was changed is written: the untouched controls leave no key in the text.
  EXPECT_EQ(std::get<std::string>(loads[0].args[2]), R"({"pitch":12})");
  EXPECT_EQ(bridge->CallsOf("Play").size(), 1u) << "the shaped sound is not in yet";
  // The second Play comes some frames after the click, once the load is done. The wait is limited
  // to 20 frames of 0.02 s, or 0.4 s of engine time.
  ASSERT_TRUE(StepUntil([&] { return bridge->CallsOf("Play").size() == 2u; }, 20));
  // The controls still stand as they were last loaded, so this click plays without a second load:
  // one load and three plays in all.
  edit->OnClickPlay();
  EXPECT_EQ(bridge->CallsOf("LoadAudio").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("Play").size(), 3u);
}

// PLAY on a loop pad starts a loop that the dialog hides the pad's STOP of:
// closing the dialog stops it. A one-shot is let ring out.
TEST_F(DialogEditItemTest, ALoopPlayedFromTheDialogStopsWhenTheDialogCloses) {
  JsonData kit = MakeKit();
  kit.pads_2->At(Pad::c3) = JsonItemPad{"c3", 2, 100, true, "Loop"};
  StartEditing(kit, "pads_2_c3");
  edit->Open();
  edit->OnClickPlay();
  EXPECT_EQ(bridge->CallsOf("PlayLoop").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 0u);
  edit->Close();
  const auto stops = bridge->CallsOf("Stop");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(std::get<std::string>(stops[0].args.at(0)), "pads_2_c3");

  // A one-shot rings out, and a dialog closed without PLAY stops nothing.
  board->drumEdit = &PadOf("pads_1_a0");
  edit->Open();
  edit->OnClickPlay();
  EXPECT_EQ(bridge->CallsOf("Play").size(), 1u);
  edit->Close();
  // The loop pad is opened again without PLAY. The count stays at the one Stop from the first
  // close, so the dialog must not remember a loop from an earlier opening.
  board->drumEdit = &PadOf("pads_2_c3");
  edit->Open();
  edit->Close();
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 1u);
}

TEST_F(DialogEditItemTest, AnUnreadableKitDocumentSavesNothingButStillCloses) {
  StartEditing();
  // The document is spoiled only after StartEditing, because the board has to start on a readable
  // kit.
  ASSERT_TRUE(Files::WriteText(KitFolder() + "kit.txt", "{not json"));
  edit->Open();
  slider->SetValue(10);
  edit->Close();
  EXPECT_EQ(Files::ReadText(KitFolder() + "kit.txt").value_or(""), "{not json");
  // The pad on the board keeps the kit's 80 and does not take the slider's 10, so it does not
  // drift from a document that could not be written.
  EXPECT_FLOAT_EQ(PadOf("pads_1_a0").volume, 80);
  EXPECT_FALSE(edit->isShow);
  EXPECT_EQ(bridge->CallsOf("ShowBanner").size(), 1u);
}

TEST_F(DialogEditItemTest, ThePickerAsksForPermissionFirstAndACancelChangesNothing) {
  StartEditing();
  edit->Open();
  // ShouldAsk leads to the settings and Denied to a permission request. Neither click may reach
  // the picker, which is why its list of requests is still empty afterwards.
  picker->SetPermission(PickerPermission::ShouldAsk);
  edit->OnClickLoadFromFolder();
  EXPECT_EQ(picker->SettingsOpened(), 1);
  picker->SetPermission(PickerPermission::Denied);
  edit->OnClickLoadFromFolder();
  EXPECT_EQ(picker->PermissionRequests(), 1);
  EXPECT_TRUE(picker->Requests().empty());

  picker->SetPermission(PickerPermission::Granted);
  LogCapture log;
  // An empty answer is a cancel. It is set before the click, so the picker has it ready when it is
  // asked.
  picker->Answer(std::nullopt);
  edit->OnClickLoadFromFolder();
  Step(2);
  EXPECT_TRUE(log.Has("Operation cancelled"));
  EXPECT_EQ(PadBytes(), "RIFF");
}

// 2800 MB or less: the file is decoded in the app by its extension (compared
// in lower case) and written with its own channels and rate.
TEST_F(DialogEditItemTest, OnASmallDeviceThePickedFileIsReencodedByItsExtension) {
  SetMemory(2048);
  StartEditing();
  edit->Open();
  // The upper-case extension checks the lower-case comparison, and the two channels at 48000 are
  // looked for again in the written file.
  const std::string mp3 = Sound("hit.MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 48000);
  LogCapture log;
  picker->Answer(mp3);
  edit->OnClickLoadFromFolder();
  // The decode does not finish within the click. The pad's reload is the sign that the new file
  // has been written, so the file is read only after it.
  ASSERT_TRUE(StepUntil([&] { return !LoadedPaths("pads_1_a0").empty(); }));
  EXPECT_TRUE(log.Has("Load " + mp3 + " type: MPEG"));
  auto clip = AudioClip::Decode(PadFile(), AudioClip::Type::Wav);
  ASSERT_TRUE(clip) << clip.error().message;
  EXPECT_EQ((*clip)->channels(), 2);
  EXPECT_EQ((*clip)->sampleRate(), 48000);
  EXPECT_EQ(bridge->CallsOf("RestartAudioStream").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("HideBanner").size(), 1u);
}

// The picker answers later than it was asked: a pad struck meanwhile (which
// selects it) does not receive the sound meant for the dialog's pad.
TEST_F(DialogEditItemTest, APickAnsweredAfterAnotherPadWasStruckGoesToTheDialogsPad) {
  SetMemory(2048);
  StartEditing();
  edit->Open();
  // With no answer set beforehand the request stays pending, which leaves room for another pad to
  // be selected in between.
  edit->OnClickLoadFromFolder();
  ASSERT_TRUE(picker->HasPendingRequest());
  board->drumEdit = &PadOf("pads_1_a1");
  picker->Answer(Sound("hit.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000));
  ASSERT_TRUE(StepUntil([&] { return !LoadedPaths("pads_1_a0").empty(); }));
  EXPECT_TRUE(LoadedPaths("pads_1_a1").empty());
  auto clip = AudioClip::Decode(PadFile(), AudioClip::Type::Wav);
  ASSERT_TRUE(clip) << clip.error().message;
  // The old content, four bytes, is no decodable sound, so a clip at 48000 can only be the picked
  // one.
  EXPECT_EQ((*clip)->sampleRate(), 48000) << "pad a0 has the picked sound";
}

TEST_F(DialogEditItemTest, OnASmallDeviceAFileThatIsNotSupportedOrNotAudioKeepsThePadSound) {
  SetMemory(2048);
  StartEditing();
  edit->Open();
  // The FLAC file is genuine audio. It is turned down for its type, while the file further down
  // has an accepted extension and fails on its content.
  const std::string flac = Sound("hit.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100);
  picker->Answer(flac);
  edit->OnClickLoadFromFolder();
  Step(3);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Audio not support"});

  const std::string fake = (root / "fake.wav").string();
  ASSERT_TRUE(Files::WriteText(fake, "this is a text file, not a sound"));
  LogCapture log;
  picker->Answer(fake);
  edit->OnClickLoadFromFolder();
  Step(20);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Clip Song null file://" + fake));
  // One toast came from the FLAC and one from the fake file, as the bridge is not cleared in
  // between.
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Audio not support", "Audio not support"})) << "the user is told";
  EXPECT_EQ(PadBytes(), "RIFF");
  EXPECT_TRUE(LoadedPaths("pads_1_a0").empty());
}

TEST_F(DialogEditItemTest, SaveAudioToWavRefusesAClipItCannotWriteAndKeepsTheFile) {
  StartEditing();
  auto clip = AudioClip::FromSamples(test::Sine(100, 1, 44100, 440), 1, 44100);
  ASSERT_TRUE(clip);
  // The replacer is called directly, without the dialog, to reach the two failures on their own:
  // no clip at all, and below it a path in a folder that does not exist.
  replacer->SaveAudioToWav(nullptr, "pads_1_a0", PadFile(), false);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Clip not supported!!"});
  const std::string unwritable = KitFolder() + "missing folder/pads_1_a0.wav";
  replacer->SaveAudioToWav(*clip, "pads_1_a0", unwritable, false);
  ASSERT_EQ(Toasts().size(), 2u);
  // Only the start of the message is fixed here; the rest is printed if the check fails.
  EXPECT_TRUE(Toasts()[1].starts_with("Error!! ")) << Toasts()[1];
  EXPECT_EQ(PadBytes(), "RIFF");
  EXPECT_TRUE(LoadedPaths("pads_1_a0").empty());
}

// Above 2800 MB the converter writes a temporary file; only its "OK" puts
// the result in place of the pad's sound, and a failure is told.
TEST_F(DialogEditItemTest, OnABigDeviceTheConverterResultReplacesThePadSoundOnlyAfterOK) {
  SetMemory(8192);
  StartEditing();
  edit->Open();
  const std::string temporary = KitFolder() + PadSoundReplacer::kTemporaryFile;
  struct Case {
    const char* method;
    const char* text;
    bool replaced;
    std::vector<std::string> toasts;
  };
  // OnSuccess alone is not enough: its text must be "OK", and "CANCEL" is not told as an error.
  // The "OK" case has to stay last, since it replaces the "RIFF" that each round expects to find
  // at its start.
  for (const Case& report : {Case{"OnError", "ffmpeg failed", false, {"Audio not support"}},
                             Case{"OnSuccess", "ffmpeg: Invalid data", false, {"Audio not support"}},
                             Case{"OnSuccess", "CANCEL", false, {}}, Case{"OnSuccess", "OK", true, {}}}) {
    // Clearing makes the Execute, load and toast counts belong to one case.
    bridge->Clear();
    picker->Answer(PadFile());  // the pad's own file as the source works too
    edit->OnClickLoadFromFolder();
    Step(2);
    ASSERT_EQ(bridge->CallsOf("Execute").size(), 1u) << report.method;
    const std::string command = std::get<JavaString>(bridge->CallsOf("Execute")[0].args.at(0)).text;
    // The quotes keep a path with spaces together as one argument of the command.
    EXPECT_NE(command.find("\"" + temporary + "\""), std::string::npos) << command;
    EXPECT_EQ(PadBytes(), "RIFF") << "nothing changes before the report";
    // The test leaves the file the converter would have written, then sends its report. The steps
    // after that let the report be handled.
    ASSERT_TRUE(Files::WriteText(temporary, "converted"));
    Engine::SendMessage(FFMpegWrapper::kObjectName, report.method, report.text);
    Step(2);
    EXPECT_FALSE(Files::Exists(temporary)) << report.method << " " << report.text;
    EXPECT_EQ(PadBytes(), report.replaced ? "converted" : "RIFF") << report.text;
    EXPECT_EQ(LoadedPaths("pads_1_a0").size(), report.replaced ? 1u : 0u) << report.text;
    EXPECT_EQ(Toasts(), report.toasts) << report.text;
  }
}

// A converted sound longer than a pad plays would leave the pad silent: the
// old sound stays and the user is told.
TEST_F(DialogEditItemTest, AConvertedSoundTooLongForAPadKeepsThePadSound) {
  SetMemory(8192);
  StartEditing();
  const std::string temporary = KitFolder() + PadSoundReplacer::kTemporaryFile;
  const std::size_t undoBefore = KitHistory::Current().UndoCount(KitFolder());
  replacer->Replace(PadFile());
  Step(2);
  // The file begins with "RIFF" and is then stretched to 660 s x 44100 x 2 bytes = 58,212,000
  // bytes.
  ASSERT_TRUE(Files::WriteText(temporary, "RIFF"));
  // Eleven minutes of mono 16-bit 44.1 kHz, sparse on disk.
  std::filesystem::resize_file(temporary, 11 * 60 * 44100 * 2);
  Engine::SendMessage(FFMpegWrapper::kObjectName, "OnSuccess", "OK");
  Step(2);
  EXPECT_EQ(PadBytes(), "RIFF");
  EXPECT_FALSE(Files::Exists(temporary));
  EXPECT_TRUE(LoadedPaths("pads_1_a0").empty());
  // A refused sound must not leave an undo step behind.
  EXPECT_EQ(KitHistory::Current().UndoCount(KitFolder()), undoBefore);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Audio not support"});
}

// A cancelled conversion, on either road, changes nothing the user had: the
// pad's file, the kit document and its history stay as they were, and the
// converter's temporary file goes, even when its "OK" was already on its way.
TEST_F(DialogEditItemTest, ACancelledConversionLeavesThePadItsFileTheKitAndItsHistory) {
  for (const int memory : {8192, 2048}) {
    SCOPED_TRACE(memory);
    SetMemory(memory);
    StartEditing();
    edit->Open();
    const std::string temporary = KitFolder() + PadSoundReplacer::kTemporaryFile;
    // Twenty seconds at 48000 are 960,000 frames, enough work for the cancel to arrive before the
    // decode is done.
    const std::string source = Sound("long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 20);
    const std::string kitBefore = Files::ReadText(KitFolder() + "kit.txt").value_or("");
    const std::size_t undoBefore = KitHistory::Current().UndoCount(KitFolder());
    LogCapture log;
    // Straight in, with no frame between: a headless frame waits for the decode.
    replacer->Replace(source);
    ASSERT_NE(replacer->Progress(), nullptr);
    EXPECT_FALSE(replacer->Progress()->isMeasured) << "no share is claimed that nobody measured";
    replacer->Cancel();
    EXPECT_EQ(replacer->Progress(), nullptr);
    if (memory > PadSoundReplacer::kMaxMemoryForReencodeMB) {
      EXPECT_EQ(bridge->CallsOf("Cancel").size(), 2u) << "one before the job, one to stop it";
      EXPECT_EQ(bridge->CallsOf("Execute").size(), 1u);
      // The converter had finished and its report was queued.
      ASSERT_TRUE(Files::WriteText(temporary, "converted"));
      Engine::SendMessage(FFMpegWrapper::kObjectName, "OnSuccess", "OK");
    }
    // On the big device the condition holds at once, since the report was sent above. On the small
    // one the decode has to notice the cancel first, and its log line tells when it has.
    ASSERT_TRUE(StepUntil([&] { return memory > 4000 || log.Has("conversion cancelled"); }));
    // Extra frames give a late result the chance to show up before the checks.
    Step(5);
    EXPECT_EQ(replacer->Progress(), nullptr);
    // Compared as a plain condition, so that a failure does not print a whole sound of about 20 x
    // 48000 x 4 = 3,840,000 bytes.
    EXPECT_TRUE(PadBytes() == "RIFF") << "the pad's file is byte for byte the old one";
    EXPECT_FALSE(Files::Exists(temporary));
    EXPECT_EQ(Files::ReadText(KitFolder() + "kit.txt").value_or(""), kitBefore);
    EXPECT_EQ(KitHistory::Current().UndoCount(KitFolder()), undoBefore);
    EXPECT_TRUE(LoadedPaths("pads_1_a0").empty());
    EXPECT_TRUE(Toasts().empty()) << "a cancel is not an error";
  }
}

TEST_F(DialogEditItemTest, AConversionThatEndsAfterTheDialogClosedReloadsThePadItWasFor) {
  SetMemory(8192);
  StartEditing();
  edit->Open();
  picker->Answer(PadFile());
  edit->OnClickLoadFromFolder();
  Step(2);
  edit->Close();
  board->drumEdit = &PadOf("pads_2_c4");
  ASSERT_TRUE(Files::WriteText(KitFolder() + PadSoundReplacer::kTemporaryFile, "converted"));
  // Cleared after Close, so that a load made by closing the dialog is not taken for the one the
  // conversion causes.
  bridge->Clear();
  Engine::SendMessage(FFMpegWrapper::kObjectName, "OnSuccess", "OK");
  Step(2);
  EXPECT_EQ(PadBytes(), "converted");
  EXPECT_EQ(LoadedPaths("pads_1_a0").size(), 1u);
  EXPECT_TRUE(LoadedPaths("pads_2_c4").empty());
}

}  // namespace
}  // namespace dp

namespace dp {
namespace {

// On the waveform a press takes the nearer cut point to it and a drag moves
// it; the end dragged to the sound's end means "to its end".
TEST(CutPointDragTest, APressTakesTheNearerCutPointAndADragMovesIt) {
  Engine engine{{.isHeadless = true}};
  Node& wave = engine.Screen().AddChild("Waveform");
  wave.Add<RectTransform>().size = {600, 100};
  Slider& start = engine.Screen().AddChild("Start").Add<Slider>();
  Slider& end = engine.Screen().AddChild("End").Add<Slider>();
  // With this range a fraction of the width reads directly as a value: 0.2 is 200. Both sliders
  // start at 0, which for the end means the sound's end, 1000.
  for (Slider* slider : {&start, &end}) slider->SetRange(0, 1000);
  auto& drag = wave.Add<CutPointDrag>();
  drag.start = &start;
  drag.end = &end;
  const CanvasRect rect = RectTransform::CanvasRectOf(wave);
  // The fraction may leave 0 to 1 to put the pointer outside the waveform, as 1.2 does below.
  const auto at = [&rect](float fraction) {
    PointerEvent event;
    event.position = {rect.x + fraction * rect.width, rect.y + rect.height / 2};
    return event;
  };
  drag.OnPointerDown(at(0.2f));  // nearer the start (0) than the end (1000)
  EXPECT_FLOAT_EQ(start.Value(), 200);
  drag.OnPointerDrag(at(0.3f));
  EXPECT_FLOAT_EQ(start.Value(), 300);
  // The start is at 300 and the end counts as 1000, so 800 is 500 from one and 200 from the other:
  // the end is taken.
  drag.OnPointerDown(at(0.8f));
  EXPECT_FLOAT_EQ(end.Value(), 800);
  EXPECT_FLOAT_EQ(start.Value(), 300);
  // The drag keeps the cut point its press took. 0.1 would be 100, before the start, so the end is
  // held one above the start's 300.
  drag.OnPointerDrag(at(0.1f));
  EXPECT_FLOAT_EQ(end.Value(), 301) << "the end stays after the start";
  drag.OnPointerDrag(at(1.2f));
  EXPECT_FLOAT_EQ(end.Value(), 0) << "at the sound's end: to its end";
}

}  // namespace
}  // namespace dp
