/*
 * Implements the file operations on POSIX descriptors and std::filesystem, turning system errors
 * into Status or Result values with the path in the text. Both whole-file writes and Copy go
 * through ReplaceFile, which hands the caller's fill function a descriptor to a temporary file and
 * puts that file in place only if every step succeeded. Temporary and work names carry the pid of
 * the process that made them, and RemoveStaleTemporaries reads it back to tell leftovers from
 * files in use. The code that builds those names and the code that parses them must therefore
 * change together.
 */
#include "services/files/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

namespace dp {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// A file descriptor that is closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes now and reports the close error, which may be the first sign of a failed write.
  int Close() {
    // The descriptor is forgotten even when close fails, so the destructor can't close a number
    // that another thread may have been given since.
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// Loops because write may accept only part of the data: after 4096 of 10000 bytes, data moves on
// by 4096 and 5904 remain. A call interrupted by a signal is repeated. With size 0 nothing is
// written and the result is success.
Status WriteAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail("Cannot write " + path + ": " + ErrnoText(errno));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// A bare name such as "kit.json" has an empty parent, which open would reject, so it becomes ".";
// "a/b.wav" gives "a".
std::string FolderOf(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The error_code overload keeps this from throwing: a missing or unreadable path is simply no
// folder. Links are followed, so a link to a folder counts as one.
bool IsFolderPath(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// A temporary file beside target, removed again unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    // The pid keeps processes apart and the atomic counter keeps threads and successive writes
    // apart. The name extends target itself, so both lie in the same folder and the rename stays
    // within one file system. WriteOwner parses this pattern.
    path_ = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  }
  ~TempFile() {
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  void Commit() { committed_ = true; }

 private:
  std::string path_;
  bool committed_ = false;
};

// Writes through a temporary file: fill(fd) writes the content, then the file is
// synced, renamed over target and the folder synced.
template <class Fill>
Status ReplaceFile(const std::string& target, Fill fill) {
  if (IsFolderPath(target)) return Fail("Cannot write " + target + ": it is a folder");
  // Declared before fd, so on an early return the descriptor is closed first and the temporary
  // file is unlinked after it.
  TempFile temp(target);
  FileDescriptor fd(::open(temp.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.IsOpen()) return Fail("Cannot create " + temp.Path() + ": " + ErrnoText(errno));
  if (auto filled = fill(fd.Get()); !filled) return filled;
  // The sync must come before the rename; otherwise a crash could leave the new name pointing at
  // content that never reached the disk.
  if (::fsync(fd.Get()) != 0) return Fail("Cannot sync " + temp.Path() + ": " + ErrnoText(errno));
  if (fd.Close() != 0) return Fail("Cannot close " + temp.Path() + ": " + ErrnoText(errno));
  if (::rename(temp.Path().c_str(), target.c_str()) != 0) {
    return Fail("Cannot replace " + target + ": " + ErrnoText(errno));
  }
  // From here the temporary name no longer exists. If the folder sync below fails, the caller gets
  // an error although target already holds the new content.
  temp.Commit();
  return Files::SyncFolder(FolderOf(target));
}

Result<std::vector<std::string>> List(const std::string& folder, bool wantFolders) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return Fail("Cannot list " + folder + ": " + error.message());
  std::vector<std::string> names;
  for (const auto& entry : it) {
    std::error_code typeError;
    // A link is neither: following it could lead out of the folder.
    fs::file_status status = entry.symlink_status(typeError);
    // An entry whose type can't be read is left out; it doesn't fail the whole listing.
    if (typeError) continue;
    bool matches = wantFolders ? fs::is_directory(status) : fs::is_regular_file(status);
    if (matches) names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so sorting makes the result repeatable. The names are sorted
  // before the shared folder prefix is added.
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const auto& name : names) paths.push_back(Files::Join(folder, name));
  return paths;
}

}  // namespace

bool Files::Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool Files::IsFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool Files::IsFolder(const std::string& path) { return IsFolderPath(path); }

Result<std::vector<std::uint8_t>> Files::ReadBytes(const std::string& path) {
  return ReadBytes(path, std::numeric_limits<std::size_t>::max());
}

Result<std::vector<std::uint8_t>> Files::ReadBytes(const std::string& path, std::size_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return Fail("Cannot open " + path + ": " + ErrnoText(errno));
  const auto tooLarge = [&] {
    return Fail("Cannot read " + path + ": larger than " + std::to_string(maxBytes) + " bytes");
  };
  struct stat facts {};
  // Only a regular file's size is checked up front, as st_size says nothing useful about a pipe or
  // device; for those the check in the loop enforces the limit. A file of exactly maxBytes passes
  // both.
  if (::fstat(fd.Get(), &facts) == 0 && S_ISREG(facts.st_mode) && static_cast<std::uint64_t>(facts.st_size) > maxBytes)
    return tooLarge();
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[64 * 1024];
  while (true) {
    ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail("Cannot read " + path + ": " + ErrnoText(errno));
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return tooLarge();
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

Result<std::string> Files::ReadText(const std::string& path) {
  return ReadText(path, std::numeric_limits<std::size_t>::max());
}

Result<std::string> Files::ReadText(const std::string& path, std::size_t maxBytes) {
  auto bytes = ReadBytes(path, maxBytes);
  if (!bytes) return std::unexpected(bytes.error());
  // The bytes are taken over as they are, zeros included, with no check of the encoding.
  return std::string(bytes->begin(), bytes->end());
}

Result<std::string> Files::ReadTextStart(const std::string& path, std::size_t maxBytes, bool& isAll) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return Fail("Cannot open " + path + ": " + ErrnoText(errno));
  std::string text;
  // One byte past the limit tells a file of exactly maxBytes from a longer one.
  text.resize(maxBytes + 1);
  std::size_t filled = 0;
  while (filled < text.size()) {
    ssize_t got = ::read(fd.Get(), text.data() + filled, text.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail("Cannot read " + path + ": " + ErrnoText(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // With maxBytes 4 the buffer holds 5: a file of 4 bytes fills 4 and isAll is true, while one of
  // 9 fills 5, so isAll is false and the text is cut to 4. On an error return isAll is left
  // untouched.
  isAll = filled <= maxBytes;
  text.resize(std::min(filled, maxBytes));
  return text;
}

Status Files::WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  // WriteAll gets path only for its messages, so a failed write names the target and not the
  // temporary file.
  return ReplaceFile(path, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size(), path); });
}

Status Files::WriteText(const std::string& path, std::string_view text) {
  return WriteBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status Files::Copy(const std::string& source, const std::string& dest) {
  if (!IsFile(source)) return Fail("Cannot copy " + source + ": not a file");
  // The source is opened before ReplaceFile creates anything. A read or write error inside fill
  // makes ReplaceFile drop the temporary file, so dest keeps its old content.
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.IsOpen()) return Fail("Cannot open " + source + ": " + ErrnoText(errno));
  return ReplaceFile(dest, [&](int fd) -> Status {
    std::uint8_t buffer[64 * 1024];
    while (true) {
      ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return Fail("Cannot read " + source + ": " + ErrnoText(errno));
      }
      if (got == 0) return {};
      if (auto written = WriteAll(fd, buffer, static_cast<std::size_t>(got), dest); !written) return written;
    }
  });
}

Status Files::Delete(const std::string& path) {
  // fs::remove would also delete an empty folder, so folders are refused first.
  if (IsFolderPath(path)) return Fail("Cannot delete " + path + ": it is a folder");
  std::error_code error;
  fs::remove(path, error);
  if (error) return Fail("Cannot delete " + path + ": " + error.message());
  return {};
}

Status Files::Move(const std::string& from, const std::string& to) {
  std::error_code error;
  // Nothing is copied when the two paths lie on different file systems: the rename fails and the
  // error is returned. Nothing is synced either; SyncFolder does that where the move must survive
  // a crash.
  fs::rename(from, to, error);
  if (error) return Fail("Cannot move " + from + " to " + to + ": " + error.message());
  return {};
}

Status Files::CreateFolders(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return Fail("Cannot create folder " + path + ": " + error.message());
  if (!IsFolderPath(path)) return Fail("Cannot create folder " + path + ": a file is in the way");
  return {};
}

Status Files::DeleteRecursive(const std::string& path) {
  std::error_code error;
  // remove_all deletes a link itself, not what it points to.
  fs::remove_all(path, error);
  if (error) return Fail("Cannot delete " + path + ": " + error.message());
  return {};
}

Result<std::vector<std::string>> Files::ListFiles(const std::string& folder) { return List(folder, false); }

Result<std::vector<std::string>> Files::ListFolders(const std::string& folder) { return List(folder, true); }

std::string Files::Extension(std::string_view path) {
  // Only the last component counts, so the dot in "kit.v2/readme" is ignored. The result keeps its
  // dot, and a name ending in a dot, like "take.", gives "".
  std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  return std::string(name.substr(dot));
}

std::string Files::Join(std::string_view a, std::string_view b) {
  // This also guarantees that joined isn't empty when back() is called below. An empty b leaves a
  // trailing separator: "a" and "" give "a/".
  if (a.empty() || (!b.empty() && b.front() == '/')) return std::string(b);
  std::string joined(a);
  if (joined.back() != '/') joined += '/';
  joined += b;
  return joined;
}

const std::string& Files::InvalidFileNameChars() {
  static const std::string chars = [] {
    std::string set = "\"<>|:*?\\/";
    for (char c = 1; c < 32; ++c) set += c;
    // The zero character is a real member of the set, so use the string's size; reading it as a C
    // string would stop short. The set holds 9 + 31 + 1 = 41 characters.
    set += '\0';
    return set;
  }();
  return chars;
}

namespace {

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pid of a name "<name>.tmp-<pid>-<n>", or 0.
pid_t WriteOwner(const std::string& name) {
  // For "kit.json.tmp-812-3" the marker is at 8, rest is "812-3" and the result is 812. The last
  // marker is the one that counts, since the target's own name may contain ".tmp-" too.
  const std::size_t at = name.rfind(".tmp-");
  if (at == std::string::npos || at == 0) return 0;
  const std::string rest = name.substr(at + 5);
  const std::size_t dash = rest.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == rest.size()) return 0;
  const std::string pid = rest.substr(0, dash);
  // AllDigits accepts empty text, but both parts were found non-empty above. At most 9 digits
  // keeps the number within pid_t, so stol can't throw.
  if (!AllDigits(pid) || !AllDigits(std::string_view(rest).substr(dash + 1)) || pid.size() > 9) return 0;
  return static_cast<pid_t>(std::stol(pid));
}

// The pid of a hidden work file or folder "...<marker><pid>" followed by the
// end of the name, "-" or ".", or 0.
pid_t WorkOwner(const std::string& name) {
  // For ".kit.unpack-4711-Ab" the marker is at 4, the digits run from 12 to 16 and a "-" follows,
  // so the result is 4711. In ".kit.unpack-47ab" a letter follows the digits, so that marker is
  // passed over and the next one tried.
  if (name.size() < 2 || name.front() != '.') return 0;
  for (std::string_view marker : Files::kWorkMarkers) {
    const std::size_t at = name.find(marker);
    if (at == std::string::npos) continue;
    const std::size_t from = at + marker.size();
    std::size_t to = from;
    while (to < name.size() && name[to] >= '0' && name[to] <= '9') ++to;
    if (to == from || to - from > 9) continue;
    if (to < name.size() && name[to] != '-' && name[to] != '.') continue;
    return static_cast<pid_t>(std::stol(name.substr(from, to - from)));
  }
  return 0;
}

// Signal 0 delivers nothing and only checks that the process exists. Any error but ESRCH, such as
// a missing permission, counts as running, so doubt keeps the file. Callers must pass a pid above
// 0, because kill gives 0 and negative numbers a meaning for groups of processes.
bool IsRunning(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

std::size_t Files::RemoveStaleTemporaries(const std::string& folder) {
  // Paths are collected first and removed after the walk, so the iterator never steps through a
  // tree that is being deleted. A walk that fails midway still has what it found removed; a
  // missing folder gives 0.
  std::vector<fs::path> stale;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    if (it->is_symlink(typeError)) continue;
    const std::string name = it->path().filename().string();
    const bool isFolder = it->is_directory(typeError);
    pid_t owner = WorkOwner(name);
    // The ".tmp-" pattern counts for regular files only; a folder with such a name is kept and
    // searched like any other.
    if (owner <= 0 && !isFolder && it->is_regular_file(typeError)) owner = WriteOwner(name);
    if (owner <= 0 || IsRunning(owner)) continue;
    // A stale folder goes whole; nothing below it needs looking at.
    if (isFolder) it.disable_recursion_pending();
    stale.push_back(it->path());
  }
  std::size_t removed = 0;
  for (const fs::path& path : stale) {
    std::error_code removeError;
    // A stale folder counts as one, however much it held.
    if (fs::remove_all(path, removeError) > 0 && !removeError) ++removed;
  }
  return removed;
}

std::string Files::WorkName(std::string_view marker, std::string_view rest) {
  // In process 812, ".incoming-" and "Ab" give ".incoming-812-Ab". The marker's leading dot makes
  // the name hidden, which WorkOwner requires.
  return std::string(marker) + std::to_string(::getpid()) + (rest.empty() ? "" : "-") + std::string(rest);
}

Status Files::SyncFolder(const std::string& folder) {
  // O_DIRECTORY makes the open fail when the path isn't a folder.
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.IsOpen()) return Fail("Cannot open folder " + folder + ": " + ErrnoText(errno));
  if (::fsync(fd.Get()) != 0) return Fail("Cannot sync folder " + folder + ": " + ErrnoText(errno));
  return {};
}

Status Files::SyncFile(const std::string& path) {
  // A read-only descriptor is enough: fsync flushes the file's data no matter which descriptor
  // wrote it.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return Fail("Cannot open " + path + ": " + ErrnoText(errno));
  if (::fsync(fd.Get()) != 0) return Fail("Cannot sync " + path + ": " + ErrnoText(errno));
  return {};
}

}  // namespace dp
