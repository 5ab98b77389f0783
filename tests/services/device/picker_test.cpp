/*
 * Checks the file pickers and share sheets, both the scripted or recording ones and the desktop
 * ones that start a dialog program. They share one contract: a request returns at once, and its
 * callback runs later, when MainThreadQueue is drained on the calling thread. Scripted answers
 * need only Drain, while the desktop classes have open work that WaitForOpenWork waits for. A
 * cancelled pick is an empty optional and a cancelled share is NotShared, so callers get an answer
 * either way.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "services/device/desktop_file_picker.h"
#include "services/device/desktop_share_sheet.h"
#include "services/device/recording_share_sheet.h"
#include "services/device/scripted_file_picker.h"
#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

TEST(ScriptedFilePicker, AnswersRequestsInOrderOnTheNextDrain) {
  ScriptedFilePicker picker;
  std::vector<std::optional<std::string>> answers;
  auto record = [&](std::optional<std::string> path) { answers.push_back(std::move(path)); };

  // Answer first, request later (a script that runs ahead).
  picker.Answer("/home/user/kit.zip");
  picker.PickFile("zip", record);
  EXPECT_TRUE(answers.empty()) << "never inside the call that asked";
  EXPECT_TRUE(picker.IsBusy());
  MainThreadQueue::Instance().Drain();
  EXPECT_FALSE(picker.IsBusy());

  // Request first: it waits for the script without holding the frame loop.
  picker.PickFile("png", record);
  // A request waiting for its script must not count as open work. Otherwise WaitForOpenWork on the
  // next line would block for good, as the answer comes from this same thread.
  EXPECT_EQ(MainThreadQueue::Instance().OpenWork(), 0u);
  MainThreadQueue::Instance().WaitForOpenWork();
  EXPECT_TRUE(picker.HasPendingRequest());
  // A second request while one is open is answered "cancelled".
  picker.PickFile("mp3", record);
  // Closes the "png" request. The "mp3" one was already turned down, so both add an empty answer
  // and the expected list holds two of them after the first path.
  picker.Answer(std::nullopt);
  MainThreadQueue::Instance().Drain();

  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"/home/user/kit.zip", std::nullopt, std::nullopt}));
  EXPECT_EQ(picker.Requests(), (std::vector<std::string>{"zip", "png", "mp3"}));
}

TEST(ScriptedFilePicker, PermissionStatesFollowTheScript) {
  ScriptedFilePicker picker;
  picker.SetPermission(PickerPermission::Denied);
  picker.SetPermissionAfterRequest(PickerPermission::Granted);
  EXPECT_EQ(picker.CheckPermission(), PickerPermission::Denied);
  // Moves the state from Denied to the one set for after the request; until then CheckPermission
  // keeps giving the first.
  picker.RequestPermission();
  EXPECT_EQ(picker.CheckPermission(), PickerPermission::Granted);
  picker.OpenAppSettings();
  EXPECT_EQ(picker.PermissionRequests(), 1);
  EXPECT_EQ(picker.SettingsOpened(), 1);
}

TEST(RecordingShareSheet, RecordsTheRequestAndAnswersLater) {
  RecordingShareSheet sheet;
  sheet.SetResult({ShareOutcome::NotShared, "mail"});
  std::optional<ShareResult> result;
  sheet.Share({"/data/ShareKit/Kit_belvaro.zip", "Share Kit", "Name Kit : Kit\nAuthor : User", "https://x/?id=y"},
              [&](ShareResult r) { result = r; });
  // The result is set beforehand, yet it may not be handed over inside Share; the drain delivers
  // it.
  EXPECT_FALSE(result);
  MainThreadQueue::Instance().Drain();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, ShareOutcome::NotShared);
  EXPECT_EQ(result->targetApp, "mail");
  ASSERT_EQ(sheet.Requests().size(), 1u);
  EXPECT_EQ(sheet.Requests()[0].text, "Name Kit : Kit\nAuthor : User");
}

// Runs the desktop back ends against a stand-in dialog program put first on
// PATH, so no real dialog opens.
class DesktopDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("dp_dialogs_" + std::to_string(getpid()));
    fs::create_directories(folder_ / "bin");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(folder_);
  }
  // A zenity that prints a fixed answer and logs its arguments one a line.
  void InstallZenity(const std::string& answer, int exitCode) {
    const auto script = folder_ / "bin" / "zenity";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable and run. The single quotes keep spaces in the answer and the folder
    // intact, so neither may hold a single quote itself.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << (folder_ / "args").string()
                          << "'\nprintf '%s\\n' '" << answer << "'\nexit " << exitCode << "\n";
    fs::permissions(script, fs::perms::owner_all);
    // PATH becomes this one folder, so no other dialog program can be found. The script still runs
    // because its shell is named by full path and its commands are built into the shell.
    setenv("PATH", (folder_ / "bin").c_str(), 1);
  }
  // Leaves PATH pointing at a folder without programs, so the search for a dialog has to fail.
  void RemoveDialogPrograms() {
    fs::remove(folder_ / "bin" / "zenity");
    setenv("PATH", (folder_ / "bin").c_str(), 1);
  }

  fs::path folder_;
  std::string savedPath_;
};

TEST_F(DesktopDialogsTest, PickerReturnsTheChosenPathOrCancelled) {
  // The path holds a space and the script prints a newline after it; the picker must keep the
  // first and drop the second.
  InstallZenity("/home/user/My Kit.zip", 0);
  DesktopFilePicker picker;
  std::optional<std::string> answer;
  picker.PickFile("zip", [&](std::optional<std::string> path) { answer = path; });
  EXPECT_TRUE(picker.IsBusy());
  MainThreadQueue::Instance().WaitForOpenWork();
  EXPECT_EQ(answer, "/home/user/My Kit.zip");
  EXPECT_FALSE(picker.IsBusy());

  InstallZenity("", 1);  // the user closed the dialog
  // A value that is neither a path nor empty, so the check for nullopt also proves that the
  // callback ran.
  answer = "unset";
  picker.PickFile("zip", [&](std::optional<std::string> path) { answer = path; });
  MainThreadQueue::Instance().WaitForOpenWork();
  EXPECT_EQ(answer, std::nullopt);
}

TEST_F(DesktopDialogsTest, WithoutADialogProgramThePickerAnswersCancelled) {
  RemoveDialogPrograms();
  LogCapture log;
  Log::SetQuiet(true);
  DesktopFilePicker picker;
  std::optional<std::string> answer = "unset";
  picker.PickFile("zip", [&](std::optional<std::string> path) { answer = path; });
  MainThreadQueue::Instance().WaitForOpenWork();
  Log::SetQuiet(false);
  EXPECT_EQ(answer, std::nullopt);
  // The warning has to name the program that was looked for, so a user can tell what to install.
  EXPECT_TRUE(log.Has("zenity"));
}

TEST_F(DesktopDialogsTest, ShareSavesACopyWhereTheUserChooses) {
  const auto source = folder_ / "Kit_belvaro.zip";
  std::ofstream(source) << "archive bytes";
  const auto target = folder_ / "chosen copy.zip";
  // Here the dialog's answer is the place to save to; the sheet then copies the source file there
  // itself.
  InstallZenity(target.string(), 0);
  DesktopShareSheet sheet;
  std::optional<ShareResult> result;
  sheet.Share({source.string(), "Share Kit", "text", "link"}, [&](ShareResult r) { result = r; });
  MainThreadQueue::Instance().WaitForOpenWork();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, ShareOutcome::Shared);
  std::ifstream copy(target);
  // The empty braces make the end-of-stream iterator, so this reads the whole file.
  std::string text((std::istreambuf_iterator<char>(copy)), {});
  EXPECT_EQ(text, "archive bytes");
  // The dialog proposed the file's own name.
  std::ifstream args(folder_ / "args");
  std::string all((std::istreambuf_iterator<char>(args)), {});
  EXPECT_NE(all.find("Kit_belvaro.zip"), std::string::npos) << all;

  RemoveDialogPrograms();
  Log::SetQuiet(true);
  // Without the reset, the result of the first share would satisfy the ASSERT even if the second
  // callback never came.
  result.reset();
  sheet.Share({source.string(), "Share Kit", "text", "link"}, [&](ShareResult r) { result = r; });
  MainThreadQueue::Instance().WaitForOpenWork();
  Log::SetQuiet(false);
  ASSERT_TRUE(result);
  // With no dialog to ask, the request is still answered, as not shared, instead of staying open.
  EXPECT_EQ(result->outcome, ShareOutcome::NotShared);
}

}  // namespace
}  // namespace dp
