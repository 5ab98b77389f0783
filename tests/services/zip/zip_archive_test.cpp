/*
 * Packs folders into zip archives, unpacks archives and checks the disk afterwards, above all that
 * a refused or failed operation changes nothing. Helpers write archives with libzip and, where
 * libzip would not produce the wanted bytes, patch the finished file. The tests build their
 * folders under a TempFolder, run ZipArchive on them and mostly compare Snapshot maps from before
 * and after. A Snapshot of the whole root also catches scratch files left beside the target or the
 * archive.
 */
#include "services/zip/zip_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "services/files/files.h"
#include "services/log/log.h"
#include "support/temp_folder.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

using test::TempFolder;

// Every file and folder below root with the content of each file ("<dir>" for folders).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory iterator
  // delivers.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Paths relative to root let trees in different places be compared, such as a kit and its
    // unpacked copy.
    std::string name = fs::relative(entry.path(), root).string();
    tree[name] = entry.is_directory() ? "<dir>" : Files::ReadText(entry.path().string()).value_or("<unreadable>");
  }
  return tree;
}

// A failed ASSERT returns from this helper only: the calling test is marked as failed but runs on.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(Files::WriteText(path.string(), text));
}

// The optional fields come last, so a plain entry is just {name, data}. Without unixMode the entry
// keeps libzip's default attributes.
struct TestEntry {
  std::string name;
  std::string data;
  std::optional<std::uint32_t> unixMode = std::nullopt;  // written into the external attributes
  std::int32_t method = ZIP_CM_DEFLATE;
};

// Writes an archive with libzip's writer, names exactly as given.
void MakeArchive(const fs::path& path, const std::vector<TestEntry>& entries) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  for (const auto& entry : entries) {
    // The final 0 leaves the buffer with the caller. libzip reads it as late as zip_close, so
    // entries must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    ASSERT_NE(source, nullptr);
    // ZIP_FL_ENC_RAW stores the name's bytes without interpreting their encoding. Without
    // ZIP_FL_OVERWRITE the call fails for a name that the archive already has.
    zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
    ASSERT_EQ(zip_set_file_compression(archive, index, entry.method, 0), 0) << zip_strerror(archive);
    if (entry.unixMode) {
      // On Unix entries the file mode sits in the upper 16 bits of the external attributes:
      // 0120777 is 0xA1FF and becomes 0xA1FF0000.
      ASSERT_EQ(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, *entry.unixMode << 16), 0);
    }
  }
  // The entries are compressed and written here, so a bad source may show up only now.
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

std::string ReadBytes(const fs::path& path) { return Files::ReadText(path.string()).value(); }

void WriteBytes(const fs::path& path, const std::string& bytes) { ASSERT_TRUE(Files::WriteText(path.string(), bytes)); }

// The search goes on behind the inserted text, so it ends even when to contains from. The text in
// from must not be empty.
void ReplaceAll(std::string& bytes, const std::string& from, const std::string& to) {
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
    bytes.replace(at, from.size(), to);
  }
}

// Applies patch(bytes, offset) at every local header and every central directory header.
template <class Patch>
void PatchHeaders(const fs::path& path, std::size_t localOffset, std::size_t centralOffset, Patch patch) {
  // Headers are found by their signature bytes alone, so the entries' data must not contain these
  // four bytes. A field is patched in both headers so that the two agree, and patch must keep the
  // length of bytes, or later offsets shift.
  std::string bytes = ReadBytes(path);
  const std::string local("PK\x03\x04", 4), central("PK\x01\x02", 4);
  for (std::size_t at = bytes.find(local); at != std::string::npos; at = bytes.find(local, at + 4)) {
    patch(bytes, at + localOffset);
  }
  for (std::size_t at = bytes.find(central); at != std::string::npos; at = bytes.find(central, at + 4)) {
    patch(bytes, at + centralOffset);
  }
  WriteBytes(path, bytes);
}

// Zip headers store numbers with the low byte first: 100 becomes 64 00 00 00 in hex. The four
// bytes at the offset must already exist, since the string is not extended.
void PutLittle32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A way to write an archive that Unpack must refuse under the given limits. An empty {} takes the
// default limits, so there the refusal has to come from the content.
struct HostileCase {
  const char* label;
  std::function<void(const fs::path&)> make;
  UnpackLimits limits;
};

// Both caps are 1 MiB (1048576 bytes), which an entry of 3 MiB exceeds on its own.
UnpackLimits SmallCaps() {
  UnpackLimits limits;
  limits.maxEntryBytes = 1 << 20;
  limits.maxTotalBytes = 1 << 20;
  return limits;
}

