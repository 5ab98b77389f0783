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
