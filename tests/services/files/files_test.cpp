/*
 * Runs the static Files calls against real files in a temporary folder, then checks the name
 * helpers and AppPaths without touching the disk. Most disk tests build a small tree with
 * WriteText and CreateFolders, make one call that succeeds or fails, and compare what is left with
 * ListFiles, ReadText or a walk of the folder. The later disk tests lean on WriteText and
 * ListFiles, so a fault in those shows up in many places at once. Process ids matter too: a work
 * file counts as stale only when the process named in it has ended.
 */
#include "services/files/files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "services/files/app_paths.h"
#include "support/temp_folder.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with its own folder_ and
// sees no files of another.
class FilesTest : public testing::Test {
 protected:
  std::string At(const std::string& name) const { return folder_.At(name); }

  test::TempFolder folder_{"files_test"};
  // Refers into folder_, so it has to be declared after it: members are initialised in the order
  // of their declaration.
  const fs::path& root_ = folder_.Path();
};

TEST_F(FilesTest, AReaderSeesTheOldFileOrTheNewOneNeverATornOne) {
  const std::string path = At("kit.txt");
  // The two texts differ in letter and in length, 262144 against 262151 bytes, so a cut, mixed or
  // half-written file equals neither of them.
  const std::string oldText(256 << 10, 'o');
  const std::string newText((256 << 10) + 7, 'n');
  ASSERT_TRUE(Files::WriteText(path, oldText));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Even turns write newText and odd ones oldText, so every write changes the content and the
    // fortieth, i = 39, leaves oldText.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(Files::WriteText(path, i % 2 ? oldText : newText));
    done = true;
  });
  int reads = 0;
  // The second condition forces at least one read when the writer finishes before this loop
  // starts.
  while (!done || reads == 0) {
    auto text = Files::ReadText(path);
    ASSERT_TRUE(text) << text.error().message;
    ASSERT_TRUE(*text == oldText || *text == newText) << "torn read of " << text->size() << " bytes";
    ++reads;
  }
  // The listing below has to wait for this: during a write, a temporary file could rightly lie
  // beside the target.
  writer.join();
  // No temporary file is left beside it.
  EXPECT_EQ(Files::ListFiles(root_.string()).value(), std::vector<std::string>{path});
}

// Reading a file's start reads no more than asked, and says whether it got
// all of it, at the limit and on either side of it.
TEST_F(FilesTest, TheStartOfAFileIsReadUpToItsLimit) {
  const std::string path = At("take.txt");
  ASSERT_TRUE(Files::WriteText(path, "0123456789"));
  struct Case {
    std::size_t limit;
    std::string text;
    bool isAll;
  };
  // The file holds 10 bytes. A limit of 9 cuts it, 10 takes it exactly and must already report all
  // of it, and 64 must not pad the text.
  for (const Case& c : {Case{4, "0123", false}, Case{9, "012345678", false}, Case{10, "0123456789", true},
                        Case{64, "0123456789", true}}) {
    // Starts as the opposite of the expected flag, so a call that forgets to set it fails the
    // case.
    bool isAll = !c.isAll;
    auto text = Files::ReadTextStart(path, c.limit, isAll);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, c.text) << c.limit;
    EXPECT_EQ(isAll, c.isAll) << c.limit;
  }
  bool isAll = true;
  EXPECT_FALSE(Files::ReadTextStart(At("missing.txt"), 4, isAll));
}

TEST_F(FilesTest, AFailedReplaceKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string source = At("source.wav");
  ASSERT_TRUE(Files::WriteText(source, "new"));
  // A folder that is not empty stands where the file should go, which makes the final replacement
  // fail after the new content may already have been written elsewhere.
  ASSERT_TRUE(fs::create_directories(At("blocked")));
  ASSERT_TRUE(Files::WriteText(At("blocked/inner.txt"), "kept"));

  auto written = Files::WriteText(At("blocked"), "replacement");
  ASSERT_FALSE(written);
  // The error has to name the target the caller gave, not some temporary name.
  EXPECT_NE(written.error().message.find(At("blocked")), std::string::npos);
  EXPECT_FALSE(Files::Copy(source, At("blocked")));
  // WriteText does not create missing parent folders; callers make them first with CreateFolders.
  EXPECT_FALSE(Files::WriteText(At("missing/x.txt"), "no folder"));
  EXPECT_EQ(Files::ReadText(At("blocked/inner.txt")).value(), "kept");
  // The folder blocked is not listed as a file, so a temporary left by any of the three failed
  // calls would be a second entry here.
  EXPECT_EQ(Files::ListFiles(root_.string()).value(), std::vector<std::string>{source});
}

