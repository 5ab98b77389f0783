// Unpacking any tar archive (a drumkit of another drum program) into its
// scratch folder: nothing ever lands outside the target, nothing is left
// when the archive is refused, and no link comes out of it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/archive/tar_archive.h"
#include "services/log/log.h"

namespace {
namespace fs = std::filesystem;

fs::path root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dp::Log::SetQuiet(true);
  root = fs::temp_directory_path() / ("drumpads_fuzz_tar_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  std::atexit([] { fs::remove_all(root); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = root / "in.h2drumkit";
  const fs::path outside = root / "out";
  const fs::path target = outside / "scratch" / "source";
  fs::remove_all(outside);
  fs::create_directories(target.parent_path());
  std::ofstream(outside / "beside.txt") << "not to be touched";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const dp::UnpackLimits limits{.maxEntryBytes = 1u << 20, .maxTotalBytes = 4u << 20, .maxEntries = 256};
  const dp::Status unpacked = dp::TarArchive::Unpack(archive.string(), target.string(), limits);

  // Beside the target only what was there; the target only on success.
  std::size_t besides = 0;
  for (const auto& entry : fs::recursive_directory_iterator(outside)) {
    const fs::path path = entry.path();
    const bool isInTarget = std::mismatch(target.begin(), target.end(), path.begin(), path.end()).first == target.end();
    if (isInTarget) {
      if (!unpacked || entry.is_symlink()) std::abort();
      continue;
    }
    if (path != outside / "beside.txt" && path != target.parent_path()) std::abort();
    ++besides;
  }
  if (besides != 2) std::abort();
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path() != archive && entry.path() != outside) std::abort();
  }
  return 0;
}
