/*
 * Packs a folder into a gzip-compressed tar and unpacks gzip, bzip2 or xz tars, both through
 * libarchive. Either way the result is built under a temporary name beside its destination and
 * moved into place once complete, so a run that fails midway leaves no half-made result under the
 * final name. Unpacking takes entries in archive order: name, type and declared size are checked
 * first, then WriteEntry counts the bytes that really come out. The byte total and the names seen
 * so far carry over between entries.
 */
#include "services/archive/tar_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "services/files/files.h"
#include "services/files/removed_on_exit.h"

namespace dp {
namespace fs = std::filesystem;

namespace {

struct ArchiveFree {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

std::string ArchiveError(archive* handle) {
  const char* text = archive_error_string(handle);
  return text ? text : "unreadable archive";
}

// tar writes "./name" when it packs ".": the same entry as "name".
std::string_view WithoutDotPrefix(std::string_view name) {
  while (name.starts_with("./")) name.remove_prefix(2);
  return name;
}

// Copies the current entry's data to a new file in chunks of at most 64 KiB. total belongs to the
// caller and keeps growing across entries, while entryBytes starts at 0 for each. On failure the
// partly written file is left in the scratch folder.
Status WriteEntry(archive* handle, const fs::path& dest, const std::string& name, const UnpackLimits& limits,
                  std::uint64_t& total, const std::atomic<bool>* stop) {
  // O_EXCL makes an existing file or link at dest an error instead of something to write through.
  // The mode is fixed, so permissions stored in the archive have no effect.
  const int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Fail("Cannot create " + dest.string() + ": " + std::strerror(errno));
  struct CloseFd {
    int fd;
    ~CloseFd() { ::close(fd); }
  } closeFd{fd};
  std::uint64_t entryBytes = 0;
  char buffer[64 * 1024];
  while (true) {
    if (stop && stop->load()) return Fail("Unpacking stopped at entry \"" + name + "\"");
    const la_ssize_t got = archive_read_data(handle, buffer, sizeof buffer);
    if (got < 0) return Fail("Cannot read entry \"" + name + "\": " + ArchiveError(handle));
    if (got == 0) break;
    entryBytes += static_cast<std::uint64_t>(got);
    total += static_cast<std::uint64_t>(got);
    // Both limits are tested before the chunk is written, and reaching one exactly is allowed:
    // with a limit of 100000, a count of 100000 passes and 100001 fails.
    if (entryBytes > limits.maxEntryBytes)
      return Fail("Entry \"" + name + "\" unpacks past " + std::to_string(limits.maxEntryBytes) + " bytes");
    if (total > limits.maxTotalBytes)
      return Fail("Archive unpacks past " + std::to_string(limits.maxTotalBytes) + " bytes at entry \"" + name + "\"");
    const char* data = buffer;
    std::size_t left = static_cast<std::size_t>(got);
    while (left > 0) {
      // write may take less than asked: if it stores 40000 of 65536 bytes, the loop goes round for
      // the other 25536.
      const ssize_t written = ::write(fd, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        return Fail("Cannot write " + dest.string() + ": " + std::strerror(errno));
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  if (::fsync(fd) != 0) return Fail("Cannot sync " + dest.string() + ": " + std::strerror(errno));
  return {};
}

struct WriterFree {
  void operator()(archive* handle) const { archive_write_free(handle); }
};
using WriterHandle = std::unique_ptr<archive, WriterFree>;

// Adds folder itself, then its files, then each subfolder by recursion, so a folder's entry comes
// before what it holds. prefix is the folder's entry name and must end in a slash, since names are
// appended to it directly: "kit/" gives "kit/a.wav", then "kit/sounds/".
Status AddFolder(archive* out, const fs::path& folder, const std::string& prefix) {
  std::error_code error;
  std::vector<fs::path> files;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // The link itself is looked at, not its target, so symbolic links match neither test and are
    // left out of the archive.
    const fs::file_status status = entry.symlink_status(error);
    if (fs::is_regular_file(status)) files.push_back(entry.path());
    if (fs::is_directory(status)) folders.push_back(entry.path());
  }
  if (error) return Fail("Cannot list " + folder.string() + ": " + error.message());
  std::ranges::sort(files);
  std::ranges::sort(folders);
  const auto header = [&](const std::string& name, mode_t type, la_int64_t size) -> Status {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), type);
    archive_entry_set_perm(entry.get(), type == AE_IFDIR ? 0755 : 0644);
    archive_entry_set_size(entry.get(), size);
    if (archive_write_header(out, entry.get()) != ARCHIVE_OK)
      return Fail("Cannot add " + name + ": " + ArchiveError(out));
    return Status{};
  };
  if (auto added = header(prefix, AE_IFDIR, 0); !added) return added;
  for (const fs::path& file : files) {
    const std::string name = prefix + file.filename().string();
    // The whole file is read first because tar stores the size ahead of the data, and the header
    // must match what follows.
    auto bytes = Files::ReadBytes(file.string());
    if (!bytes) return std::unexpected(bytes.error());
    if (auto added = header(name, AE_IFREG, static_cast<la_int64_t>(bytes->size())); !added) return added;
    if (!bytes->empty() &&
        archive_write_data(out, bytes->data(), bytes->size()) != static_cast<la_ssize_t>(bytes->size()))
      return Fail("Cannot write " + name + ": " + ArchiveError(out));
  }
  for (const fs::path& sub : folders) {
    if (auto added = AddFolder(out, sub, prefix + sub.filename().string() + "/"); !added) return added;
  }
  return {};
}

}  // namespace

Status TarArchive::PackFolder(const std::string& folder, const std::string& rootName, const std::string& archivePath) {
  if (!Files::IsFolder(folder)) return Fail("Cannot pack " + folder + ": not a folder");
  if (std::string why = ZipArchive::CheckEntryName(rootName); !why.empty() || rootName.find('/') != std::string::npos)
    return Fail("Cannot pack " + folder + " as \"" + rootName + "\": " + (why.empty() ? "not one name" : why));
  static std::atomic<unsigned> counter{0};
  // The pid tells processes apart and the counter tells packs within this process apart, so two
  // packs to one archivePath do not share a temporary file.
  const std::string temporary = archivePath + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  RemovedOnExit removeTemporary(temporary);
  Status packed;
  {
    WriterHandle out(archive_write_new());
    if (!out) return Fail("Cannot pack " + folder + ": out of memory");
    archive_write_add_filter_gzip(out.get());
    archive_write_set_format_pax_restricted(out.get());
    if (archive_write_open_filename(out.get(), temporary.c_str()) != ARCHIVE_OK)
      return Fail("Cannot create archive " + temporary + ": " + ArchiveError(out.get()));
    packed = AddFolder(out.get(), folder, rootName + "/");
    // Closing flushes the compressor and writes the end of the archive, so a full disk may not
    // show up before this call. It runs even after AddFolder failed, but the earlier error is the
    // one kept.
    if (archive_write_close(out.get()) != ARCHIVE_OK && packed)
      packed = Fail("Cannot write archive " + archivePath + ": " + ArchiveError(out.get()));
  }
  if (!packed) return packed;
  if (auto synced = Files::SyncFile(temporary); !synced) return synced;
  if (auto moved = Files::Move(temporary, archivePath); !moved) return moved;
  removeTemporary.Keep();
  const fs::path parent = fs::path(archivePath).parent_path();
  // Syncing the parent makes the new name itself durable. An error here is returned although the
  // archive is already in place.
  return Files::SyncFolder(parent.empty() ? "." : parent.string());
}

Status TarArchive::Unpack(const std::string& archivePath, const std::string& targetFolder, const UnpackLimits& limits,
                          const std::atomic<bool>* stop) {
  fs::path target = targetFolder;
  // With a trailing slash the filename would be empty and the parent would be the target itself,
  // so "/kits/a/" has to become "/kits/a" first. A lone "/" is left alone.
  while (target.string().size() > 1 && target.string().back() == '/')
    target = target.string().substr(0, target.string().size() - 1);
  std::error_code error;
  // Asks about the link itself, so even a dangling link at target counts as there.
  if (fs::exists(fs::symlink_status(target, error)))
    return Fail("Cannot unpack " + archivePath + " into " + target.string() + ": it is already there");
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  if (auto created = Files::CreateFolders(parent.string()); !created) return created;

  ArchiveHandle handle(archive_read_new());
  if (!handle) return Fail("Cannot read " + archivePath + ": out of memory");
  // Only the compressions and the one format kits come in: every other
  // reader libarchive has is attack surface a kit never needs.
  archive_read_support_filter_gzip(handle.get());
  archive_read_support_filter_bzip2(handle.get());
  archive_read_support_filter_xz(handle.get());
  archive_read_support_format_tar(handle.get());
  if (archive_read_open_filename(handle.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
    return Fail("Cannot open archive " + archivePath + ": " + ArchiveError(handle.get()));

  // Named with this process's pid, so the next start knows a killed run's one.
  std::string pattern =
      (parent / ("." + target.filename().string() + ".unpack-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in pattern with the real name, so scratch is taken from it
  // afterwards. Lying beside the target, the folder can normally be renamed into place without
  // copying.
  if (::mkdtemp(pattern.data()) == nullptr)
    return Fail("Cannot create a scratch folder beside " + target.string() + ": " + std::strerror(errno));
  const fs::path scratch = pattern;
  RemovedOnExit removeScratch(scratch.string());

  std::set<std::string> files;
  std::set<std::string> folders;
  std::size_t count = 0;
  std::uint64_t total = 0;
  while (true) {
    if (stop && stop->load()) return Fail("Unpacking " + archivePath + " stopped");
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(handle.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK && next != ARCHIVE_WARN)
      return Fail("Cannot read archive " + archivePath + ": " + ArchiveError(handle.get()));
    const char* rawName = archive_entry_pathname(entry);
    const std::string raw = rawName ? rawName : "";
    const auto refuse = [&](const std::string& why) {
      return Fail("Archive " + archivePath + " refused: entry \"" + raw + "\": " + why);
    };
    if (++count > limits.maxEntries)
      return Fail("Archive " + archivePath + " has more than " + std::to_string(limits.maxEntries) + " entries");
    const std::string_view bare = WithoutDotPrefix(raw);
    if (bare.empty() || bare == ".") continue;  // the archive's own root folder
    if (std::string why = ZipArchive::CheckEntryName(bare); !why.empty()) return refuse(why);
    std::string name(bare);
    // Folders are usually stored as "kit/"; without the slash they share one spelling with the
    // parents derived below, which the set lookups depend on.
    if (name.back() == '/') name.pop_back();

    // A hard link can carry the type of a plain file, so its link target is tested rather than the
    // type alone.
    const bool isLink = archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr;
    const mode_t type = archive_entry_filetype(entry);
    if (isLink || type == AE_IFLNK) return refuse("link");
    if (type != AE_IFREG && type != AE_IFDIR) return refuse("not a file or a folder");
    const bool isFolder = type == AE_IFDIR;
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.maxEntryBytes)
      return refuse("declares " + std::to_string(archive_entry_size(entry)) + " bytes, more than " +
                    std::to_string(limits.maxEntryBytes));

    // Each parent is noted as a folder even when the archive has no entry for it:
    // "kit/sounds/a.wav" registers "kit" and "kit/sounds", so a later file called "kit" is
    // refused.
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      const std::string above = name.substr(0, slash);
      if (files.contains(above)) return refuse("\"" + above + "\" is a file and a folder");
      folders.insert(above);
    }
    if (isFolder) {
      if (files.contains(name)) return refuse("a file and a folder");
      // A folder may be listed twice; a file may not.
      folders.insert(name);
    } else {
      if (folders.contains(name)) return refuse("a file and a folder");
      if (!files.insert(name).second) return refuse("duplicate name");
    }

    const fs::path dest = scratch / name;
    auto created = Files::CreateFolders((isFolder ? dest : dest.parent_path()).string());
    if (!created) return Fail("Unpack " + archivePath + ": " + created.error().message);
    if (isFolder) continue;
    if (auto written = WriteEntry(handle.get(), dest, name, limits, total, stop); !written)
      return Fail("Unpack " + archivePath + ": " + written.error().message);
  }
  if (files.empty()) return Fail("Archive " + archivePath + " holds no file");

  if (auto moved = Files::Move(scratch.string(), target.string()); !moved) return moved;
  // Called after the move, so that a failed move still leaves the scratch folder to the guard.
  removeScratch.Keep();
  return Files::SyncFolder(parent.string());
}

}  // namespace dp