std::vector<HostileCase> HostileCases() {
  // The good entry comes first, so an unpack that wrote straight into the target would leave
  // ok.txt behind and the snapshots would differ.
  auto named = [](std::string name) {
    return [name](const fs::path& path) { MakeArchive(path, {{"ok.txt", "fine"}, {name, "evil"}}); };
  };
  return {
      {"absolute", named("/tmp/zip_test_absolute.txt"), {}},
      {"drive letter", named("C:/drive.txt"), {}},
      {"backslash", named("..\\win\\evil.txt"), {}},
      {"dot dot", named("a/../../up.txt"), {}},
      {"dot", named("./a/./b.txt"), {}},
      {"empty component", named("a//b.txt"), {}},
      {"trailing dot dot", named("trail/.."), {}},
      {"control character", named("bell\x07.txt"), {}},
      {"symlink entry",
       [](const fs::path& path) {
         // Mode 0120777 has the file type of a symbolic link, and the entry's data is the path it
         // would point to.
         MakeArchive(path, {{"ok.txt", "fine"}, {"link", "/etc/passwd", 0120777}});
       },
       {}},
      {"device entry",
       [](const fs::path& path) {
         // The type bits 0010000 mark a named pipe; 0644 is its permissions.
         MakeArchive(path, {{"ok.txt", "fine"}, {"fifo", "", 0010644}});
       },
       {}},
      {"duplicate names",
       [](const fs::path& path) {
         // libzip refuses to add a name twice, so two names go in and the second is rewritten in
         // the finished file. Both are 7 bytes long, which keeps the recorded lengths and offsets
         // valid.
         MakeArchive(path, {{"aaa.txt", "first"}, {"bbb.txt", "second"}});
         std::string bytes = ReadBytes(path);
         ReplaceAll(bytes, "bbb.txt", "aaa.txt");
         WriteBytes(path, bytes);
       },
       {}},
      {"file and folder of one name",
       [](const fs::path& path) {
         // The first entry needs kit to be a file, the second needs it to be a folder.
         MakeArchive(path, {{"kit", "file"}, {"kit/x.txt", "inside"}});
       },
       {}},
      {"encrypted entry",
       [](const fs::path& path) {
         // The flags start 6 bytes into a local header and 8 bytes into a central one.
         MakeArchive(path, {{"secret.txt", "data"}});
         // Bit 0 of the general purpose flags marks traditional encryption.
         PatchHeaders(path, 6, 8, [](std::string& bytes, std::size_t at) { bytes[at] |= 1; });
       },
       {}},
      {"bzip2 method",
       [](const fs::path& path) {
         // A libzip built without bzip2 cannot write such an entry, so the other branch stores it
         // plainly and changes the method number.
         if (zip_compression_method_supported(ZIP_CM_BZIP2, 1)) {
           MakeArchive(path, {{"ok.txt", "fine"}, {"b.txt", std::string(1000, 'b'), std::nullopt, ZIP_CM_BZIP2}});
         } else {
           MakeArchive(path, {{"b.txt", "data", std::nullopt, ZIP_CM_STORE}});
           // The method field lies at offsets 8 and 10, and 12 is bzip2. Setting the low byte is
           // enough, since the stored method is 0 in both bytes.
           PatchHeaders(path, 8, 10, [](std::string& bytes, std::size_t at) { bytes[at] = 12; });
         }
       },
       {}},
      {"entry past the cap",
       [](const fs::path& path) {
         // Zeros deflate to a small fraction of their size, so the file stays small while its
         // content is 3 MiB against a cap of 1 MiB.
         MakeArchive(path, {{"big.bin", std::string(3 << 20, '\0')}});
       },
       SmallCaps()},
      {"entry lying about its size",
       [](const fs::path& path) {
         MakeArchive(path, {{"big.bin", std::string(3 << 20, '\0')}});
         // The uncompressed size lies at offsets 22 and 24. The headers now promise 100 bytes,
         // which passes the cap, while the data still inflates to 3 MiB; a check of the promised
         // size alone would let it through.
         PatchHeaders(path, 22, 24, [](std::string& bytes, std::size_t at) { PutLittle32(bytes, at, 100); });
       },
       SmallCaps()},
      {"total past the cap",
       [](const fs::path& path) {
         // A part has 409600 bytes. Two make 819200 and fit into the total of 1048576, the third
         // brings it to 1228800. No part comes near the 64 MiB allowed for one entry, so only the
         // total can refuse this archive.
         std::string part(400 << 10, 'x');
         MakeArchive(path, {{"a.bin", part}, {"b.bin", part}, {"c.bin", part}});
       },
       UnpackLimits{64ull << 20, 1 << 20, 4096}},
      {"too many entries",
       [](const fs::path& path) {
         // Three entries against a limit of two, with sizes far below both byte caps, so the count
         // alone decides.
         MakeArchive(path, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
       },
       UnpackLimits{64ull << 20, 512ull << 20, 2}},
  };
}

TEST(ZipArchiveTest, RefusesHostileArchivesAndLeavesTheTargetAsItWas) {
  Log::SetQuiet(true);
  for (const auto& hostile : HostileCases()) {
    SCOPED_TRACE(hostile.label);
    // A fresh root for each case keeps leftovers of one archive from hiding or causing a failure
    // in the next.
    TempFolder root{"zip_test"};
    fs::path archive = root.Path() / "in" / "hostile.zip";
    fs::create_directories(archive.parent_path());
    hostile.make(archive);
    fs::path target = root.Path() / "out" / "kit";
    // The target holds files beforehand, at the top and in a subfolder, so that lost or replaced
    // files show up as well as new ones.
    Write(target / "kit.txt", "old document");
    Write(target / "sub" / "keep.wav", "old sound");
    auto before = Snapshot(root.Path());

    // The target is given with a trailing slash, so this spelling of a folder path is covered too.
    Status result = ZipArchive::Unpack(archive.string(), target.string() + "/", hostile.limits);

    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().message.empty());
    EXPECT_EQ(Snapshot(root.Path()), before) << result.error().message;
    // An absolute entry name would land outside root, where the snapshot does not look.
    EXPECT_FALSE(fs::exists("/tmp/zip_test_absolute.txt"));
  }
  Log::SetQuiet(false);
}

