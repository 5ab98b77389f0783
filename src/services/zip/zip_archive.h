#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/result.h"

namespace dp {

// Caps on what an archive may produce, counted as bytes come out of the
// decompressor (sizes in the archive's headers are not trusted).
struct UnpackLimits {
  std::uint64_t maxEntryBytes = 64ull << 20;
  std::uint64_t maxTotalBytes = 512ull << 20;
  std::size_t maxEntries = 4096;
  // Watched while the entries come out (null: not watched): the share of the
  // archive's bytes written so far, and a request to stop, which refuses the
  // archive like any other failure, so the target folder stays as it was.
  std::atomic<double>* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

// Zip archives of kit folders, sound packs and MIDI packs (libzip). Blocking:
// any thread, but one call per archive or target folder at a time.
class ZipArchive {
 public:
  // Packs every file below folder into archivePath with deflate level 3. Entry
  // names are relative to folder; each folder's files come before its
  // sub-folders, names sorted; an empty sub-folder gets a folder entry. Links
  // are left out. The archive is written through a temporary file and renamed
  // into place, so a failed pack leaves no half archive (and an old archive
  // at archivePath stays as it was). A folder with nothing to pack fails.
  static Status PackFolder(const std::string& folder, const std::string& archivePath);

  // Unpacks into targetFolder, creating it when missing. The whole archive is
  // checked before anything is written; it is refused when an entry name is
  // absolute, has a drive letter, a backslash, an empty, "." or ".." component
  // or a control character, when an entry is a link or anything but a file or
  // a folder, when two entries share a name, when an entry is encrypted or
  // compressed other than stored or deflate, or when the entries or bytes pass
  // limits. Entries are extracted into a scratch folder beside targetFolder and
  // moved in only when all of them came out whole, and the free space is
  // checked against what the archive says it holds before anything is
  // written. Files the archive has replace those in targetFolder (other files
  // there are kept); a replaced file is set aside until every file is in, so
  // a move that fails half-way puts the old files back: on failure
  // targetFolder is as it was.
  static Status Unpack(const std::string& archivePath, const std::string& targetFolder,
                       const UnpackLimits& limits = {});

  // False only when the file is there and readable but is no zip archive at
  // all (a text, a picture): what a user picked by mistake rather than a
  // broken or hostile archive, which Unpack refuses with its reason.
  static bool IsZipArchive(const std::string& archivePath);

  // The entry names in archive order.
  static Result<std::vector<std::string>> ListEntries(const std::string& archivePath);

  // Empty when an entry name is safe to write below a folder, otherwise why
  // not: the name rules Unpack holds every archive to (other archive kinds
  // too), a trailing "/" allowed for a folder.
  static std::string CheckEntryName(std::string_view name);
};

}  // namespace dp
