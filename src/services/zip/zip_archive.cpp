/*
 * Packs folders into zip archives and unpacks them with libzip, building each result under a
 * temporary name before moving it into place. Unpacking depends on its order: CheckArchive
 * validates the entries, the free space is checked, ExtractFile fills a scratch folder beside the
 * target, and that folder then becomes the target or is merged into it by Merge. Later steps build
 * paths from the validated names without checking them again. Declared sizes are claims, so the
 * limits are applied once more to the bytes that really come out.
 */
#include "services/zip/zip_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

#include "services/files/files.h"
#include "services/files/removed_on_exit.h"
#include "services/log/log.h"

namespace dp {
namespace fs = std::filesystem;

namespace {

// File type bits of a Unix mode, which a zip entry keeps in the upper 16 bits of its external
// attributes; the DOS folder flag sits in the low byte.
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixFile = 0100000;
constexpr std::uint32_t kUnixFolder = 0040000;
constexpr std::uint32_t kDosFolderFlag = 0x10;
// Deflate levels run from 1, the fastest, to 9, the smallest output.
constexpr int kDeflateLevel = 3;

// Discarding closes an archive without writing changes, so a pack that returns early leaves no
// half-made archive through this handle.
struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

// A failed zip_open leaves a bare code and no archive to ask. The text belongs to the error
// object, so it is copied before zip_error_fini.
std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

Result<ZipHandle> OpenForReading(const std::string& archivePath) {
  int code = 0;
  // ZIP_CHECKCONS refuses two entries with one name: a plain open would let a
  // lookup find the first while the extraction writes the second.
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    // libzip's own text for this code speaks of an existing file, which would mislead here.
    std::string why = code == ZIP_ER_EXISTS ? "two entries share a name" : ZipErrorText(code);
    return Fail("Cannot open archive " + archivePath + ": " + why);
  }
  return ZipHandle(archive);
}

// Stops at one character, so "/" stays "/" while "maps//" becomes "maps".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// ---- packing ----

struct PackEntry {
  std::string name;    // inside the archive
  std::string source;  // on disk; empty for a folder entry
};

// Appends the tree under folder to out depth first, with prefix being the path inside the archive
// so far, either empty or ending in '/'. On failure out may hold part of the list.
Status CollectEntries(const fs::path& folder, const std::string& prefix, std::vector<PackEntry>& out) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return Fail("Cannot list " + folder.string() + ": " + error.message());
  std::vector<std::string> files;
  std::vector<std::string> folders;
  for (const auto& entry : it) {
    // Does not follow links, so a link is neither a file nor a folder here and ends in the warning
    // below.
    fs::file_status status = entry.symlink_status(error);
    if (error) return Fail("Cannot read " + entry.path().string() + ": " + error.message());
    std::string name = entry.path().filename().string();
    if (fs::is_regular_file(status)) {
      files.push_back(name);
    } else if (fs::is_directory(status)) {
      folders.push_back(name);
    } else {
      // A link could carry a file from outside the folder into a shared archive.
      Log::Warning("Pack skips " + entry.path().string() + ": not a file or a folder");
    }
  }
  // Directory iteration has no fixed order; sorting makes the same tree give the same sequence of
  // entries.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const auto& name : files) out.push_back({prefix + name, (folder / name).string()});
  for (const auto& name : folders) {
    std::size_t before = out.size();
    if (auto collected = CollectEntries(folder / name, prefix + name + "/", out); !collected) return collected;
    // A folder that added nothing gets an entry of its own, or it would vanish from the archive.
    // With an empty "a/b", the list gets "a/b/" and nothing for "a", which that name implies. A
    // folder holding just skipped links counts as empty.
    if (out.size() == before) out.push_back({prefix + name + "/", {}});
  }
  return {};
}

