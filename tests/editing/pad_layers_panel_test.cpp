#include "editing/pad_layers_panel.h"

#include <sndfile.h>

#include <string>
#include <vector>

#include "editing_fixture.h"
#include "kits/kit_history.h"
#include "services/audio/audio_test_files.h"

namespace dp {
namespace {

// The pad edit dialog with its layers panel on pads_1_a0 of the default kit.
class PadLayersTest : public EditingTest {
 protected:
  void Open(const JsonData& kit = MakeKit()) {
    StartEditing(kit);
    Node& node = engine->Screen().AddChild("Layers");
    layers = &node.Add<PadLayersPanel>();
    for (int c = 0; c < PadLayersPanel::kControls; ++c) {
      sliders[c] = &node.AddChild("Slider").Add<Slider>();
      layers->sliders[c] = sliders[c];
    }
    layers->padSoundReplacer = replacer;
    layers->Bind();
    edit->layersPanel = layers;
    edit->Open();
  }

  std::string Sound(const std::string& name, int format, int channels, int rate) {
    const std::string path = (root / name).string();
    EXPECT_TRUE(test::WriteSound(path, format, channels, rate, test::Sine(rate / 10, channels, rate, 440)));
    return path;
  }

  // Picks path for ADD and waits until the layer is in (or the frames run out).
  bool Add(const std::string& path, std::size_t expected) {
    picker->Answer(path);
    layers->OnClickAdd();
    return StepUntil([&] { return layers->Layers().size() == expected; }, 100);
  }

