// A pad sound of the active kit that once froze the decoder inside the audio
// library: the real program refuses it, plays on, and ends on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/program_fixture.h"
#include "support/hostile_audio.h"

namespace dp {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostileSoundTest : public ProgramTest {
 protected:
  ~HostileSoundTest() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }

  // The program on the board for as long as it is let run, its output in a file.
  void Start() {
    const std::string program = std::string(DRUMPADS_BINARY_DIR) + "/drumpads";
    const std::string data = Path("data");
    const std::string settings = Path("settings.sqlite3");
    const std::string log = Path("log.txt");
    child_ = ::fork();
    if (child_ == 0) {
      std::freopen(log.c_str(), "w", stdout);
      std::freopen(log.c_str(), "a", stderr);
      ::execl(program.c_str(), program.c_str(), "--headless", "--data-dir", data.c_str(), "--settings",
              settings.c_str(), "--start-screen", "SplashLoader", "--seconds", "100000",
              // A mirror that refuses at once keeps the run off the network.
              "--mirror", "http://127.0.0.1:9/", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // Real time: the program runs in a process of its own.
  bool WaitForLog(const std::string& line, Clock::duration limit) const {
    for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(20ms)) {
      if (ReadAll(Path("log.txt")).find(line) != std::string::npos) return true;
    }
    return false;
  }

  // The exit code, or -1 when the program has not ended within limit.
  int WaitForEnd(Clock::duration limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(20ms)) {
      int status = 0;
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }

  pid_t child_ = 0;
};

TEST_F(HostileSoundTest, AFreezingPadSoundIsRefusedTheBoardPlaysOnAndSigtermEndsTheProgram) {
  const Outcome installed = Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\n") + "'");
  ASSERT_EQ(installed.code, 0) << installed.output;
  const auto hostile = test::HostileAudioFiles().front();
  std::ofstream(Path("data/KitDefault/pads_1_a0.wav"), std::ios::binary)
      .write(reinterpret_cast<const char*>(hostile.bytes.data()), static_cast<std::streamsize>(hostile.bytes.size()));

  Start();
  ASSERT_TRUE(WaitForLog("Sound not found pads_1_a0", 20s)) << ReadAll(Path("log.txt"));
  // The board is up and the loop is answering (a loaded machine can keep the
  // start-up busy past the quit grace, and that run would rightly be cut short).
  ASSERT_TRUE(WaitForLog("Lang ", 20s)) << ReadAll(Path("log.txt"));
  std::this_thread::sleep_for(2s);
  ::kill(child_, SIGTERM);
  EXPECT_EQ(WaitForEnd(20s), 0) << ReadAll(Path("log.txt"));
  const std::string log = ReadAll(Path("log.txt"));
  EXPECT_EQ(log.find("Sound not found pads_1_a1"), std::string::npos) << "the other pads have their sounds";
}

}  // namespace
}  // namespace dp