Status AddEntry(zip_t* archive, const PackEntry& entry) {
  zip_int64_t index;
  std::uint32_t attributes;
  if (entry.source.empty()) {
    index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_GUESS);
    // Modes are fixed rather than taken from disk. For a folder, octal 40755 is 0x41ED, so the
    // value is 0x41ED0010; CheckArchive shifts it right by 16 and masks out the folder type again.
    attributes = ((kUnixFolder | 0755) << 16) | kDosFolderFlag;
  } else {
    zip_source_t* source = zip_source_file(archive, entry.source.c_str(), 0, -1);
    if (source == nullptr) return Fail("Cannot read " + entry.source + ": " + zip_strerror(archive));
    index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it must be freed
      // here.
      zip_source_free(source);
    } else if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) !=
               0) {
      return Fail("Cannot compress " + entry.name + ": " + zip_strerror(archive));
    }
    attributes = (kUnixFile | 0644) << 16;
  }
  if (index < 0) return Fail("Cannot add " + entry.name + ": " + zip_strerror(archive));
  if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, attributes) != 0) {
    return Fail("Cannot set attributes of " + entry.name + ": " + zip_strerror(archive));
  }
  return {};
}

// ---- unpacking ----

struct UnpackEntry {
  // Later reads go by this index and not by a name lookup, so they reach the very entry that was
  // checked.
  zip_uint64_t index;
  std::string name;  // validated, without a trailing slash
  bool isFolder;
};

// Takes an unsigned char so that UTF-8 bytes from 0x80 up do not turn negative and pass for
// control characters.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Validates the whole archive before a byte is unpacked; one bad entry refuses all of it. The list
// keeps the archive's order.
Result<std::vector<UnpackEntry>> CheckArchive(zip_t* archive, const std::string& archivePath,
                                              const UnpackLimits& limits) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return Fail("Cannot read entries of " + archivePath);
  // Checked before the loop, which bounds the work and memory spent on the entries. The cast is
  // sound because negative counts have returned already.
  if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
    return Fail("Archive " + archivePath + " has " + std::to_string(count) + " entries, more than " +
                std::to_string(limits.maxEntries));
  }
  std::vector<UnpackEntry> entries;
  std::set<std::string> files;
  std::set<std::string> folders;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (rawName == nullptr) return Fail("Cannot read entry " + std::to_string(index) + " of " + archivePath);
    std::string name = rawName;
    auto refuse = [&](const std::string& why) {
      return Fail("Archive " + archivePath + " refused: entry \"" + name + "\": " + why);
    };
    if (std::string why = ZipArchive::CheckEntryName(name); !why.empty()) return refuse(why);
    // The guess reads names without the UTF-8 flag as CP437, which turns
    // control bytes into glyphs: the stored bytes are checked as well.
    const char* storedName = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (storedName == nullptr) return refuse(zip_strerror(archive));
    if (std::string why = ZipArchive::CheckEntryName(storedName); !why.empty()) return refuse(why);

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) return refuse(zip_strerror(archive));
    // A field of stat means something only when its bit in valid is set. An entry without a
    // declared size therefore passes here, and ExtractFile limits it by counting.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
      return refuse("encrypted");
    }
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
      return refuse("compression method " + std::to_string(stat.comp_method) + " is not supported");
    }
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > limits.maxEntryBytes) {
      return refuse("declares " + std::to_string(stat.size) + " bytes, more than " +
                    std::to_string(limits.maxEntryBytes));
    }

    std::uint8_t system = 0;
    std::uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
      return refuse(zip_strerror(archive));
    }
    bool isFolder = name.back() == '/';
    std::uint32_t type = (attributes >> 16) & kUnixTypeMask;
    // A recorded Unix type can make a folder of a name without a slash, and refuses links and
    // devices. Type 0 means none was recorded, and then the trailing slash alone decides.
    if (system == ZIP_OPSYS_UNIX && type != 0) {
      if (type == kUnixFolder) {
        isFolder = true;
      } else if (type != kUnixFile) {
        return refuse(type == 0120000 ? "symbolic link" : "not a file or a folder");
      }
    }

    std::string path = WithoutTrailingSlashes(name);
    // Every parent of an entry is a folder; a name must not be a file and a folder at once.
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      // For "a/b/c.txt" this notes "a" and "a/b", whether or not the archive lists them.
      folders.insert(path.substr(0, slash));
    }
    // A folder may come up repeatedly, as an entry and as a parent of others, so a failed insert
    // refuses files only.
    if (!(isFolder ? folders : files).insert(path).second && !isFolder) return refuse("duplicate name");
    entries.push_back({index, path, isFolder});
  }
  // Done after the loop because the clash can come in either order: a file "a" before or after
  // "a/b".
  for (const auto& file : files) {
    if (folders.contains(file))
      return Fail("Archive " + archivePath + " refused: \"" + file + "\" is a file and a folder");
  }
  return entries;
}