TEST(ZipArchiveTest, PackListsEachFoldersFilesBeforeItsSubFoldersAndUnpacksToTheSameTree) {
  TempFolder root{"zip_test"};
  fs::path kit = root.Path() / "kit";
  // A run of one letter shrinks under deflate, which the check of the compressed size below relies
  // on.
  Write(kit / "pads_1_a0.wav", std::string(5000, 'w'));
  Write(kit / "kit.txt", "{\"id\":\"UserKit_1\"}");
  Write(kit / "b.txt", "b");
  Write(kit / "sub" / "z.txt", "z");
  Write(kit / "sub" / "a.txt", "a");
  Write(kit / "sub" / "deeper" / "x.txt", "x");
  Write(kit / "asub" / "y.txt", "y");
  fs::create_directories(kit / "empty");
  fs::path archive = root.Path() / "kit.zip";

  ASSERT_TRUE(ZipArchive::PackFolder(kit.string(), archive.string()));

  auto names = ZipArchive::ListEntries(archive.string());
  ASSERT_TRUE(names);
  // Names are sorted within a folder, and its files precede its subfolders: sub/z.txt comes before
  // sub/deeper/x.txt although it sorts after it. A folder gets an entry of its own, ending in a
  // slash, when it is empty; otherwise its files imply it.
  EXPECT_EQ(*names, (std::vector<std::string>{"b.txt", "kit.txt", "pads_1_a0.wav", "asub/y.txt", "empty/", "sub/a.txt",
                                              "sub/z.txt", "sub/deeper/x.txt"}));
  int code = 0;
  zip_t* reader = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  ASSERT_NE(reader, nullptr);
  zip_stat_t stat;
  ASSERT_EQ(zip_stat(reader, "pads_1_a0.wav", 0, &stat), 0);
  EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
  EXPECT_LT(stat.comp_size, 5000u);
  // zip_discard closes the reader without writing anything back to the archive.
  zip_discard(reader);

  fs::path target = root.Path() / "copy";
  ASSERT_TRUE(ZipArchive::Unpack(archive.string(), target.string()));
  // The kit has 7 files and 4 folders, so 11 names. The root then holds 2 * 11 plus kit, copy and
  // kit.zip, 25 in all; a leftover would raise that.
  EXPECT_EQ(Snapshot(target), Snapshot(kit));
  // No scratch folder stays beside the target.
  EXPECT_EQ(Snapshot(root.Path()).size(), Snapshot(kit).size() * 2 + 3);
}

