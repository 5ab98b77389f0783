/*
 * Turns a file request into a zenity or kdialog command line, trying zenity first, and runs it on
 * a worker thread. StartOpen and StartSave build the arguments; Start runs them and hands the
 * answer to the main-thread queue through a ticket. The child's pid in child_ is shared with the
 * destructor, which uses it to end an open dialog.
 */
#include "services/device/desktop_dialogs.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>

#include "services/device/child_process.h"
#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/" : std::string("/");
}

}  // namespace

DesktopDialogs::~DesktopDialogs() {
  // The program is leaving: close a dialog still waiting for the user.
  if (pid_t pid = child_; pid > 0) kill(pid, SIGTERM);
  // The worker uses child_, so it must finish before the members are destroyed.
  if (thread_.joinable()) thread_.join();
}

bool DesktopDialogs::Available() {
  return !ChildProcess::FindProgram("zenity").empty() || !ChildProcess::FindProgram("kdialog").empty();
}

void DesktopDialogs::StartOpen(const std::string& title, const std::string& extension, Answer answer) {
  // Several types come blank-separated ("zip h2drumkit"): one pattern each.
  std::string pattern;
  // "zip h2drumkit" takes 0 to 3 as "*.zip", then 4 to 13 as " *.h2drumkit"; at becomes 14 and the
  // loop ends. Doubled blanks give an empty piece, which is skipped.
  for (std::size_t at = 0; at < extension.size();) {
    const std::size_t blank = std::min(extension.find(' ', at), extension.size());
    if (blank > at) pattern += (pattern.empty() ? "*." : " *.") + extension.substr(at, blank - at);
    at = blank + 1;
  }
  if (pattern.empty()) pattern = "*";
  if (auto zenity = ChildProcess::FindProgram("zenity"); !zenity.empty()) {
    std::vector<std::string> argv = {zenity, "--file-selection", "--title=" + title};
    if (!extension.empty()) argv.push_back("--file-filter=" + pattern);
    return Start(std::move(argv), std::move(answer));
  }
  if (auto kdialog = ChildProcess::FindProgram("kdialog"); !kdialog.empty()) {
    return Start({kdialog, "--title", title, "--getopenfilename", HomeFolder(), pattern}, std::move(answer));
  }
  // An empty argv tells Start that no dialog program was found.
  Start({}, std::move(answer));
}

void DesktopDialogs::StartSave(const std::string& title, const std::string& proposedName, Answer answer) {
  const std::string proposed = HomeFolder() + proposedName;
  if (auto zenity = ChildProcess::FindProgram("zenity"); !zenity.empty()) {
    return Start(
        {zenity, "--file-selection", "--save", "--confirm-overwrite", "--title=" + title, "--filename=" + proposed},
        std::move(answer));
  }
  if (auto kdialog = ChildProcess::FindProgram("kdialog"); !kdialog.empty()) {
    return Start({kdialog, "--title", title, "--getsavefilename", proposed}, std::move(answer));
  }
  Start({}, std::move(answer));
}

void DesktopDialogs::Start(std::vector<std::string> argv, Answer answer) {
  // Taken before the branch, so a cancelled answer goes through the queue as well.
  auto ticket = MainThreadQueue::Instance().StartWork();
  if (argv.empty()) {
    Log::Info("File dialog: neither zenity nor kdialog is installed, answering cancelled");
    ticket.Complete([answer = std::move(answer)] { answer(std::nullopt); });
    return;
  }
  // Assigning to a std::thread that is still joinable would terminate the program, so even a
  // finished worker is joined first.
  if (thread_.joinable()) thread_.join();
  *running_ = true;
  thread_ = std::thread([this, running = running_, argv = std::move(argv), answer = std::move(answer),
                         ticket = std::move(ticket)]() mutable {
    auto output = ChildProcess::Run(argv, &child_);
    std::optional<std::string> path;
    if (!output) {
      Log::Warning("File dialog: " + output.error().message);
    } else if (output->exitCode == 0) {
      std::string text = std::move(output->out);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      // Only an absolute path counts as a choice; other output leaves path empty, which the caller
      // sees as cancelled.
      if (!text.empty() && text.front() == '/') path = std::move(text);
    }
    // The flag is cleared before answer runs, so a callback that checks IsRunning already sees
    // false.
    ticket.Complete([running, answer = std::move(answer), path = std::move(path)]() mutable {
      *running = false;
      answer(std::move(path));
    });
  });
}

}  // namespace dp