// Writes one entry to dest, whose parent folder must exist. total runs on over the entries of the
// archive, while claimed serves the progress share alone. A failure may leave a partial file in
// the scratch folder.
Status ExtractFile(zip_t* archive, const UnpackEntry& entry, const fs::path& dest, const UnpackLimits& limits,
                   std::uint64_t& total, std::uint64_t claimed) {
  ZipFileHandle file(zip_fopen_index(archive, entry.index, 0));
  if (!file) return Fail("Cannot open entry \"" + entry.name + "\": " + zip_strerror(archive));
  // O_EXCL makes an existing path an error, so two names that the file system treats as one do not
  // overwrite each other. The mode recorded in the archive is not applied.
  int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Fail("Cannot create " + dest.string() + ": " + std::strerror(errno));
  // Closes the descriptor on each of the returns below.
  struct CloseFd {
    int fd;
    ~CloseFd() { ::close(fd); }
  } closeFd{fd};

  std::uint64_t entryBytes = 0;
  char buffer[64 * 1024];
  while (true) {
    // Reading goes on until 0 instead of stopping at the declared size. At the end of the data
    // libzip compares the checksum, and a mismatch comes back as a negative count.
    zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) return Fail("Cannot inflate entry \"" + entry.name + "\": " + zip_file_strerror(file.get()));
    if (got == 0) break;
    entryBytes += static_cast<std::uint64_t>(got);
    total += static_cast<std::uint64_t>(got);
    // Both caps are tested before the block is written, so the file does not grow past them. With
    // a cap of 100000 and full blocks, the first 65536 bytes are written and the second block,
    // making 131072, fails.
    if (entryBytes > limits.maxEntryBytes) {
      return Fail("Entry \"" + entry.name + "\" inflates past " + std::to_string(limits.maxEntryBytes) + " bytes");
    }
    if (total > limits.maxTotalBytes) {
      return Fail("Archive inflates past " + std::to_string(limits.maxTotalBytes) + " bytes at entry \"" + entry.name +
                  "\"");
    }
    // Polled once per block, so a cancel takes effect within 64 KiB of output. Below, claimed may
    // be 0 or too low, hence the test before the division and the limit of 1.0.
    if (limits.cancel != nullptr && limits.cancel->load()) return Fail("cancelled at entry \"" + entry.name + "\"");
    if (limits.progress != nullptr && claimed > 0)
      limits.progress->store(std::min(1.0, static_cast<double>(total) / static_cast<double>(claimed)));
    const char* data = buffer;
    std::size_t left = static_cast<std::size_t>(got);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is repeated with nothing advanced.
    while (left > 0) {
      ssize_t written = ::write(fd, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        return Fail("Cannot write " + dest.string() + ": " + std::strerror(errno));
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  // The contents reach the disk before the file is moved to its final name.
  if (::fsync(fd) != 0) return Fail("Cannot sync " + dest.string() + ": " + std::strerror(errno));
  return {};
}

// The scratch tree must fit the target: no file where the archive has a
// folder, no folder where it has a file, and no link that a write would follow.
Status CheckTargetFits(const fs::path& target, const std::vector<UnpackEntry>& entries) {
  // Gathers the implied parents as well as the folder entries, since the merge will need all of
  // them as real folders.
  std::set<std::string> folders;
  for (const auto& entry : entries) {
    for (std::size_t slash = entry.name.find('/'); slash != std::string::npos;
         slash = entry.name.find('/', slash + 1)) {
      folders.insert(entry.name.substr(0, slash));
    }
    if (entry.isFolder) folders.insert(entry.name);
  }
  for (const auto& entry : entries) {
    if (entry.isFolder) continue;
    std::error_code error;
    // Looks at a link itself, so even a link to a regular file is in the way. A path whose status
    // cannot be read counts as absent and is left for the moves to fail on.
    fs::file_status status = fs::symlink_status(target / entry.name, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
      return Fail("Cannot unpack " + entry.name + " into " + target.string() + ": something else is in the way");
    }
  }
  for (const auto& folder : folders) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(target / folder, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
      return Fail("Cannot unpack folder " + folder + " into " + target.string() + ": something else is in the way");
    }
  }
  return {};
}

// Moves the unpacked files into the target all or nothing: every file the
// archive replaces is first moved aside into a folder beside the target, and
// a failure half-way moves the new files out and the old ones back. The files
// set aside go only once every file is in.
class Merge {
 public:
  // Expects an existing target that has passed CheckTargetFits, and an aside folder that is there
  // and empty.
  Merge(fs::path scratch, fs::path target, fs::path aside)
      : scratch_(std::move(scratch)), target_(std::move(target)), aside_(std::move(aside)) {}
  // Each early return of Run leaves isDone_ false, so destroying the object is what undoes a
  // failed merge.
  ~Merge() {
    if (!isDone_) RollBack();
  }
  Merge(const Merge&) = delete;
  Merge& operator=(const Merge&) = delete;

  Status Run(const std::vector<UnpackEntry>& entries) {
    // Folders that receive files, each kept once, so that a folder with many new files is synced a
    // single time.
    std::set<std::string> touched{target_.string()};
    for (const auto& entry : entries) {
      fs::path dest = target_ / entry.name;
      if (entry.isFolder) {
        if (auto created = CreateFolders(dest); !created) return created;
        continue;
      }
      if (auto created = CreateFolders(dest.parent_path()); !created) return created;
      std::error_code error;
      if (fs::exists(fs::symlink_status(dest, error))) {
        fs::path keep = aside_ / entry.name;
        if (auto created = Files::CreateFolders(keep.parent_path().string()); !created) return created;
        if (auto moved = Files::Move(dest.string(), keep.string()); !moved) return moved;
        // Noted right after the old file has moved and before the new one comes in, so a failure
        // of the next move still brings the old one back.
        replaced_.push_back({dest, keep});
      }
      if (auto moved = Files::Move((scratch_ / entry.name).string(), dest.string()); !moved) return moved;
      added_.push_back(dest);
      touched.insert(dest.parent_path().string());
    }
    for (const auto& folder : touched) {
      if (auto synced = Files::SyncFolder(folder); !synced) return synced;
    }
    // Set last: a folder that fails to sync rolls the merge back too.
    isDone_ = true;
    return {};
  }

 private:
  struct Replaced {
    fs::path dest;
    fs::path keep;
  };

  // Creates the missing folders of path one by one, noting each, so that a
  // roll-back removes exactly those.
  Status CreateFolders(const fs::path& path) {
    std::vector<fs::path> missing;
    // Climbs until something exists or target_ is reached, which is never created here. For "a/b"
    // under a target with neither, missing holds "a/b", then "a".
    for (fs::path at = path; at != target_ && !at.empty() && at != at.parent_path(); at = at.parent_path()) {
      std::error_code error;
      if (fs::exists(fs::symlink_status(at, error))) break;
      missing.push_back(at);
    }
    // Walked backwards, as a parent must exist before its child.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      std::error_code error;
      fs::create_directory(*it, error);
      if (error) return Fail("Cannot create folder " + it->string() + ": " + error.message());
      createdFolders_.push_back(*it);
    }
    return {};
  }

  // The order matters: new files go first to clear the names, then the old ones return, and the
  // created folders go last, once emptied. Removing a folder that still holds something fails and
  // leaves it in place.
  void RollBack() {
    for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
      std::error_code error;
      fs::remove(*it, error);
    }
    for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) {
      std::error_code error;
      fs::rename(it->keep, it->dest, error);
      // Logged with both paths, because the old file now exists only in the aside folder.
      if (error)
        Log::Error("Unpack cannot put " + it->dest.string() + " back (kept at " + it->keep.string() +
                   "): " + error.message());
    }
    for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) {
      std::error_code error;
      fs::remove(*it, error);
    }
  }

  fs::path scratch_;
  fs::path target_;
  fs::path aside_;
  std::vector<Replaced> replaced_;
  std::vector<fs::path> added_;
  // Parents stand before their children, which the backward walk in RollBack relies on.
  std::vector<fs::path> createdFolders_;
  bool isDone_ = false;
};

