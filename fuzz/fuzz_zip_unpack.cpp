// Unpacking any archive into a kit folder that already holds the user's
// files: nothing ever lands outside the target, and a refusal leaves the
// target exactly as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "services/log/log.h"
#include "services/zip/zip_archive.h"

namespace {
namespace fs = std::filesystem;

// Set once per process in LLVMFuzzerInitialize; in.zip and the out folder live under it and are
// replaced for each input.
fs::path root;

// Maps each path below folder to its file's bytes, or to a marker for links and folders, so two
// trees compare with a plain ==.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = fs::relative(it->path(), folder).string();
    // Links are tested first, because is_directory() follows them and would report a link to a
    // folder as a folder.
    if (it->is_symlink()) {
      tree[name] = "<link>";
    } else if (it->is_directory()) {
      tree[name] = "<dir>";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dp::Log::SetQuiet(true);
  root = fs::temp_directory_path() / ("drumpads_fuzz_zip_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // abort() skips this handler, so a failed check leaves its tree on disk.
  std::atexit([] { fs::remove_all(root); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = root / "in.zip";
  const fs::path outside = root / "out";
  // The target sits two levels below out so that escapes land where they are looked for: "../x"
  // falls in out/kits, "../../x" in out, "../../../x" in root.
  const fs::path target = outside / "kits" / "kit";
  fs::remove_all(outside);
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Write(target / "kit.txt", "the user's document");
  Write(target / "sub" / "keep.wav", "the user's sound");
  Write(outside / "beside.txt", "not to be touched");
  const auto before = Snapshot(target);

  const dp::UnpackLimits limits{.maxEntryBytes = 1u << 20, .maxTotalBytes = 4u << 20, .maxEntries = 256};
  const dp::Status unpacked = dp::ZipArchive::Unpack(archive.string(), target.string(), limits);

  // Beside the target: only what was there (a scratch folder never stays).
  auto besides = Snapshot(outside);
  // Drops the target's own tree, which is judged separately below. The slash in the prefix keeps a
  // sibling such as "kits/kit2" in the comparison.
  std::erase_if(besides,
                [](const auto& entry) { return entry.first.starts_with("kits/kit/") || entry.first == "kits/kit"; });
  const std::map<std::string, std::string> expected{{"beside.txt", "not to be touched"}, {"kits", "<dir>"}};
  if (besides != expected) std::abort();
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path() != archive && entry.path() != outside) std::abort();
  }
  const auto after = Snapshot(target);
  if (!unpacked && after != before) std::abort();
  // Holds after a successful unpack too: links are not accepted even inside the target.
  for (const auto& [name, content] : after) {
    if (content == "<link>") std::abort();
  }
  return 0;
}