TEST(ZipArchiveTest, UnpackOverAKitFolderReplacesTheArchivesFilesAndKeepsTheOthers) {
  TempFolder root{"zip_test"};
  fs::path source = root.Path() / "source";
  Write(source / "kit.txt", "new document");
  Write(source / "skins" / "SkinPad_1.png", "new skin");
  fs::path archive = root.Path() / "kit.zip";
  ASSERT_TRUE(ZipArchive::PackFolder(source.string(), archive.string()));
  fs::path target = root.Path() / "target";
  Write(target / "kit.txt", "old document");
  Write(target / "icon.png", "icon");
  Write(target / "skins" / "SkinPad_2.png", "other skin");

  ASSERT_TRUE(ZipArchive::Unpack(archive.string(), target.string()));

  // Folders are merged rather than swapped: skins keeps SkinPad_2.png although the archive's skins
  // folder lacks it.
  EXPECT_EQ(Snapshot(target), (std::map<std::string, std::string>{{"kit.txt", "new document"},
                                                                  {"icon.png", "icon"},
                                                                  {"skins", "<dir>"},
                                                                  {"skins/SkinPad_1.png", "new skin"},
                                                                  {"skins/SkinPad_2.png", "other skin"}}));
}

// The watch of a long unpack: its share written grows to the whole, and a
// cancel refuses the archive with the target as it was.
TEST(ZipArchiveTest, UnpackTellsTheShareWrittenAndStopsWhenCancelled) {
  TempFolder root{"zip_test"};
  const fs::path archive = root.Path() / "kit.zip";
  MakeArchive(archive, {{"a.wav", std::string(300'000, 'a')}, {"b.wav", std::string(100'000, 'b')}});
  // The limits hold pointers to these two, so both must outlive the Unpack calls.
  std::atomic<double> progress{0};
  std::atomic<bool> cancel{false};
  UnpackLimits limits;
  limits.progress = &progress;
  limits.cancel = &cancel;
  ASSERT_TRUE(ZipArchive::Unpack(archive.string(), (root.Path() / "whole").string(), limits));
  EXPECT_DOUBLE_EQ(progress.load(), 1.0);

  const fs::path target = root.Path() / "target";
  Write(target / "a.wav", "old");
  // Set before the call, so the unpack stops at its first entry and the message names a.wav.
  cancel = true;
  auto unpacked = ZipArchive::Unpack(archive.string(), target.string(), limits);
  ASSERT_FALSE(unpacked);
  EXPECT_NE(unpacked.error().message.find("cancelled at entry \"a.wav\""), std::string::npos)
      << unpacked.error().message;
  EXPECT_EQ(Snapshot(target), (std::map<std::string, std::string>{{"a.wav", "old"}}));
  // The three are kit.zip, whole and target.
  EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()), 3) << "no scratch left";
}

TEST(ZipArchiveTest, UnpackRefusesToWriteThroughALinkInTheTarget) {
  TempFolder root{"zip_test"};
  fs::path source = root.Path() / "source";
  Write(source / "sub" / "x.txt", "x");
  fs::path archive = root.Path() / "a.zip";
  ASSERT_TRUE(ZipArchive::PackFolder(source.string(), archive.string()));
  fs::path outside = root.Path() / "outside";
  fs::create_directories(outside);
  fs::path target = root.Path() / "target";
  fs::create_directories(target);
  // Followed blindly, the link would turn the entry sub/x.txt into outside/x.txt.
  fs::create_directory_symlink(outside, target / "sub");

  EXPECT_FALSE(ZipArchive::Unpack(archive.string(), target.string()));
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST(ZipArchiveTest, FailedOrEmptyPackLeavesNoArchive) {
  TempFolder root{"zip_test"};
  fs::path kit = root.Path() / "kit";
  Write(kit / "kit.txt", "doc");
  fs::create_directories(root.Path() / "empty");
  // A folder where the archive should go: the rename at the end fails.
  fs::path blocked = root.Path() / "blocked.zip";
  // The file inside also shows that the folder in the way is not cleared to make room.
  Write(blocked / "inside.txt", "keep");
  auto before = Snapshot(root.Path());

  EXPECT_FALSE(ZipArchive::PackFolder(kit.string(), blocked.string()));
  EXPECT_FALSE(ZipArchive::PackFolder((root.Path() / "empty").string(), (root.Path() / "e.zip").string()));
  EXPECT_FALSE(ZipArchive::PackFolder((root.Path() / "missing").string(), (root.Path() / "m.zip").string()));
  // Neither e.zip nor m.zip exists, and no half-written archive is left from the pack whose rename
  // failed.
  EXPECT_EQ(Snapshot(root.Path()), before);
}

TEST(ZipArchiveTest, UnpackReportsAFileThatIsNoArchive) {
  TempFolder root{"zip_test"};
  Write(root.Path() / "not.zip", "this is not a zip archive at all");
  Status result = ZipArchive::Unpack((root.Path() / "not.zip").string(), (root.Path() / "out").string());
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("not.zip"), std::string::npos);
  // The archive is refused before the target folder is created.
  EXPECT_FALSE(fs::exists(root.Path() / "out"));
}