// The fit is checked before the aside folder is made, so a clash of types returns with the target
// untouched.
Status MergeInto(const fs::path& scratch, const fs::path& target, const std::vector<UnpackEntry>& entries) {
  if (auto fits = CheckTargetFits(target, entries); !fits) return fits;
  fs::path parent = target.parent_path();
  // A bare name such as "out" has an empty parent; "." keeps the aside folder next to it.
  if (parent.empty()) parent = ".";
  std::string pattern =
      (parent / ("." + target.filename().string() + ".replaced-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return Fail("Cannot create a folder beside " + target.string() + ": " + std::strerror(errno));
  }
  fs::path aside = pattern;
  Status merged;
  {
    // The inner scope destroys the Merge, and with that runs a needed roll-back, before aside is
    // removed below.
    Merge merge(scratch, target, aside);
    merged = merge.Run(entries);
  }
  // Removed only after a roll-back has put everything back; a file that could
  // not go back stays there, named in the log.
  std::error_code error;
  if (merged) {
    // A failure here is ignored: the new files are in place, and leftovers do not make the merge a
    // failure.
    fs::remove_all(aside, error);
  } else {
    fs::remove(aside, error);  // only when empty
  }
  return merged;
}

// The free space of the target's file system must hold everything the
// archive says it unpacks to, before anything is written.
// What the entries say they inflate to: a claim, good for a free-space check
// and a share done, never for a cap.
std::uint64_t ClaimedBytes(zip_t* archive, const std::vector<UnpackEntry>& entries) {
  std::uint64_t claimed = 0;
  for (const auto& entry : entries) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Folders and entries without a declared size add nothing, so the sum can fall short of what
    // is written.
    if (!entry.isFolder && zip_stat_index(archive, entry.index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
      claimed += stat.size;
    }
  }
  return claimed;
}

Status CheckFreeSpace(std::uint64_t needed, const fs::path& folder) {
  std::error_code error;
  fs::space_info space = fs::space(folder, error);
  if (error) return {};  // a file system that cannot say is left to the writes
  // A need equal to the free space passes.
  if (space.available < needed) {
    return Fail("Not enough free space in " + folder.string() + ": the archive needs " + std::to_string(needed) +
                " bytes, " + std::to_string(space.available) + " are free");
  }
  return {};
}

}  // namespace