TEST_F(FilesTest, CopyReplacesDestAndRefusesAMissingSource) {
  // The length is given because a plain literal would end at the nul after 5 bytes; all 14 must
  // survive the copy.
  ASSERT_TRUE(Files::WriteText(At("a.wav"), std::string("bytes\0with nul", 14)));
  // At 24 bytes this is longer than the source, so a copy that overwrote in place without
  // truncating would leave a tail of 10 old bytes.
  ASSERT_TRUE(Files::WriteText(At("b.wav"), "older and longer content"));
  ASSERT_TRUE(Files::Copy(At("a.wav"), At("b.wav")));
  EXPECT_EQ(Files::ReadText(At("b.wav")).value(), std::string("bytes\0with nul", 14));

  auto missing = Files::Copy(At("none.wav"), At("c.wav"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("none.wav"), std::string::npos);
  EXPECT_FALSE(Files::Exists(At("c.wav")));
}

TEST_F(FilesTest, ListsAreSortedAndKeepFilesFoldersAndLinksApart) {
  for (const char* name : {"b.wav", "a.wav", "C.png"}) ASSERT_TRUE(Files::WriteText(At(name), name));
  for (const char* name : {"sub2", "sub1"}) ASSERT_TRUE(Files::CreateFolders(At(name)));
  fs::create_symlink(At("a.wav"), At("link.wav"));
  fs::create_directory_symlink(At("sub1"), At("linkdir"));

  // The order is by byte value, so the capital C comes before a. Neither link shows up, although
  // link.wav leads to a regular file.
  EXPECT_EQ(Files::ListFiles(root_.string()).value(),
            (std::vector<std::string>{At("C.png"), At("a.wav"), At("b.wav")}));
  // The trailing slash of the argument must not be doubled in the returned paths.
  EXPECT_EQ(Files::ListFolders(root_.string() + "/").value(), (std::vector<std::string>{At("sub1"), At("sub2")}));
  EXPECT_FALSE(Files::ListFiles(At("missing")));
}

TEST_F(FilesTest, FoldersAreCreatedAndDeletedWithEverythingBelow) {
  ASSERT_TRUE(Files::CreateFolders(At("x/y/z")));
  // Asking for folders that already exist is a success, so callers need no check beforehand.
  ASSERT_TRUE(Files::CreateFolders(At("x/y/z")));
  ASSERT_TRUE(Files::WriteText(At("x/y/z/f.txt"), "f"));
  ASSERT_TRUE(Files::WriteText(At("x/g.txt"), "g"));
  // Fails because g.txt, a regular file, stands in the middle of the path.
  EXPECT_FALSE(Files::CreateFolders(At("x/g.txt/sub")));
  EXPECT_FALSE(Files::Delete(At("x")));  // a folder is not deleted as a file
  ASSERT_TRUE(Files::DeleteRecursive(At("x")));
  EXPECT_FALSE(Files::Exists(At("x")));
  // Deleting what is already gone succeeds, for a folder here and for a file on the next line.
  EXPECT_TRUE(Files::DeleteRecursive(At("x")));
  EXPECT_TRUE(Files::Delete(At("never.txt")));
}

TEST_F(FilesTest, StaleTemporariesOfEndedWritersGoAndEverythingElseStays) {
  // Yields the id of a process that has surely ended. The waitpid below is needed because a child
  // that is not reaped keeps its entry in the process table and could still pass for running.
  const pid_t ended = ::fork();
  // Unlike exit, _exit runs no exit handlers and flushes no buffers copied from the parent, so the
  // child repeats no test output.
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string dead = std::to_string(ended);
  const std::string alive = std::to_string(::getpid());
  fs::create_directories(root_ / "KitDefault" / "deep");
  for (const char* name : {"kit.txt", "KitDefault/pads_1_a0.wav", "KitDefault/deep/x.wav"}) {
    ASSERT_TRUE(Files::WriteText(At(name), "kept"));
  }
  for (const std::string& name : {"kit.txt.tmp-" + dead + "-0", "KitDefault/pads_1_a0.wav.tmp-" + dead + "-12",
                                  "KitDefault/deep/x.wav.tmp-" + dead + "-3"}) {
    ASSERT_TRUE(Files::WriteText(At(name), "half"));
  }
  // A write of this process still going on, and names that only look alike.
  for (const std::string& name : {"kit.txt.tmp-" + alive + "-7", std::string("notes.tmp-abc-1"),
                                  std::string("song.tmp-12-"), std::string(".tmp-12-3")}) {
    ASSERT_TRUE(Files::WriteText(At(name), "mine"));
  }

  // Work files and folders of a killed run: a mix, a conversion, an unpack,
  // an unpacked kit on its way in, a kit folder on its way out.
  for (const std::string& name :
       {"ShareKit/.Record 1.wav.mixing-" + dead, "KitDefault/.pad.converting-" + dead + "-4.wav",
        "Midis/.Pop_1.unpack-" + dead + "-a1B2c3/x.mid", ".incoming-" + dead + "-Zz9yY8/kit.txt",
        ".incoming-" + dead + "-Zz9yY8.old/deep/kit.txt", ".deleting-" + dead + "-0/pads_1_a0.wav",
        "sounds/.drum.replaced-" + dead + "-q/a.wav"}) {
    // Several names lie in folders that do not exist yet, and WriteText would fail there.
    ASSERT_TRUE(Files::CreateFolders(fs::path(At(name)).parent_path().string()));
    ASSERT_TRUE(Files::WriteText(At(name), "half"));
  }
  // The same of a run still going, and names of the user's that only look alike.
  for (const std::string& name : {"ShareKit/.Record 2.wav.mixing-" + alive, ".incoming-" + alive + "-AbCdEf/kit.txt",
                                  std::string("ShareKit/Record.wav.mixing-1"), std::string(".deleting-x/kit.txt"),
                                  std::string(".incoming-/kit.txt"), std::string("songs/.a.unpack-12x")}) {
    ASSERT_TRUE(Files::CreateFolders(fs::path(At(name)).parent_path().string()));
    ASSERT_TRUE(Files::WriteText(At(name), "mine"));
  }

  // Three temporaries and seven work items make 10. A stale folder counts once, whatever lies
  // inside it.
  EXPECT_EQ(Files::RemoveStaleTemporaries(root_.string()), 10u);

  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.is_regular_file()) left.push_back(fs::relative(entry.path(), root_).string());
  }
  // The directory walk has no defined order. Sorted by bytes, the expected list holds for any
  // process id, since the slash in .incoming-/ comes before every digit.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{
                      ".deleting-x/kit.txt", ".incoming-/kit.txt", ".incoming-" + alive + "-AbCdEf/kit.txt",
                      ".tmp-12-3", "KitDefault/deep/x.wav", "KitDefault/pads_1_a0.wav",
                      "ShareKit/.Record 2.wav.mixing-" + alive, "ShareKit/Record.wav.mixing-1", "kit.txt",
                      "kit.txt.tmp-" + alive + "-7", "notes.tmp-abc-1", "song.tmp-12-", "songs/.a.unpack-12x"}));
  EXPECT_FALSE(fs::exists(At("Midis/.Pop_1.unpack-" + dead + "-a1B2c3"))) << "a stale folder goes whole";
  EXPECT_TRUE(fs::exists(At("Midis")));
  // The process id written here is what lets a later clean-up tell a running owner from an ended
  // one. An empty suffix also drops the second dash.
  EXPECT_EQ(Files::WorkName(".incoming-", "XXXXXX"), ".incoming-" + alive + "-XXXXXX");
  EXPECT_EQ(Files::WorkName(".deleting-", ""), ".deleting-" + alive);
}