// A folder no file can be moved into, for as long as it lives: read-only for
// a user, immutable for root (whom permissions do not stop).
class LockedFolder {
 public:
  explicit LockedFolder(fs::path path) : path_(std::move(path)) {
    fs::create_directories(path_);
    // Without write permission no name can be added to or removed from a folder. The outcome is
    // kept because a file system may not support the immutable flag.
    isLocked_ = ::geteuid() == 0 ? SetImmutable(true) : ::chmod(path_.c_str(), 0555) == 0;
  }
  // A folder still locked could not be deleted with the rest of the tree. Declare this object
  // after the TempFolder, so that it is destroyed, and unlocks, first.
  ~LockedFolder() {
    if (::geteuid() == 0) {
      SetImmutable(false);
    } else {
      ::chmod(path_.c_str(), 0755);
    }
  }
  bool IsLocked() const { return isLocked_; }

 private:
  bool SetImmutable(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The flags are read first so that the others set on the folder survive. If reading fails, &&
    // skips the write, which would otherwise clear them.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  fs::path path_;
  bool isLocked_ = false;
};

// The archive replaces kit.txt and then fails to move sub/b.wav in: the
// user's kit.txt comes back, and nothing of the archive stays.
TEST(ZipArchiveTest, AMergeThatFailsHalfWayPutsEveryFileBack) {
  TempFolder root{"zip_test"};
  fs::path archive = root.Path() / "in" / "kit.zip";
  fs::create_directories(archive.parent_path());
  // The entries cover the three outcomes of a merge: a file replaced, a file added and a file that
  // cannot be moved in.
  MakeArchive(archive, {{"kit.txt", "new document"}, {"extra.wav", "new sound"}, {"sub/b.wav", "blocked"}});
  fs::path target = root.Path() / "out" / "kit";
  Write(target / "kit.txt", "old document");
  Write(target / "keep.wav", "old sound");
  LockedFolder locked(target / "sub");
  if (!locked.IsLocked()) GTEST_SKIP() << "this file system cannot lock a folder";
  // Taken after LockedFolder has created sub, so that folder belongs to the expected tree.
  auto before = Snapshot(root.Path());

  Log::SetQuiet(true);
  Status result = ZipArchive::Unpack(archive.string(), target.string());
  Log::SetQuiet(false);

  ASSERT_FALSE(result);
  EXPECT_EQ(Snapshot(root.Path()), before) << result.error().message;
}

// Entries that together claim more than the file system has free are
// refused before a byte is written, whatever the caps allow.
TEST(ZipArchiveTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
  TempFolder root{"zip_test"};
  fs::path archive = root.Path() / "in" / "kit.zip";
  fs::create_directories(archive.parent_path());
  // The value stays below 0xffffffff, which in a zip header means that the real size is in a Zip64
  // field.
  const std::uint64_t claimed = 0xfffffff0;  // each entry says it inflates to 4 GiB
  // The division rounds down, so one more entry already exceeds the free space and the second adds
  // a margin. With 10 GiB free it gives 2 + 2 = 4 entries, which claim about 16 GiB.
  const std::uint64_t entries = fs::space(root.Path()).available / claimed + 2;
  std::vector<TestEntry> files;
  for (std::uint64_t i = 0; i < entries; ++i) files.push_back({"part" + std::to_string(i) + ".bin", "x"});
  MakeArchive(archive, files);
  PatchHeaders(archive, 22, 24, [&](std::string& bytes, std::size_t at) {
    PutLittle32(bytes, at, static_cast<std::uint32_t>(claimed));
  });
  fs::path target = root.Path() / "out" / "kit";
  Write(target / "kit.txt", "old document");
  auto before = Snapshot(root.Path());

  Log::SetQuiet(true);
  // The highest possible byte caps leave the free space as the limit that the claimed sizes run
  // into.
  Status result = ZipArchive::Unpack(archive.string(), target.string(), UnpackLimits{~0ull, ~0ull, 4096});
  Log::SetQuiet(false);

  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("Not enough free space"), std::string::npos) << result.error().message;
  EXPECT_EQ(Snapshot(root.Path()), before);
}

}  // namespace
}  // namespace dp
