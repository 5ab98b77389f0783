#include <sndfile.h>

#include <string>
#include <vector>

#include "editing_fixture.h"
#include "services/audio/audio_test_files.h"
#include "services/audio/wav_encoder.h"

namespace dp {
namespace {

class DialogEditItemTest : public EditingTest {
 protected:
  // A sound file of the given libsndfile format in the test's folder.
  std::string Sound(const std::string& name, int format, int channels, int rate, double seconds = 0.2) {
    const std::string path = (root / name).string();
    const int frames = static_cast<int>(seconds * rate);
    EXPECT_TRUE(test::WriteSound(path, format, channels, rate, test::Sine(frames, channels, rate, 440)));
    return path;
  }
  std::string PadFile() const { return KitFolder() + "pads_1_a0.wav"; }
  std::string PadBytes() const { return Files::ReadText(PadFile()).value_or("<missing>"); }
};

TEST_F(DialogEditItemTest, OpensOnlyInEditModeForAnEditedPadAndNotTwice) {
  StartEditing();
  board->drumEdit.Reset();
  edit->Open();
  EXPECT_FALSE(edit->isShow);

  board->drumEdit = &PadOf("pads_1_a0");
  board->FinishEdit();
  board->drumEdit = &PadOf("pads_1_a0");
  edit->Open();
  EXPECT_FALSE(edit->isShow);

  board->OnClickEdit();
  board->drumEdit = &PadOf("pads_1_a0");
  edit->Open();
  ASSERT_TRUE(edit->isShow);
  input->SetText("typed");
  edit->Open();
  EXPECT_EQ(input->Text(), "typed") << "a second Open must not reset the dialog";
}

TEST_F(DialogEditItemTest, ShowsThePadAndTheBuiltInSkinsWhenTheKitHasNone) {
  JsonData kit = MakeKit();
  kit.pads_2->At(Pad::b3) = JsonItemPad{"b3", 5, 64, true, "Snare"};
  StartEditing(kit, "pads_2_b3");
  edit->Open();
  Node& node = edit->GetNode();
  EXPECT_EQ(node.FindDescendant("txtTitile")->Get<TextLabel>()->text, "PADS_2_B3");
  EXPECT_EQ(input->Text(), "Snare");
  EXPECT_FLOAT_EQ(slider->Value(), 64);
  EXPECT_EQ(edit->idColor, 5);
  EXPECT_TRUE(edit->isLoop);
  EXPECT_EQ(node.FindDescendant("btnLoopSound")->Child(1).Get<ImageView>()->color, kLoopOn);
  EXPECT_EQ(node.FindDescendant("ImageSkin")->Get<ImageView>()->resource, board->skinPadsDefault[5]);
  Node* images = node.FindDescendant("PadsImage");
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(images->Child(i).Get<ImageView>()->resource, board->skinPadsDefault[i]) << i;
    EXPECT_EQ(images->Child(i).Get<ImageView>()->image, nullptr) << i;
  }
}

TEST_F(DialogEditItemTest, CloseWritesTheTruncatedVolumeSkinLabelAndLoopOfThatPadOnly) {
  StartEditing();
  const JsonData before = SavedKit();
  edit->Open();
  slider->SetValue(73.9f);
  edit->OnChangeVol();
  EXPECT_FLOAT_EQ(PadOf("pads_1_a0").volume, 73.9f) << "a test play uses the unrounded value";
  input->SetText("Kick");
  edit->OnClickPadsImage(6);
  edit->OnClickCekLoop();
  edit->OnClickCekLoop();
  edit->OnClickCekLoop();
  edit->Close();

  JsonData expected = before;
  expected.pads_1->At(Pad::a0) = JsonItemPad{"a0", 6, 73, true, "Kick"};
  EXPECT_EQ(SavedKit(), expected);
  DrumItem& pad = PadOf("pads_1_a0");
  EXPECT_FLOAT_EQ(pad.volume, 73);
  EXPECT_EQ(pad.color(), 6);
  EXPECT_TRUE(pad.loop());
  EXPECT_EQ(pad.text(), "Kick");
  EXPECT_EQ(LoadedPaths("pads_1_a0"), std::vector<std::string>{PadFile()});
  EXPECT_EQ(bridge->CallsOf("RestartAudioStream").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("ShowBanner").size(), 1u);
  EXPECT_FALSE(edit->isShow);
  EXPECT_FALSE(edit->GetNode().IsActiveSelf());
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
  board->drumEdit = &PadOf("pads_2_c3");
  edit->Open();
  edit->Close();
  EXPECT_EQ(bridge->CallsOf("Stop").size(), 1u);
}

TEST_F(DialogEditItemTest, AnUnreadableKitDocumentSavesNothingButStillCloses) {
  StartEditing();
  ASSERT_TRUE(Files::WriteText(KitFolder() + "kit.txt", "{not json"));
  edit->Open();
  slider->SetValue(10);
  edit->Close();
  EXPECT_EQ(Files::ReadText(KitFolder() + "kit.txt").value_or(""), "{not json");
  EXPECT_FLOAT_EQ(PadOf("pads_1_a0").volume, 80);
  EXPECT_FALSE(edit->isShow);
  EXPECT_EQ(bridge->CallsOf("ShowBanner").size(), 1u);
}

TEST_F(DialogEditItemTest, ThePickerAsksForPermissionFirstAndACancelChangesNothing) {
  StartEditing();
  edit->Open();
  picker->SetPermission(PickerPermission::ShouldAsk);
  edit->OnClickLoadFromFolder();
  EXPECT_EQ(picker->SettingsOpened(), 1);
  picker->SetPermission(PickerPermission::Denied);
  edit->OnClickLoadFromFolder();
  EXPECT_EQ(picker->PermissionRequests(), 1);
  EXPECT_TRUE(picker->Requests().empty());

  picker->SetPermission(PickerPermission::Granted);
  LogCapture log;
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
  const std::string mp3 = Sound("hit.MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 48000);
  LogCapture log;
  picker->Answer(mp3);
  edit->OnClickLoadFromFolder();
  ASSERT_TRUE(StepUntil([&] { return !LoadedPaths("pads_1_a0").empty(); }));
  EXPECT_TRUE(log.Has("Load " + mp3 + " type: MPEG"));
  auto clip = AudioClip::Decode(PadFile(), AudioClip::Type::Wav);
  ASSERT_TRUE(clip) << clip.error().message;
  EXPECT_EQ((*clip)->channels(), 2);
  EXPECT_EQ((*clip)->sampleRate(), 48000);
  EXPECT_EQ(bridge->CallsOf("RestartAudioStream").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("HideBanner").size(), 1u);
}

TEST_F(DialogEditItemTest, OnASmallDeviceAFileThatIsNotSupportedOrNotAudioKeepsThePadSound) {
  SetMemory(2048);
  StartEditing();
  edit->Open();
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
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Audio not support", "Audio not support"})) << "the user is told";
  EXPECT_EQ(PadBytes(), "RIFF");
  EXPECT_TRUE(LoadedPaths("pads_1_a0").empty());
}

TEST_F(DialogEditItemTest, SaveAudioToWavRefusesAClipItCannotWriteAndKeepsTheFile) {
  StartEditing();
  auto clip = AudioClip::FromSamples(test::Sine(100, 1, 44100, 440), 1, 44100);
  ASSERT_TRUE(clip);
  replacer->SaveAudioToWav(nullptr, "pads_1_a0", PadFile(), false);
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Clip not supported!!"});
  const std::string unwritable = KitFolder() + "missing folder/pads_1_a0.wav";
  replacer->SaveAudioToWav(*clip, "pads_1_a0", unwritable, false);
  ASSERT_EQ(Toasts().size(), 2u);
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
  for (const Case& report : {Case{"OnError", "ffmpeg failed", false, {"Audio not support"}},
                             Case{"OnSuccess", "ffmpeg: Invalid data", false, {"Audio not support"}},
                             Case{"OnSuccess", "CANCEL", false, {}}, Case{"OnSuccess", "OK", true, {}}}) {
    bridge->Clear();
    picker->Answer(PadFile());  // the pad's own file as the source works too
    edit->OnClickLoadFromFolder();
    Step(2);
    ASSERT_EQ(bridge->CallsOf("Execute").size(), 1u) << report.method;
    const std::string command = std::get<JavaString>(bridge->CallsOf("Execute")[0].args.at(0)).text;
    EXPECT_NE(command.find("\"" + temporary + "\""), std::string::npos) << command;
    EXPECT_EQ(PadBytes(), "RIFF") << "nothing changes before the report";
    ASSERT_TRUE(Files::WriteText(temporary, "converted"));
    Engine::SendMessage(FFMpegWrapper::kObjectName, report.method, report.text);
    Step(2);
    EXPECT_FALSE(Files::Exists(temporary)) << report.method << " " << report.text;
    EXPECT_EQ(PadBytes(), report.replaced ? "converted" : "RIFF") << report.text;
    EXPECT_EQ(LoadedPaths("pads_1_a0").size(), report.replaced ? 1u : 0u) << report.text;
    EXPECT_EQ(Toasts(), report.toasts) << report.text;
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
  bridge->Clear();
  Engine::SendMessage(FFMpegWrapper::kObjectName, "OnSuccess", "OK");
  Step(2);
  EXPECT_EQ(PadBytes(), "converted");
  EXPECT_EQ(LoadedPaths("pads_1_a0").size(), 1u);
  EXPECT_TRUE(LoadedPaths("pads_2_c4").empty());
}

}  // namespace
}  // namespace dp
