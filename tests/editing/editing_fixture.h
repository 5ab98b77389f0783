/*
 * Sets up the board with a pad edit dialog wired by hand, so that tests can work its controls and
 * read the results. StartEditing does the building and has to run before the edit, replacer,
 * slider and input pointers are used. After that a test acts through those pointers and the
 * scripted picker, lets frames pass with StepUntil, and reads the outcome from the kit on disk
 * with SavedKit or from the recorded loads with LoadedPaths.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "editing/change_pads_skin_controller.h"
#include "editing/change_sound_dialog_controller.h"
#include "editing/dialog_edit_item_controller.h"
#include "editing/ffmpeg_wrapper.h"
#include "editing/pad_sound_replacer.h"
#include "services/audio/audio_clip.h"
#include "services/device/scripted_file_picker.h"
#include "services/log/log.h"
#include "services/ui/slider.h"
#include "services/ui/text_input.h"
#include "services/web/web_client.h"

namespace dp {

// The board screen in edit mode with the three pad-editing dialogs on it, a
// scripted file picker, the device's memory as each test sets it and the
// Java side recorded (pad player, converter, ads).
class EditingTest : public BoardTest {
 protected:
  static constexpr Color kLoopOn{0, 1, 0, 1};
  static constexpr Color kLoopOff{0.2f, 0.2f, 0.2f, 1};

  // The current picker and the converter's isInit flag are global and outlive a test, so both are
  // set here and put back in the destructor.
  EditingTest() {
    FilePicker::SetCurrent(picker);
    FFMpegWrapper::isInit = false;
    WebClient::Instance().SetAllowedRoots({dataDir});
    WebOptions options;
    options.noProxy = "*";
    options.connectTimeoutSeconds = 5;
    ChangeSoundDialogController::SetWebOptions(options);
  }
  ~EditingTest() override {
    FilePicker::SetCurrent(nullptr);
    FFMpegWrapper::isInit = false;
  }

  void SetMemory(int megabytes) {
    // The facts are copied and only the memory is changed, so the device's other facts stay as
    // they were.
    DeviceFacts facts = Device::Instance().Facts();
    facts.totalMemoryMB = megabytes;
    Device::Instance().SetFacts(facts);
  }

  std::string KitFolder() const { return dataDir + "/" + KitController::kDefaultKitPath + "/"; }

  // The board started on kit, edit mode on, and pad idWithGroup tapped.
  void StartEditing(const JsonData& kit = MakeKit(), const std::string& idWithGroup = "pads_1_a0") {
    // The kit has to be on disk before the board starts on it.
    WriteKit(kit);
    StartBoard();
    Node& screen = engine->Screen();
    Node& editNode = screen.AddChild("DialogEditItem");
    TextLabel& title = editNode.AddChild("txtTitile").Add<TextLabel>();
    Node& right = editNode.AddChild("PanelRight");
    Node& preview = right.AddChild("ImageSkin");
    preview.Add<ImageView>();
    Node& images = right.AddChild("PadsImage");
    for (int i = 0; i < 8; ++i) images.AddChild("Skin").Add<ImageView>();
    Node& loopButton = editNode.AddChild("btnLoopSound");
    loopButton.AddChild("Background").Add<ImageView>();
    // Must stay the second child: the loop colour is looked for at index 1.
    loopButton.AddChild("Mark").Add<ImageView>();
    slider = &editNode.AddChild("Volume").Add<Slider>();
    slider->SetRange(0, 100);
    input = &editNode.AddChild("Label").Add<TextInput>();
    // Placed beside the dialog and not under it, so the replacer's node stays active when Close
    // switches the dialog's node off during a conversion.
    replacer = &screen.AddChild("Replacer").Add<PadSoundReplacer>();
    replacer->boardEditMode = &board->editMode;
    replacer->kitController = kits;
    replacer->logicDrumAudio = audio;
    edit = &editNode.Add<DialogEditItemController>();
    edit->boardEditMode = &board->editMode;
    edit->boardPads = &board->pads;
    edit->kitController = kits;
    edit->logicDrumAudio = audio;
    edit->txtTitile = &title;
    edit->imageSkin = &preview;
    edit->padsImage = &images;
    edit->btnLoopSound = &loopButton;
    edit->padSoundReplacer = replacer;
    edit->slideVolume = slider;
    edit->inputText = input;
    edit->cekSprite = kLoopOn;
    edit->nocekSprite = kLoopOff;
    board->OnClickEdit();
    board->drumEdit = &PadOf(idWithGroup);
    // Drops the calls made while the board started, so that tests count from zero.
    bridge->Clear();
  }

  // The saved kit document.
  JsonData SavedKit() const {
    auto text = Files::ReadText(KitFolder() + "kit.txt");
    EXPECT_TRUE(text);
    auto kit = JsonData::Parse(text.value_or(""));
    EXPECT_TRUE(kit);
    return kit.value_or(JsonData{});
  }

  bool StepUntil(const std::function<bool()>& done, int maxFrames = 1500) {
    // The condition is checked before each frame, so one that already holds costs no step. The
    // default limit is 1500 x 0.02 s = 30 s of engine time.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine->Step(0.02);
    }
    return done();
  }

  std::vector<std::string> LoadedPaths(const std::string& id) const {
    std::vector<std::string> paths;
    for (const auto& call : bridge->CallsOf("LoadAudio")) {
      // Argument 1 is the pad's id and argument 0 the path. Repeated loads are kept in call order,
      // so the size of the result is the number of loads.
      if (std::get<std::string>(call.args.at(1)) == id) paths.push_back(std::get<JavaString>(call.args.at(0)).text);
    }
    return paths;
  }

  std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
  // These four stay null until StartEditing points them at components it has added to the screen's
  // nodes.
  DialogEditItemController* edit = nullptr;
  PadSoundReplacer* replacer = nullptr;
  Slider* slider = nullptr;
  TextInput* input = nullptr;
};

}  // namespace dp