// Writes the archive beside its final place, syncs it and renames it over archivePath, so an older
// archive there stays until the new one is complete.
Status ZipArchive::PackFolder(const std::string& folder, const std::string& archivePath) {
  if (!Files::IsFolder(folder)) return Fail("Cannot pack " + folder + ": not a folder");
  std::vector<PackEntry> entries;
  // Listed before the temporary archive is written, so an archivePath inside folder does not pack
  // that temporary file.
  if (auto collected = CollectEntries(folder, "", entries); !collected) return collected;
  if (entries.empty()) return Fail("Cannot pack " + folder + ": nothing in it");

  // The pid keeps processes apart and the counter keeps calls within one process apart; it is
  // atomic so that threads can pack at the same time.
  static std::atomic<unsigned> counter{0};
  std::string tempPath = archivePath + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  RemovedOnExit removeTemp(tempPath);
  int code = 0;
  // Declared after removeTemp and so destroyed before it: the archive is discarded first. ZIP_EXCL
  // refuses a file already at that name.
  ZipHandle archive(zip_open(tempPath.c_str(), ZIP_CREATE | ZIP_EXCL, &code));
  if (!archive) return Fail("Cannot create archive " + tempPath + ": " + ZipErrorText(code));
  for (const auto& entry : entries) {
    if (auto added = AddEntry(archive.get(), entry); !added)
      return Fail("Pack " + folder + ": " + added.error().message);
  }
  // zip_close reads the sources and writes the archive; it frees the handle only on success.
  if (zip_close(archive.get()) != 0) {
    return Fail("Cannot write archive " + archivePath + ": " + zip_strerror(archive.get()));
  }
  // The successful zip_close has freed the archive; without this ZipDiscard would free it again.
  archive.release();
  // The data is synced before the rename and the folder after it, so that a crash does not leave
  // the final name on an incomplete file.
  if (auto synced = Files::SyncFile(tempPath); !synced) return synced;
  if (auto moved = Files::Move(tempPath, archivePath); !moved) return moved;
  fs::path parent = fs::path(archivePath).parent_path();
  return Files::SyncFolder(parent.empty() ? "." : parent.string());
}

