// A long server kit list as a player meets it: a content server on loopback
// serves a list of 5 500 kits (about 780 KB, under the list's cap), the board
// screen's catalogue fetches and lists it in the kit dialog's rows, and the
// dialog opens on its server tab until every icon asked for has arrived. One
// run a process: the peak memory (getrusage) is the process's. The counters
// give the peak memory, the growth of memory over the run, the folders the
// run wrote into the data folder and the icons shown.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include "support/budget.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/screens/kit_dialog.h"
#include "content_server/content_server.h"
#include "kits/app_utils.h"
#include "kits/content_mirrors.h"
#include "kits/item_kit_url.h"
#include "kits/kit_controller.h"
#include "kits/kit_dialog_controller.h"
#include "kits/list_kit_default.h"
#include "kits/packaged_folder.h"
#include "platform/api_ads.h"
#include "platform/prefs.h"
#include "services/bridge/bridge.h"
#include "services/bridge/recording_bridge.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/log/log.h"
#include "services/store/settings_store.h"
#include "services/web/web_client.h"
#include "shell/dialog_controller.h"

namespace dp {
namespace {

namespace fs = std::filesystem;
constexpr int kKits = 5500;

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int CountFolders(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_directory() ? 1 : 0;
  return count;
}

// The server tree: the list and an icon of its own for every kit (hard links
// to the generated tree's icon, so each address is a file of its own).
std::size_t WriteServerTree(const fs::path& server) {
  const fs::path kitsFolder = server / "midis" / "kits" / "pads";
  fs::create_directories(kitsFolder / "icons");
  const fs::path icon =
      fs::path(DRUMPADS_BINARY_DIR) / "server" / "midis" / "kits" / "pads" / "icons" / "KitBatuCadas.png";
  ListKitDefault list;
  for (int i = 0; i < kKits; ++i) {
    std::string id = "SK" + std::to_string(10000 + i);
    list.kits.push_back(
        {id, "Kit " + std::to_string(10000 + i), "Bench", id, id + ".zip", "icons/" + id + ".png", "", ""});
    fs::create_hard_link(icon, kitsFolder / "icons" / (id + ".png"));
  }
  std::string text = list.ToJson();
  std::ofstream(kitsFolder / "Data_Kits_Tovrin2.txt", std::ios::binary) << text;
  return text.size();
}

void BM_ServerKitListShown(benchmark::State& state) {
  Log::SetQuiet(true);
  const fs::path root = fs::temp_directory_path() / ("bench_kits_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path data = root / "data";
  fs::create_directories(data / "KitDefault");
  fs::copy(fs::path(DRUMPADS_BINARY_DIR) / "content-staging" / "KitDefault", data / "KitDefault",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (!fs::exists(fs::path(DRUMPADS_BINARY_DIR) / "server")) {
    state.SkipWithError("no generated server tree in the build tree");
    return;
  }
  const std::size_t listBytes = WriteServerTree(root / "server");
  auto server = content::ContentServer::Start((root / "server").string(), 0);
  if (!server) {
    state.SkipWithError(server.error().message.c_str());
    return;
  }

  AppUtils::SetPersistentDataPath(data.string());
  PackagedFolder::SetPath((fs::path(DRUMPADS_BINARY_DIR) / "content").string());
  WebClient::Instance().SetAllowedRoots({PackagedFolder::Path(), data.string()});
  WebOptions options;
  options.noProxy = "*";
  KitController::SetWebOptions(options);
  ContentMirrors::SetRoots({(*server)->Origin(), (*server)->Origin()});
  DeviceFacts facts;
  facts.networkReachable = true;
  facts.screenWidth = 1920;
  facts.screenHeight = 1080;
  Device::Instance().SetFacts(facts);
  auto bridge = std::make_shared<RecordingBridge>();
  Bridge::SetCurrent(bridge);
  auto store = SettingsStore::Open((root / "settings.sqlite3").string());
  Prefs::SetCurrent(store->get());
  // The dialog's first-use tutorial has been seen.
  (*store)->SetInt("TutorInfosKit", 1);
  const int foldersBefore = CountFolders(data);

  int shown = 0;
  int listed = 0;
  double seconds = 0;
  double listSeconds = 0;
  const double peakBefore = PeakMegabytes();
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    Engine engine(EngineOptions{.isHeadless = true, .targetFrameRate = 50});
    Node& screen = engine.Screen();
    Node& controllers = screen.AddChild("Controllers");
    auto& kits = controllers.Add<KitController>();
    auto& dialogs = controllers.Add<DialogController>();
    auto& kitDialog = BuildKitDialog(screen, kits, dialogs);
    dialogs.kitDialogController = &kitDialog;
    // Each headless frame waits for the requests in flight: the list arrives
    // within a few frames.
    for (int frame = 0; frame < 50 && kits.listKitURL.Count() < kKits; ++frame) engine.Step(0.02);
    listed = static_cast<int>(kits.listKitURL.Count());
    listSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    kitDialog.Open();
    kitDialog.OnClickListKits();
    // The icons asked for arrive; the run ends when frames bring no more.
    int quiet = 0;
    for (int frame = 0; frame < 500 && quiet < 10; ++frame) {
      engine.Step(0.02);
      int now = 0;
      for (const auto& [id, row] : kits.listKitURL.Entries()) now += row->imageisLoaded ? 1 : 0;
      quiet = now == shown ? quiet + 1 : 0;
      shown = now;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }
  state.counters["kits_listed"] = listed;
  state.counters["list_KB"] = static_cast<double>(listBytes) / 1024.0;
  state.counters["icons_shown"] = shown;
  state.counters["folders_written"] = CountFolders(data) - foldersBefore;
  state.counters["peak_MB"] = PeakMegabytes();
  state.counters["peak_growth_MB"] = PeakMegabytes() - peakBefore;
  state.counters["seconds"] = seconds;
  state.counters["list_seconds"] = listSeconds;
  // The list of 5 500 kits is up within a second, in about a tenth of the
  // memory it once took, and writes no folder.
  bench::Budget(state, "seconds", 1.0);
  bench::Budget(state, "peak_MB", 200);
  bench::Budget(state, "folders_written", 0);
  if (listed != kKits) state.SkipWithError(("the server list was not listed whole: " + std::to_string(listed)).c_str());

  Prefs::SetCurrent(nullptr);
  store->reset();
  Bridge::SetCurrent(nullptr);
  ContentMirrors::Reset();
  (*server)->Stop();
  fs::remove_all(root);
}
BENCHMARK(BM_ServerKitListShown)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dp
