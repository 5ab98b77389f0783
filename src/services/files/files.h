#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/result.h"

namespace dp {

// Whole-file operations on local paths. Stateless: any thread may call them,
// but two threads must not write the same path at once.
//
// Every write that replaces a whole file (WriteBytes, WriteText, Copy) writes a
// temporary file beside the target, syncs it, renames it over the target and
// syncs the folder: a reader, or the next start after a crash, sees the old
// file or the new one, never a torn one.
class Files {
 public:
  static bool Exists(const std::string& path);  // a file or a folder
  static bool IsFile(const std::string& path);
  static bool IsFolder(const std::string& path);

  static Result<std::vector<std::uint8_t>> ReadBytes(const std::string& path);
  static Result<std::string> ReadText(const std::string& path);
  // Refuses a file larger than maxBytes before reading it (and stops a file
  // that grows past it while it is read): a reader of a small document caps
  // what a huge one can cost.
  static Result<std::vector<std::uint8_t>> ReadBytes(const std::string& path, std::size_t maxBytes);
  static Result<std::string> ReadText(const std::string& path, std::size_t maxBytes);
  // At most the first maxBytes of the file; isAll says whether that was all
  // of it. A reader that needs only a file's head reads no more.
  static Result<std::string> ReadTextStart(const std::string& path, std::size_t maxBytes, bool& isAll);
  static Status WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes);
  static Status WriteText(const std::string& path, std::string_view text);

  // Copies a regular file, replacing dest. The folder of dest must exist.
  static Status Copy(const std::string& source, const std::string& dest);
  // Deletes one file; deleting a missing file succeeds.
  static Status Delete(const std::string& path);
  // Renames a file or folder (same file system), replacing a file at to.
  static Status Move(const std::string& from, const std::string& to);
  // Creates the folder and its missing parents; an existing folder succeeds.
  static Status CreateFolders(const std::string& path);
  // Deletes a file or a folder with everything below it; a missing path succeeds.
  static Status DeleteRecursive(const std::string& path);

  // Full paths (folder joined with the name) of the regular files / folders
  // directly inside folder, sorted by name (byte order).
  static Result<std::vector<std::string>> ListFiles(const std::string& folder);
  static Result<std::vector<std::string>> ListFolders(const std::string& folder);

  // ".wav" for "a/b.wav"; "" when the last component has no dot.
  static std::string Extension(std::string_view path);
  // a + "/" + b; b alone when it is absolute or a is empty; no doubled separator.
  static std::string Join(std::string_view a, std::string_view b);
  // The characters a file name may not hold: the control characters 0..31
  // and " < > | : * ? \ /. The same set a phone's file system refuses, so a
  // name cleaned here is valid on every device a kit is shared to.
  static const std::string& InvalidFileNameChars();

  // Removes, below folder, what a process that has ended left half done (a
  // kill between creating and renaming): the temporary files of writes
  // ("<name>.tmp-<pid>-<n>") and the hidden work files and folders whose name
  // holds one of kWorkMarkers followed by the pid of their process
  // (".<name>.mixing-<pid>", ".<name>.unpack-<pid>-XXXXXX",
  // ".incoming-<pid>-XXXXXX", ".deleting-<pid>-<n>", ...). A folder goes with
  // everything below it. What belongs to a process still running is kept.
  // Returns how many files and folders went.
  static std::size_t RemoveStaleTemporaries(const std::string& folder);
  // The marks of hidden work files and folders, each followed by a pid.
  static constexpr std::string_view kWorkMarkers[] = {".mixing-",   ".converting-", ".unpack-",
                                                      ".replaced-", ".incoming-",   ".deleting-"};
  // A name of a hidden work file or folder directly inside a folder that
  // RemoveStaleTemporaries knows: marker (one of kWorkMarkers) + this
  // process's pid + "-" + rest (no "-" when rest is empty).
  static std::string WorkName(std::string_view marker, std::string_view rest);

  // Flushes the folder's entries (after a rename into it) to the disk.
  static Status SyncFolder(const std::string& folder);
  // Flushes a written file's data to the disk.
  static Status SyncFile(const std::string& path);
};

}  // namespace dp
