// The content-server tree as a mirror is published: copied under a static web
// server (Debian's nginx, started here as the user on a loopback port, with
// its configuration, pid, logs and temporary files in the test's folder). A
// kit, a sound pack and a MIDI pack download through it in the real program.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/program_fixture.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

// Runs a real nginx on a loopback port for the length of one test and lets the program download
// from it. StaticServer finds a free port, writes a configuration, forks nginx and waits until the
// port accepts a connection; if that fails it tries again with another port. The test then plays
// three scripts on one data folder, checks what each brought, and reads the access log to see that
// the requests went through nginx.
constexpr const char* kNginx = "/usr/sbin/nginx";

// A loopback port nobody listens on at the moment it is asked.
int FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which lets the kernel choose a free one; getsockname then tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Stays 0 if bind or getsockname fails. The socket is closed before nginx binds the port, so
  // another process may take it in between; the constructor's further attempts are there for that.
  int port = 0;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(probe);
  return port;
}

// Connects and closes without sending a request. A refused connection is the normal answer while
// nginx is still starting.
bool Answers(int port) {
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(client);
  return connected;
}

// A missing file reads as an empty string, so the logs can be asked for even if nginx did not get
// as far as making them.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// nginx in the foreground, one process, serving root; stopped with the test.
class StaticServer {
 public:
  StaticServer(const fs::path& folder, const std::string& root) : folder_(folder) {
    // Makes folder_ as well, which Start needs for nginx.conf; the temporary paths in the
    // configuration lie in temp.
    fs::create_directories(folder_ / "temp");
    // Up to five attempts, each with a fresh port. Start sets pid_ when nginx answers, and that
    // ends the loop.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) Start(root, FreePort());
  }
  ~StaticServer() {
    // More than a shortcut: kill() with pid 0 would signal the whole process group, the test
    // included.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool IsUp() const { return pid_ > 0; }
  std::string Root() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string AccessLog() const { return ReadAll((folder_ / "access.log").string()); }
  std::string ErrorLog() const { return ReadAll((folder_ / "error.log").string()); }

 private:
  // Sets pid_ and port_ together, and only once the port accepts connections; on every other way
  // out both keep their old values and the child has been reaped.
  void Start(const std::string& root, int port) {
    const std::string here = folder_.string();
    // With "daemon off" and "master_process off" the forked process is itself the one that serves,
    // so pid_ is the right target for the signal and the wait. The temporary stream closes at the
    // end of the statement, before the fork.
    std::ofstream(folder_ / "nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "pid " << here << "/nginx.pid;\nerror_log " << here << "/error.log;\n"
        << "events { worker_connections 64; }\n"
        << "http {\n  access_log " << here << "/access.log;\n"
        << "  client_body_temp_path " << here << "/temp/body;\n  proxy_temp_path " << here << "/temp/proxy;\n"
        << "  fastcgi_temp_path " << here << "/temp/fastcgi;\n  uwsgi_temp_path " << here << "/temp/uwsgi;\n"
        << "  scgi_temp_path " << here << "/temp/scgi;\n"
        << "  types { application/zip zip; image/png png; text/plain txt; }\n"
        << "  default_type application/octet-stream;\n"
        << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root << ";\n  }\n}\n";
    const pid_t pid = ::fork();
    // If execl fails the child leaves with _exit, which skips the destructors and stream flushing
    // that belong to the parent. The parent then sees the child end and returns.
    if (pid == 0) {
      const std::string config = here + "/nginx.conf";
      const std::string errors = here + "/error.log";
      ::execl(kNginx, kNginx, "-p", here.c_str(), "-e", errors.c_str(), "-c", config.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ten seconds at one look every 20 ms, at most about 500 looks. A child that still does not
    // answer is killed and reaped, so no process is left when the next attempt begins.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return;  // the port was taken meanwhile, or a bad config
      if (Answers(port)) {
        pid_ = pid;
        port_ = port;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  fs::path folder_;
  // 0 means that no server is running; IsUp and the destructor both go by it.
  pid_t pid_ = 0;
  int port_ = 0;
};

class StaticMirrorTest : public ProgramTest {
 protected:
  // The calls within a test share one data folder, so a later script starts from what an earlier
  // one left.
  Outcome Play(const std::string& script, const std::string& flags) {
    return Run("--start-screen SplashLoader " + flags + " --script '" + WriteScript(script) + "'");
  }
};

TEST_F(StaticMirrorTest, AKitASoundPackAndAMidiPackDownloadFromTheTreeServedByAStaticWebServer) {
  if (!fs::exists(kNginx)) GTEST_SKIP() << "nginx is not installed (tools/install-packages adds it)";
  // Published as a user would: the tree copied where the web server serves it.
  const std::string site = Path("site");
  fs::copy(std::string(DRUMPADS_BINARY_DIR) + "/server", site, fs::copy_options::recursive);
  // Declared after the copy, so the tree is complete before nginx serves it, and alive until the
  // log has been read.
  StaticServer server(folder_ / "nginx", site);
  ASSERT_TRUE(server.IsUp()) << server.ErrorLog();
  const std::string mirror = "--mirror " + server.Root();

  const std::string kits = "KitDialog/Panel/Inner/";
  std::ostringstream kit;
  kit << "wait 6\ntap TopBar/btnKits\nwait 0.5\n";
  for (int bubble = 0; bubble < 4; ++bubble) kit << "tap " << kits << "InfoKitParent\n";
  kit << "tap " << kits << "btnServerKits\nwait 1\n"
      << "tap " << kits << "ServerList/Content/KitBatuCadas/Download\nwait 3\n"
      << "expect " << kits << "ServerList/Content/KitBatuCadas/Used active true\n"
      << "expect lblKitName text Batu Cadas\n";
  const Outcome gotKit = Play(kit.str(), mirror);
  ASSERT_EQ(gotKit.code, 0) << gotKit.output;
  EXPECT_NE(gotKit.output.find("Download kit success!!"), std::string::npos) << gotKit.output;

  // The picker's packs lie in a scrolled list: the Kendang Rampak pack is the 16th.
  const std::string picker = "SoundPickerDialog/Panel/Inner/";
  std::ostringstream pack;
  // Dragging down by 3000 first brings the list to its top, so that the second drag starts from a
  // known place. That one moves by 350 - (84 + 172 * 15) = 350 - 2664 = -2314, where 15 is the
  // index of the 16th pack.
  pack << "wait 8\ntap btnEdit\nwait 0.5\nkey 2\nwait 0.5\n"
       << "tap PadEditDialog/Panel/Inner/btnChangeSound\nwait 0.5\n"
       << "drag " << picker << "ScrollPack 0 3000\n"
       << "drag " << picker << "ScrollPack 0 " << 350 - (84 + 172 * 15) << "\n"
       << "tap " << picker << "ScrollPack/Content/K_Rampak\nwait 3\n"
       << "expect " << picker << "ScrollSounds/Content/dhang_rampak activeInHierarchy true\n";
  const Outcome gotPack = Play(pack.str(), mirror);
  ASSERT_EQ(gotPack.code, 0) << gotPack.output;
  // The sounds land in a folder called krampak, which is neither the row's name K_Rampak nor the
  // archive's name.
  EXPECT_TRUE(fs::is_regular_file(Path("data/sounds/krampak/dhang_rampak.wav")));

  const std::string midi = "PlayDialog/Panel/Inner/TabMidi/PackList/Content/Dangdut_2";
  std::ostringstream songs;
  // The lock on the pack's row goes away once the pack has been downloaded.
  songs << "wait 6\ntap TopBar/btnPlay\nwait 0.5\ntap PlayDialog/Panel/Inner/TAB left/Midi\nwait 0.5\n"
        << "tap " << midi << "\nwait 3\nexpect " << midi << "/Lock active false\n";
  const Outcome gotMidi = Play(songs.str(), mirror);
  ASSERT_EQ(gotMidi.code, 0) << gotMidi.output;
  EXPECT_TRUE(fs::is_directory(Path("data/Midis/Dangdut_2")));

  // Each came through the web server, not from the tree beside the program.
  const std::string served = server.AccessLog();
  // The log holds the address as it was sent, so the space in the pack's name must appear as %20.
  // The closing quote and 200 tie the match to a request that succeeded.
  for (const char* request :
       {"GET /midis/kits/pads/Data_Kits_Tovrin2.txt HTTP/1.1\" 200",
        "GET /midis/kits/pads/KitBatuCadas.zip HTTP/1.1\" 200",
        "GET /midis/sound_pack/Kendang%20Rampak.zip HTTP/1.1\" 200", "GET /midis/Dangdut2.zip HTTP/1.1\" 200"}) {
    EXPECT_NE(served.find(request), std::string::npos) << request << "\n" << served;
  }
}

}  // namespace
}  // namespace dp
