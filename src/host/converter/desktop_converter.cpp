/*
 * Runs one conversion at a time on a worker thread and reports its end to the app. Execute cancels
 * the job before it, splits the command and starts RunJob, which tries the built-in mix and
 * otherwise hands the command to ffmpeg. The job is shared by the main thread and the worker: its
 * cancelled flag, set under its mutex, decides whether Report may still send, and Kill ends a
 * running ffmpeg. Cancel must join the worker before another job can start.
 */
#include "host/converter/desktop_converter.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

#include "host/converter/converter_command.h"
#include "host/converter/ffmpeg_process.h"
#include "host/converter/native_mix.h"
#include "services/bridge/bridge_messages.h"
#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {

// One command line on its way through the worker thread.
struct ConverterJob {
  std::vector<std::string> args;
  DesktopConverterOptions options;
  bool isLog = false;
  WorkTicket ticket;
  FfmpegProcess process;
  // Makes checking cancelled and sending the report one step against Cancel; the flag is also read
  // without it, hence atomic.
  std::mutex mutex;
  std::atomic<bool> cancelled{false};
};

namespace {

std::atomic<unsigned> temporaryCounter{0};

// Where ffmpeg writes before its output is complete: beside the output, with
// the output's extension (ffmpeg picks the format from it).
std::string TemporaryOutput(const std::string& output) {
  const std::filesystem::path target(output);
  // "/m/song.wav" with process id 50 and counter 0 becomes "/m/.song.converting-50-0.wav"; the
  // counter keeps two jobs of one process apart.
  const std::string name = "." + target.stem().string() + ".converting-" + std::to_string(getpid()) + "-" +
                           std::to_string(temporaryCounter++) + target.extension().string();
  return (target.parent_path() / name).string();
}

// ffmpeg names the files as they were handed to it; the report names them as
// the command did.
std::string AsInCommand(std::string message, const std::vector<std::string>& args, const std::string& temporary) {
  auto replace = [&message](const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // name cannot loop forever.
    for (auto at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size())) {
      message.replace(at, from.size(), to);
    }
  };
  // The prefixed form goes first; the other way round "file:" would be left in front of the
  // output's name.
  replace("file:" + temporary, args.back());
  replace(temporary, args.back());
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-i") replace("file:" + args[i + 1], args[i + 1]);
  }
  return message;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// The one report of a job, unless it was cancelled first.
void Report(ConverterJob& job, const char* method, const std::string& text);

std::pair<const char*, std::string> RunFfmpeg(ConverterJob& job) {
  const std::string output = job.args.back();
  const std::string temporary = TemporaryOutput(output);
  std::vector<std::string> args = {"-nostdin", "-nostats", "-loglevel", job.isLog ? "info" : "error"};
  for (auto& arg : converter_command::LocalFilesOnly(converter_command::JoinAudioFilters(job.args), temporary)) {
    args.push_back(std::move(arg));
  }
  FfmpegProcess::LineSink lines;
  if (job.isLog) {
    lines = [&job](const std::string& line) {
      if (!job.cancelled) BridgeMessages::Send(DesktopConverter::kReceiver, "OnLog", line);
    };
  }
  auto outcome = job.process.Run(job.options.ffmpegProgram, args, lines);
  std::error_code ignored;
  if (!outcome) {
    std::filesystem::remove(temporary, ignored);
    return {"OnError", outcome.error().message};
  }
  // A child ended by a signal has exit code -1 and so lands here too, also when Cancel killed it;
  // Report then drops the message.
  if (outcome->exitCode != 0) {
    std::filesystem::remove(temporary, ignored);
    std::string message = AsInCommand(Trimmed(outcome->errorText), job.args, temporary);
    if (outcome->signal != 0) {
      message =
          "ffmpeg was killed by signal " + std::to_string(outcome->signal) + (message.empty() ? "" : ": ") + message;
    } else if (message.empty()) {
      message = "ffmpeg failed with exit code " + std::to_string(outcome->exitCode);
    }
    return {"OnError", message};
  }
  std::error_code error;
  // On failure file_size returns its largest value, not 0, so a missing file is caught by error
  // alone.
  if (std::filesystem::file_size(temporary, error) == 0 || error) {
    std::filesystem::remove(temporary, ignored);
    return {"OnError", "ffmpeg wrote no output to " + output};
  }
  // Both names are in one folder, so the rename replaces an existing output in one step and no
  // reader sees half a file.
  std::filesystem::rename(temporary, output, error);
  if (error) {
    std::filesystem::remove(temporary, ignored);
    return {"OnError", "Cannot write " + output + ": " + error.message()};
  }
  return {"OnSuccess", "OK"};
}

