#pragma once

// Runs the real program headless in a folder of the test's own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/store/settings_store.h"

namespace dp {

struct Outcome {
  int code = -1;
  std::string output;
};

// Runs command through the shell and gathers what it writes to its standard
// output; the code is -1 when it did not run or did not exit by itself.
inline Outcome RunCommand(const std::string& command) {
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, got);
  const int status = ::pclose(pipe);
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("drumpads_e2e_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // The program with its own data folder and settings; every argument is a
  // path or flag made by the test itself.
  Outcome Run(const std::string& flags) const {
    const std::string command = std::string(DRUMPADS_BINARY_DIR) + "/drumpads --headless --data-dir '" + Path("data") +
                                "' --settings '" + Path("settings.sqlite3") + "' --start-screen Placeholder " + flags +
                                " 2>&1";
    return RunCommand(command);
  }

  // What the program stored in its settings: the text of key ("no store" when
  // the store does not open), and whether it holds key at all.
  std::string StoredText(const std::string& key) const {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    return store ? (*store)->GetText(key) : "no store";
  }
  bool StoredHas(const std::string& key) const {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    return store && (*store)->Has(key);
  }

  std::string WriteScript(const std::string& text) const {
    const std::string path = Path("run.txt");
    std::ofstream(path) << text;
    return path;
  }

  std::filesystem::path folder_;
};

}  // namespace dp