  PadLayersPanel* layers = nullptr;
  std::array<Slider*, PadLayersPanel::kControls> sliders{};
};

// ADD converts a file from the device into a new file of the kit folder (a
// name no file there has), as FROM DEVICE does for the pad's own sound; the
// chosen layer's range and gain follow the sliders; REMOVE takes a layer
// off; the dialog writes them to the kit document as it closes.
TEST_F(PadLayersTest, AddedLayersAreConvertedIntoTheKitAndSavedWithTheirRangesAndGains) {
  SetMemory(2048);
  Open();
  ASSERT_TRUE(Files::WriteText(KitFolder() + "pads_1_a0_layer1.wav", "the user's own"));
  EXPECT_EQ(layers->Chosen(), -1);
  ASSERT_TRUE(Add(Sound("soft.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 48000), 1));
  EXPECT_EQ(*Files::ReadText(KitFolder() + "pads_1_a0_layer1.wav"), "the user's own");
  auto written = AudioClip::Decode(KitFolder() + "pads_1_a0_layer2.wav", AudioClip::Type::Wav);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(layers->Layers()[0], (JsonPadLayer{"pads_1_a0_layer2.wav", 0, 1, 1}));
  sliders[PadLayersPanel::Max]->SetValue(0.5f);
  ASSERT_TRUE(Add(Sound("hard.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100), 2));
  EXPECT_EQ(layers->Chosen(), 1) << "a new layer is the chosen one";
  EXPECT_FLOAT_EQ(sliders[PadLayersPanel::Max]->Value(), 1) << "the sliders show the chosen layer";
  // A start past the end takes the end along, and the other way round.
  sliders[PadLayersPanel::Max]->SetValue(0.3f);
  sliders[PadLayersPanel::Min]->SetValue(0.654f);
  sliders[PadLayersPanel::Gain]->SetValue(2.345f);
  ASSERT_TRUE(Add(Sound("spare.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100), 3));
  layers->RemoveChosen();
  EXPECT_TRUE(Files::IsFile(KitFolder() + "pads_1_a0_layer4.wav")) << "a removed layer's file stays";
  EXPECT_EQ(layers->Chosen(), 1);
  layers->Choose(1);
  EXPECT_EQ(layers->Chosen(), 0) << "round from the last to the first";
  EXPECT_FLOAT_EQ(sliders[PadLayersPanel::Max]->Value(), 0.5f);
  edit->Close();

  const JsonData saved = SavedKit();
  EXPECT_EQ(saved.pads_1->a0->layers, (std::vector<JsonPadLayer>{{"pads_1_a0_layer2.wav", 0, 0.5, 1},
                                                                 {"pads_1_a0_layer3.wav", 0.65, 0.65, 2.35}}));
  const auto loads = bridge->CallsOf("LoadAudio");
  ASSERT_FALSE(loads.empty());
  ASSERT_EQ(loads.back().args.size(), 3u);
  EXPECT_NE(std::get<std::string>(loads.back().args[2]).find("pads_1_a0_layer3.wav"), std::string::npos);
}

// A file that does not convert is told and adds nothing; the kit's files are
// as they were. A conversion that ends once the dialog shows another pad
// adds nothing to that one.
TEST_F(PadLayersTest, AFileThatDoesNotConvertAddsNoLayerAndLosesNothing) {
  SetMemory(2048);
  Open();
  const std::string fake = (root / "fake.wav").string();
  ASSERT_TRUE(Files::WriteText(fake, "this is a text file, not a sound"));
  EXPECT_FALSE(Add(fake, 1));
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Audio not support"});
  EXPECT_FALSE(Files::Exists(KitFolder() + "pads_1_a0_layer1.wav"));

  SetMemory(8192);
  picker->Answer(Sound("late.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100));
  layers->OnClickAdd();
  Step(2);
  ASSERT_EQ(bridge->CallsOf("Execute").size(), 1u);
  Engine::SendMessage(FFMpegWrapper::kObjectName, "OnError", "ffmpeg failed");
  Step(2);
  EXPECT_TRUE(layers->Layers().empty());
  EXPECT_FALSE(Files::Exists(KitFolder() + "pads_1_a0_layer1.wav"));

  bridge->Clear();
  picker->Answer(Sound("late.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100));
  layers->OnClickAdd();
  Step(2);
  edit->Close();
  board->drumEdit = &PadOf("pads_2_c4");
  edit->Open();
  ASSERT_TRUE(Files::WriteText(KitFolder() + PadSoundReplacer::kTemporaryFile, "converted"));
  Engine::SendMessage(FFMpegWrapper::kObjectName, "OnSuccess", "OK");
  Step(2);
  EXPECT_TRUE(layers->Layers().empty());
  EXPECT_TRUE(SavedKit().pads_2->c4->layers.empty());
}

// An ADD still converting when the dialog closes is no lost layer and no
// stray file: it joins its pad in the kit document, whichever pad the
// dialog shows by then, and the panel's list when that pad is shown again.
TEST_F(PadLayersTest, ALayerConvertedAfterTheDialogClosedJoinsItsPad) {
  SetMemory(8192);  // the converter, whose end the test gives
  Open();
  const auto addThenReopen = [this](const char* reopenOn) {
    board->drumEdit = &PadOf("pads_1_a0");
    edit->Open();
    picker->Answer(Sound("late.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100));
    layers->OnClickAdd();
    Step(2);
    edit->Close();
    if (reopenOn) {
      board->drumEdit = &PadOf(reopenOn);
      edit->Open();
    }
    ASSERT_TRUE(Files::WriteText(KitFolder() + PadSoundReplacer::kTemporaryFile, "converted"));
    Engine::SendMessage(FFMpegWrapper::kObjectName, "OnSuccess", "OK");
    Step(2);
  };
  const JsonPadLayer first{"pads_1_a0_layer1.wav", 0, 1, 1};
  const JsonPadLayer second{"pads_1_a0_layer2.wav", 0, 1, 1};
  const JsonPadLayer third{"pads_1_a0_layer3.wav", 0, 1, 1};

  addThenReopen(nullptr);
  EXPECT_EQ(SavedKit().pads_1->a0->layers, std::vector<JsonPadLayer>{first});

  addThenReopen("pads_2_c4");
  EXPECT_TRUE(layers->Layers().empty()) << "nothing for the pad shown";
  edit->Close();
  EXPECT_TRUE(SavedKit().pads_2->c4->layers.empty());
  EXPECT_EQ(SavedKit().pads_1->a0->layers, (std::vector<JsonPadLayer>{first, second}));

  addThenReopen("pads_1_a0");
  EXPECT_EQ(layers->Layers(), (std::vector<JsonPadLayer>{first, second, third}));
  edit->Close();
  EXPECT_EQ(SavedKit().pads_1->a0->layers, (std::vector<JsonPadLayer>{first, second, third}));
  for (const auto& layer : {first, second, third}) EXPECT_TRUE(Files::IsFile(KitFolder() + layer.sound));
}

// The file a layer brings is a step of the kit's history, as a replaced pad
// sound is: undone, the file is gone; redone, it is back.
TEST_F(PadLayersTest, AnAddedLayersFileIsAStepOfTheKitsHistory) {
  SetMemory(2048);
  ASSERT_TRUE(KitHistory::Current().SetScratchFolder((root / "undo").string()));
  Open();
  ASSERT_TRUE(Add(Sound("soft.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100), 1));
  const std::string file = KitFolder() + "pads_1_a0_layer1.wav";
  EXPECT_EQ(KitHistory::Current().NextUndo(KitFolder()), "layer of pads_1_a0");
  ASSERT_TRUE(KitHistory::Current().Undo(KitFolder()));
  EXPECT_FALSE(Files::Exists(file));
  ASSERT_TRUE(KitHistory::Current().Redo(KitFolder()));
  EXPECT_TRUE(AudioClip::Decode(file, AudioClip::Type::Wav));
  KitHistory::Current().Clear();
  ASSERT_TRUE(KitHistory::Current().SetScratchFolder(""));
}

// PLAY previews the layers as the panel holds them, at the strength the
// panel sets (full until it is moved).
TEST_F(PadLayersTest, PlayPreviewsTheLayersAtTheChosenStrength) {
  JsonData kit = MakeKit();
  kit.pads_1->a0->layers = {{"soft.wav", 0, 0.5, 1}};
  Open(kit);
  edit->OnClickPlay();
  ASSERT_EQ(bridge->CallsOf("Play").size(), 1u);
  EXPECT_EQ(bridge->CallsOf("Play")[0].args.size(), 3u) << "a full strike";
  layers->RemoveChosen();
  sliders[PadLayersPanel::Strike]->SetValue(0.3f);
  bridge->Clear();
  edit->OnClickPlay();
  const auto loads = bridge->CallsOf("LoadAudio");
  ASSERT_EQ(loads.size(), 1u) << "the layers changed: the pad is loaded as they stand";
  EXPECT_EQ(loads[0].args.size(), 2u) << "without its one layer the pad has no shaping";
  ASSERT_TRUE(StepUntil([&] { return !bridge->CallsOf("Play").empty(); }, 20));
  const auto play = bridge->CallsOf("Play")[0];
  ASSERT_EQ(play.args.size(), 4u);
  EXPECT_FLOAT_EQ(std::get<float>(play.args[3]), 0.3f);
  EXPECT_FLOAT_EQ(std::get<float>(play.args[1]), PadOf("pads_1_a0").GetVolume() * 0.3f);
}

}  // namespace
}  // namespace dp