void RunJob(const std::shared_ptr<ConverterJob>& job) {
  if (job->options.isNativeMix) {
    if (auto mix = NativeMix::Parse(job->args)) {
      auto rendered = mix->Render(job->cancelled);
      if (!rendered) return Report(*job, "OnError", rendered.error().message);
      if (*rendered == NativeMix::Outcome::Written) return Report(*job, "OnSuccess", "OK");
      if (*rendered == NativeMix::Outcome::Cancelled) return;
      // An input that is not a plain WAV: ffmpeg takes the whole command.
    }
  }
  auto [method, text] = RunFfmpeg(*job);
  Report(*job, method, text);
}

void Report(ConverterJob& job, const char* method, const std::string& text) {
  // Held until the message is queued: after Cancel has set the flag, this job can send no report.
  std::lock_guard lock(job.mutex);
  if (job.cancelled) return;
  BridgeMessages::Send(DesktopConverter::kReceiver, method, text);
  // The message is queued before the ticket closes, so a headless frame that
  // waits for the job finds its report.
  job.ticket.Complete([] {});
}

Result<std::string> TextArg(const BridgeArgs& args, const std::string& method) {
  if (!args.empty()) {
    if (auto* text = std::get_if<std::string>(&args[0])) return *text;
    if (auto* javaString = std::get_if<JavaString>(&args[0])) return javaString->text;
  }
  return Fail(method + ": argument 1 must be a text");
}

}  // namespace

DesktopConverter::DesktopConverter(DesktopConverterOptions options) : options_(std::move(options)) {}

DesktopConverter::~DesktopConverter() { Cancel(); }

Result<BridgeValue> DesktopConverter::CallStatic(const std::string& method, const BridgeArgs& args) {
  if (method == "Init") {
    // (activity, whether to report log lines)
    if (args.size() > 1) {
      if (auto* isLog = std::get_if<bool>(&args[1])) isLog_ = *isLog;
    }
    return BridgeValue{};
  }
  if (method == "Cancel") {
    Cancel();
    return BridgeValue{};
  }
  if (method == "Execute") {
    auto command = TextArg(args, method);
    if (!command) return std::unexpected(command.error());
    Execute(*command);
    return BridgeValue{};
  }
  return Fail("Converter has no method " + method);
}

void DesktopConverter::Execute(const std::string& command) {
  // Ends the old job even when the new command turns out to be unusable, so job_ is empty on the
  // refusal path.
  Cancel();
  auto job = std::make_shared<ConverterJob>();
  job->options = options_;
  job->isLog = isLog_;
  job->ticket = MainThreadQueue::Instance().StartWork();
  auto args = converter_command::Split(command);
  if (!args || args->empty()) {
    Log::Error("Converter: refused command " + command);
    Report(*job, "OnError", args ? std::string("Empty command line") : args.error().message);
    return;
  }
  job->args = std::move(*args);
  job_ = job;
  // The thread owns a share of the job, so the job outlives any reset of job_.
  worker_ = std::thread([job] { RunJob(job); });
}

void DesktopConverter::Cancel() {
  if (job_) {
    {
      std::lock_guard lock(job_->mutex);
      job_->cancelled = true;
    }
    // The flag is set first, so the worker that wakes from the killed child finds the job
    // cancelled. A Kill that comes before the child is started is remembered and keeps it from
    // starting.
    job_->process.Kill();
  }
  // Waits until the worker has returned; assigning to or destroying a thread that is still
  // joinable would end the program.
  if (worker_.joinable()) worker_.join();
  job_.reset();
}

void RegisterDesktopConverter(BridgeRegistry& registry, const std::string& className, DesktopConverterOptions options) {
  registry.Register(className, std::make_shared<DesktopConverter>(std::move(options)));
}

}  // namespace dp