TEST_F(FilesTest, ACappedReadRefusesALargerFileBeforeReadingIt) {
  ASSERT_TRUE(Files::WriteText(At("kit.txt"), std::string(4096, '0')));
  auto refused = Files::ReadText(At("kit.txt"), 4095);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("larger than 4095 bytes"), std::string::npos) << refused.error().message;
  // The cap is inclusive: 4096 bytes pass a limit of 4096. If the read fails, value_or turns it
  // into a size of 0 and a plain test failure.
  EXPECT_EQ(Files::ReadText(At("kit.txt"), 4096).value_or("").size(), 4096u);
}

TEST(FilesNamesTest, ExtensionJoinAndInvalidCharacters) {
  // The rules differ from std::filesystem::path::extension in two cases: a name ending in a dot
  // has no extension, and .hidden is all extension. A dot in a folder name, as in a.b/c, does not
  // count.
  struct {
    const char* path;
    const char* extension;
  } extensions[] = {{"kit.zip", ".zip"}, {"a/b.tar.gz", ".gz"}, {"a.b/c", ""},         {"noext", ""},
                    {"kit.ZIP", ".ZIP"}, {"trailing.", ""},     {".hidden", ".hidden"}};
  for (const auto& c : extensions) EXPECT_EQ(Files::Extension(c.path), c.extension) << c.path;

  EXPECT_EQ(Files::Join("/data", "kit0"), "/data/kit0");
  EXPECT_EQ(Files::Join("/data/", "kit0"), "/data/kit0");
  // An absolute second part replaces the first, as with the path operator / of the standard
  // library.
  EXPECT_EQ(Files::Join("/data", "/abs"), "/abs");
  EXPECT_EQ(Files::Join("", "kit0"), "kit0");

  const std::string& invalid = Files::InvalidFileNameChars();
  // The length of 11 counts the two control characters at the end. They are printed as numbers,
  // because they would be invisible in a failure message.
  for (char c : std::string("\"<>|:*?\\/\x01\x1f", 11)) EXPECT_NE(invalid.find(c), std::string::npos) << int(c);
  EXPECT_NE(invalid.find('\0'), std::string::npos);
  for (char c : std::string("aZ09 _-.()'")) EXPECT_EQ(invalid.find(c), std::string::npos) << c;
}

TEST(AppPathsTest, DataPathHasNoTrailingSeparator) {
  AppPaths::SetPersistentDataPath("/home/u/.local/share/drumpads//");
  EXPECT_EQ(AppPaths::PersistentDataPath(), "/home/u/.local/share/drumpads");
  // Stripping trailing separators must stop at the root, which would otherwise become an empty
  // path.
  AppPaths::SetPersistentDataPath("/");
  EXPECT_EQ(AppPaths::PersistentDataPath(), "/");
  // The path is static and outlives the test, so the root folder must not stay set for tests that
  // run later.
  AppPaths::SetPersistentDataPath("");
}

}  // namespace
}  // namespace dp
