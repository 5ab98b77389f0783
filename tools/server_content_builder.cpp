// Builds a complete content-server tree: the kit list with its kit archives
// and icons, the downloadable sound packs and the MIDI packs.
//   server_content_builder --scratch DIR --server DIR [--base-url URL]
// Kit list addresses are relative to the mirror; --base-url writes every other
// kit's on that public address instead.
#include <chrono>
#include <cstdio>
#include <string>

#include "content/art.h"
#include "content/generate.h"
#include "content/jobs.h"
#include "content/kits.h"
#include "content/packs.h"
#include "platform/packaged_content.h"
#include "services/zip/zip_archive.h"

namespace {

namespace fs = std::filesystem;

void AddPack(dp::content::Jobs& jobs, const fs::path& folder, const fs::path& archive) {
  // Captures the paths by value, because callers pass temporaries that are gone once AddPack
  // returns.
  jobs.Add([folder, archive] {
    fs::create_directories(archive.parent_path());
    return dp::ZipArchive::PackFolder(folder.string(), archive.string());
  });
}

int Usage() {
  std::fprintf(stderr, "usage: server_content_builder --scratch DIR --server DIR [--base-url URL]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scratchArg, serverArg, baseUrl;
  // Reads flag and value in pairs. A last flag without a value is not seen here: "--scratch a
  // --server" makes argc 4, and the even count is refused after the loop.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--scratch")
      scratchArg = argv[i + 1];
    else if (flag == "--server")
      serverArg = argv[i + 1];
    else if (flag == "--base-url")
      baseUrl = argv[i + 1];
    else
      return Usage();
  }
  if (scratchArg.empty() || serverArg.empty() || argc % 2 == 0) return Usage();
  fs::path scratch = scratchArg, server = serverArg;
  auto started = std::chrono::steady_clock::now();
  // Each step runs only if the one before succeeded, so status keeps the first failure for the
  // message at the end.
  dp::Status status = dp::content::ResetFolder(scratch);
  if (status) status = dp::content::ResetFolder(server);
  if (status) status = dp::content::GenerateServerFolders(scratch, server, baseUrl);
  // Stands outside the chain of status checks, so it runs after a failed generation as well.
  dp::content::ShutdownText();
  if (status) {
    dp::content::Jobs jobs;
    for (const auto& kit : dp::content::ServerKits())
      AddPack(jobs, scratch / "kits" / kit.path, server / dp::packaged::kServerKitsFolder / (kit.path + ".zip"));
    // Packs without an archive name are skipped. The source folder is the archive's stem:
    // "drums.zip" is packed from sound_pack/drums.
    for (const auto& pack : dp::content::SoundPacks())
      if (!pack.archive.empty())
        AddPack(jobs, scratch / "sound_pack" / fs::path(pack.archive).stem(),
                server / dp::packaged::kServerSoundPackFolder / pack.archive);
    // Takes whatever generation left in midis, with no list to match. directory_iterator throws if
    // that folder is missing. The whole entry name is kept, so "set1.2" becomes "set1.2.zip".
    for (const auto& entry : fs::directory_iterator(scratch / "midis"))
      AddPack(jobs, entry.path(),
              server / dp::packaged::kServerMidiFolder / (entry.path().filename().string() + ".zip"));
    status = jobs.RunAll();
  }
  if (!status) {
    std::fprintf(stderr, "server_content_builder: %s\n", status.error().message.c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("server content built in %.2f s\n", seconds);
  return 0;
}
