/*
 * Checks undo and redo of kit file changes on real files in a temporary folder. A change has a
 * fixed order, which Write() follows: Begin() keeps the old version, the file is written, and
 * Record() takes the change over by move and turns it into a step. Copies of the versions lie in a
 * scratch folder, whose files some tests count, and steps are kept separately for each kit folder.
 */
#include "kits/kit_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "services/files/files.h"

namespace dp {
namespace {

class KitHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    root_ = std::filesystem::temp_directory_path() / ("kit_history_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "kitA");
    std::filesystem::create_directories(root_ / "kitB");
    // Needed before the first Begin(), since a history without a scratch folder records nothing.
    ASSERT_TRUE(history_.SetScratchFolder((root_ / "undo").string()));
  }
  void TearDown() override {
    // The steps are dropped while the copies they refer to still exist.
    history_.Clear();
    std::filesystem::remove_all(root_);
  }

  // The trailing slash matters, because file paths are made by appending the file name directly.
  std::string Kit(const char* name) const { return (root_ / name).string() + "/"; }
  // The marker tells a missing file from an empty one.
  static std::string Read(const std::string& path) { return Files::ReadText(path).value_or("<absent>"); }

  // One change as the program makes it: the version kept, the file written, the step recorded.
  void Write(const std::string& kit, const std::string& file, const std::string& text) {
    // Must run before the write, or the version to go back to would be lost. The label, such as
    // "kit.txt three", is what NextUndo() and Undo() return.
    auto change = history_.Begin(kit, {kit + file}, file + " " + text);
    ASSERT_TRUE(Files::WriteText(kit + file, text));
    history_.Record(std::move(change));
  }

  std::size_t ScratchFiles() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root_ / "undo")) ++count;
    return count;
  }

  std::filesystem::path root_;
  KitHistory history_;
};

TEST_F(KitHistoryTest, UndoAndRedoWalkAFileThroughItsVersions) {
  const std::string kit = Kit("kitA");
  Write(kit, "kit.txt", "one");
  Write(kit, "kit.txt", "two");
  Write(kit, "kit.txt", "three");
  EXPECT_EQ(history_.NextUndo(kit), "kit.txt three");
  EXPECT_EQ(history_.Undo(kit).value_or(""), "kit.txt three");
  EXPECT_EQ(Read(kit + "kit.txt"), "two");
  ASSERT_TRUE(history_.Undo(kit));
  EXPECT_EQ(Read(kit + "kit.txt"), "one");
  // The file was absent before the first change: undo takes it away again.
  ASSERT_TRUE(history_.Undo(kit));
  EXPECT_FALSE(Files::Exists(kit + "kit.txt"));
  EXPECT_FALSE(history_.CanUndo(kit));
  EXPECT_FALSE(history_.Undo(kit));
  // Redo starts from the absent file, so its first step has to create it again.
  for (const char* expected : {"one", "two", "three"}) {
    ASSERT_TRUE(history_.Redo(kit));
    EXPECT_EQ(Read(kit + "kit.txt"), expected);
  }
  EXPECT_FALSE(history_.CanRedo(kit));
}

TEST_F(KitHistoryTest, KeepsTheLastFiftyStepsAndTheirCopiesOnly) {
  const std::string kit = Kit("kitA");
  // 61 writes give versions 0 to 60. With 50 steps kept the first 11 are dropped, and the oldest
  // one left leads from version 10 to 11, so undoing everything ends at version 10.
  for (int i = 0; i <= 60; ++i) Write(kit, "pad.wav", "version " + std::to_string(i));
  EXPECT_EQ(history_.UndoCount(kit), KitHistory::kMaxSteps);
  // A step keeps a version before and one after; the dropped steps' copies went.
  EXPECT_EQ(ScratchFiles(), 2 * KitHistory::kMaxSteps);
  while (history_.CanUndo(kit)) ASSERT_TRUE(history_.Undo(kit));
  EXPECT_EQ(Read(kit + "pad.wav"), "version 10");
}

TEST_F(KitHistoryTest, ANewChangeClearsWhatCouldBeRedone) {
  const std::string kit = Kit("kitA");
  Write(kit, "kit.txt", "one");
  Write(kit, "kit.txt", "two");
  ASSERT_TRUE(history_.Undo(kit));
  EXPECT_TRUE(history_.CanRedo(kit));
  // The file holds "one" here, so this step replaces the undone "two", and the undo below returns
  // to "one".
  Write(kit, "kit.txt", "other");
  EXPECT_FALSE(history_.CanRedo(kit));
  EXPECT_FALSE(history_.Redo(kit));
  ASSERT_TRUE(history_.Undo(kit));
  EXPECT_EQ(Read(kit + "kit.txt"), "one");
}

TEST_F(KitHistoryTest, AWriteThatChangesNothingIsNoStep) {
  const std::string kit = Kit("kitA");
  Write(kit, "kit.txt", "same");
  Write(kit, "kit.txt", "same");
  EXPECT_EQ(history_.UndoCount(kit), 1u);
  // Nor does it clear what could be redone (a dialog closed as it was).
  Write(kit, "kit.txt", "other");
  ASSERT_TRUE(history_.Undo(kit));
  // The undo has already brought back "same", so this write changes nothing and "other" can still
  // be redone.
  Write(kit, "kit.txt", "same");
  EXPECT_TRUE(history_.CanRedo(kit));
  EXPECT_EQ(history_.UndoCount(kit), 1u);
}

TEST_F(KitHistoryTest, EachKitUndoesOnlyItsOwnChanges) {
  const std::string a = Kit("kitA");
  const std::string b = Kit("kitB");
  Write(a, "kit.txt", "a1");
  Write(b, "kit.txt", "b1");
  Write(a, "kit.txt", "a2");
  // Undoes b1 although a2 is the newer change: the order counts within a kit, not across kits.
  ASSERT_TRUE(history_.Undo(b));
  EXPECT_FALSE(Files::Exists(b + "kit.txt"));
  EXPECT_EQ(Read(a + "kit.txt"), "a2");
  ASSERT_TRUE(history_.Undo(a));
  EXPECT_EQ(Read(a + "kit.txt"), "a1");
  // At this point the kit has one step to undo and one to redo, and both must go.
  history_.Forget(a);
  EXPECT_FALSE(history_.CanUndo(a));
  EXPECT_FALSE(history_.CanRedo(a));
}

TEST_F(KitHistoryTest, AStartSweepsTheScratchFolderAndWithoutOneNothingIsRecorded) {
  const std::string kit = Kit("kitA");
  Write(kit, "kit.txt", "one");
  ASSERT_TRUE(Files::WriteText((root_ / "undo" / "left.keep").string(), "from a run before"));
  // Setting the folder again empties it and drops the recorded steps, whose copies would be gone.
  ASSERT_TRUE(history_.SetScratchFolder((root_ / "undo").string()));
  EXPECT_EQ(ScratchFiles(), 0u);
  EXPECT_FALSE(history_.CanUndo(kit));

  KitHistory none;
  // Begin() still returns a change that can be handed to Record(), so callers need no special case
  // when there is no scratch folder.
  auto change = none.Begin(kit, {kit + "kit.txt"}, "no scratch");
  ASSERT_TRUE(Files::WriteText(kit + "kit.txt", "two"));
  none.Record(std::move(change));
  EXPECT_FALSE(none.CanUndo(kit));
  EXPECT_EQ(Read(kit + "kit.txt"), "two");
}

}  // namespace
}  // namespace dp