Status ZipArchive::Unpack(const std::string& archivePath, const std::string& targetFolder, const UnpackLimits& limits) {
  auto archive = OpenForReading(archivePath);
  if (!archive) return std::unexpected(archive.error());
  auto entries = CheckArchive(archive->get(), archivePath, limits);
  if (!entries) return std::unexpected(entries.error());

  // With the slash left on, "data/maps/" would have an empty file name and "data/maps" as parent,
  // and the scratch folder would land inside the target.
  fs::path target = WithoutTrailingSlashes(targetFolder);
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  if (auto created = Files::CreateFolders(parent.string()); !created) return created;
  const std::uint64_t claimed = ClaimedBytes(archive->get(), *entries);
  if (auto space = CheckFreeSpace(claimed, parent); !space) return space;

  // The scratch folder sits beside the target, on the same file system, so
  // moving files in is a rename.
  // Named with this process's pid, so the next start knows a killed run's one.
  std::string pattern =
      (parent / ("." + target.filename().string() + ".unpack-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return Fail("Cannot create a scratch folder beside " + target.string() + ": " + std::strerror(errno));
  }
  fs::path scratch = pattern;
  // Set up before the first entry is written, so each later return passes through it.
  RemovedOnExit removeScratch(scratch.string());

  std::uint64_t total = 0;
  for (const auto& entry : *entries) {
    fs::path dest = scratch / entry.name;
    // An archive need not list its folders, so a file's parents are created as they are needed.
    auto created = Files::CreateFolders((entry.isFolder ? dest : dest.parent_path()).string());
    if (!created) return Fail("Unpack " + archivePath + ": " + created.error().message);
    if (entry.isFolder) continue;
    if (auto extracted = ExtractFile(archive->get(), entry, dest, limits, total, claimed); !extracted) {
      return Fail("Unpack " + archivePath + ": " + extracted.error().message);
    }
  }

  std::error_code error;
  // Follows links, unlike CheckTargetFits: a target that is a link to a folder counts as an
  // existing folder and is merged into.
  fs::file_status status = fs::status(target, error);
  if (!fs::exists(status)) {
    // With no target yet, the whole scratch tree becomes it in one move, and no merge or roll-back
    // is needed.
    if (auto moved = Files::Move(scratch.string(), target.string()); !moved) return moved;
    return Files::SyncFolder(parent.string());
  }
  if (!fs::is_directory(status)) return Fail("Cannot unpack into " + target.string() + ": not a folder");
  if (auto merged = MergeInto(scratch, target, *entries); !merged) {
    return Fail("Unpack " + archivePath + ": " + merged.error().message);
  }
  return {};
}

// Returns the reason for a refusal; an empty string means the name is accepted. ".." is refused
// wherever it stands, even in "a/../b", which would stay inside the target.
std::string ZipArchive::CheckEntryName(std::string_view name) {
  if (name.empty()) return "empty name";
  for (unsigned char c : name) {
    if (IsControl(c)) return "control character in the name";
    if (c == '\\') return "backslash in the name";
  }
  if (name.front() == '/') return "absolute path";
  // "C:x" is refused, "1:x" is not.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return "drive letter";
  }
  std::string_view rest = name;
  // Takes off one slash, the mark of a folder: "maps/" passes, while "maps//" still ends in an
  // empty component and is refused. A lone "/" has returned above, so rest does not become empty.
  if (rest.back() == '/') rest.remove_suffix(1);
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    if (component.empty()) return "empty path component";
    if (component == "." || component == "..") return "\"" + std::string(component) + "\" path component";
    // Tested after the component checks, so that the last component goes through them as well.
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return {};
}

// Opened without ZIP_CHECKCONS, so an archive with a repeated name still counts as a zip. Of the
// open errors, just ZIP_ER_NOZIP gives false.
bool ZipArchive::IsZipArchive(const std::string& archivePath) {
  int code = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
  if (archive != nullptr) {
    zip_discard(archive);
    return true;
  }
  return code != ZIP_ER_NOZIP;
}

// Names come in archive order, folder entries with their trailing slash. They have not been
// through CheckEntryName, so a caller must check one before building a path from it.
Result<std::vector<std::string>> ZipArchive::ListEntries(const std::string& archivePath) {
  auto archive = OpenForReading(archivePath);
  if (!archive) return std::unexpected(archive.error());
  zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  if (count < 0) return Fail("Cannot read entries of " + archivePath);
  std::vector<std::string> names;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    const char* name = zip_get_name(archive->get(), index, ZIP_FL_ENC_GUESS);
    if (name == nullptr) return Fail("Cannot read entry " + std::to_string(index) + " of " + archivePath);
    names.emplace_back(name);
  }
  return names;
}

}  // namespace dp
