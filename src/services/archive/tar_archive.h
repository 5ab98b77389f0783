#pragma once

#include <atomic>
#include <string>

#include "services/result.h"
#include "services/zip/zip_archive.h"

namespace dp {

// Tar archives, plain or compressed with gzip, bzip2 or xz (libarchive): the
// form other programs share their kits in. Blocking: any thread but the
// audio thread, one call per target folder at a time.
class TarArchive {
 public:
  // Packs every file below folder into a gzip-compressed tar at archivePath,
  // each name under rootName + "/" (the one folder such archives hold), files
  // before sub-folders, names sorted, links left out. Written through a
  // temporary file and renamed into place: a failed pack leaves no half
  // archive, and an old one at archivePath as it was.
  static Status PackFolder(const std::string& folder, const std::string& rootName, const std::string& archivePath);

  // Unpacks into targetFolder, which must not exist yet. Held to the rules
  // of our zip archives: an entry name that ZipArchive::CheckEntryName
  // refuses (absolute, climbing out, a drive letter, a backslash, a control
  // character), a link or anything but a file or a folder, two entries of
  // one name, more entries than limits allow, or more bytes (counted as they
  // come out of the decompressor) refuse the whole archive. A leading "./"
  // of the names tar writes is dropped. Entries go into a scratch folder
  // beside the target, which becomes the target only once every entry came
  // out whole; on a refusal, or when stop turns true, nothing is left
  // behind.
  static Status Unpack(const std::string& archivePath, const std::string& targetFolder, const UnpackLimits& limits = {},
                       const std::atomic<bool>* stop = nullptr);
};

}  // namespace dp
