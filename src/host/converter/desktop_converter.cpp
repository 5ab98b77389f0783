#include "host/converter/desktop_converter.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "host/converter/converter_command.h"
#include "host/converter/ffmpeg_process.h"
#include "host/converter/mastered_wav_writer.h"
#include "host/converter/native_mix.h"
#include "services/bridge/bridge_messages.h"
#include "services/engine/main_thread_queue.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {

// One command line on its way through the worker thread.
struct ConverterJob {
  // The command line as the app wrote it; split into args on the worker (a
  // long take's export is megabytes of text).
  std::string command;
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

// A WAV of 32-bit float mono samples at the export's rate, as ffmpeg writes
// one: where its samples start and how many there are, the chunks walked by
// hand and each bounded by the file's size.
struct FloatWav {
  std::uint64_t dataAt = 0;
  std::int64_t frames = 0;
};

std::optional<FloatWav> ReadFloatWavLayout(std::FILE* file, std::uint64_t size) {
  std::uint8_t head[12];
  if (std::fread(head, 1, 12, file) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return std::nullopt;
  auto u16 = [](const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); };
  auto u32 = [](const std::uint8_t* p) {
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
  };
  bool hasFormat = false;
  for (std::uint64_t at = 12; at + 8 <= size;) {
    std::uint8_t chunk[8];
    if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8) break;
    const std::uint64_t length = u32(chunk + 4);
    const std::uint64_t body = at + 8;
    if (length > size - body) return std::nullopt;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      std::uint8_t format[40] = {};
      if (length < 16 || std::fread(format, 1, std::min<std::uint64_t>(length, 40), file) < 16) return std::nullopt;
      std::uint16_t tag = u16(format);
      if (tag == 0xFFFE && length >= 40) tag = u16(format + 24);
      if (tag != 3 || u16(format + 2) != 1 || u32(format + 4) != MasteredWavWriter::kRate || u16(format + 14) != 32)
        return std::nullopt;
      hasFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!hasFormat) return std::nullopt;
      return FloatWav{body, static_cast<std::int64_t>(length / 4)};
    }
    at = body + length + (length & 1);
  }
  return std::nullopt;
}

// ffmpeg's mix, unclipped in float, through the master stage of the live
// output into the 16-bit output.
std::pair<const char*, std::string> Master(ConverterJob& job, const std::string& mixed, const std::string& output) {
  std::error_code error;
  const auto size = std::filesystem::file_size(mixed, error);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(mixed.c_str(), "rb"), std::fclose);
  if (error || !file) return {"OnError", "Cannot read the mix of " + output};
  const auto layout = ReadFloatWavLayout(file.get(), size);
  if (!layout) return {"OnError", "The mix of " + output + " is not a float WAV"};
  auto writer = MasteredWavWriter::Create(output, layout->frames);
  if (!writer) return {"OnError", writer.error().message};
  if (std::fseek(file.get(), static_cast<long>(layout->dataAt), SEEK_SET) != 0) {
    return {"OnError", "Cannot read the mix of " + output};
  }
  std::vector<float> block(1 << 16);
  for (std::int64_t left = layout->frames; left > 0;) {
    if (job.cancelled) return {"OnError", "cancelled"};
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    if (std::fread(block.data(), sizeof(float), n, file.get()) != n)
      return {"OnError", "Cannot read the mix of " + output};
    if (auto added = (*writer)->Add(std::span(block.data(), n)); !added) return {"OnError", added.error().message};
    left -= static_cast<std::int64_t>(n);
  }
  if (auto committed = (*writer)->Commit(); !committed) return {"OnError", committed.error().message};
  return {"OnSuccess", "OK"};
}

// The mix form as ffmpeg runs it: its graph in a script file beside the
// output (one argument of it grows with the take, past what a command line
// may hold), the delays in whole samples, the sum in float for the master
// stage.
std::vector<std::string> MixArgs(const NativeMix& mix, const std::string& script) {
  std::vector<std::string> args = {"-hide_banner", "-y"};
  for (const NativeMix::Input& input : mix.Inputs()) args.insert(args.end(), {"-i", input.file});
  args.insert(args.end(), {"-filter_complex_script", "file:" + script, "-acodec", "pcm_f32le", "-ac", "1", "-ar",
                           "44100", mix.Output()});
  return args;
}

// mix: a command of the mix form, whose sum ffmpeg writes in float for the
// master stage to bring down to 16 bits, as the live output does.
std::pair<const char*, std::string> RunFfmpeg(ConverterJob& job, const NativeMix* mix) {
  const bool isMastered = mix != nullptr;
  const std::string output = job.args.back();
  const std::string temporary = TemporaryOutput(output);
  const std::string script = temporary + ".graph";
  std::error_code ignored;
  std::vector<std::string> command;
  if (mix) {
    if (!Files::WriteText(script, mix->FilterScript())) return {"OnError", "Cannot write the mix graph " + script};
    command = MixArgs(*mix, script);
  } else {
    command = converter_command::JoinAudioFilters(job.args);
  }
  std::vector<std::string> args = {"-nostdin", "-nostats", "-loglevel", job.isLog ? "info" : "error"};
  for (auto& arg : converter_command::LocalFilesOnly(command, temporary)) {
    args.push_back(std::move(arg));
  }
  FfmpegProcess::LineSink lines;
  if (job.isLog) {
    lines = [&job](const std::string& line) {
      if (!job.cancelled) BridgeMessages::Send(DesktopConverter::kReceiver, "OnLog", line);
    };
  }
  auto outcome = job.process.Run(job.options.ffmpegProgram, args, lines);
  if (mix) std::filesystem::remove(script, ignored);
  if (!outcome) {
    std::filesystem::remove(temporary, ignored);
    return {"OnError", outcome.error().message};
  }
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
  if (std::filesystem::file_size(temporary, error) == 0 || error) {
    std::filesystem::remove(temporary, ignored);
    return {"OnError", "ffmpeg wrote no output to " + output};
  }
  if (isMastered) {
    auto mastered = Master(job, temporary, output);
    std::filesystem::remove(temporary, ignored);
    return mastered;
  }
  std::filesystem::rename(temporary, output, error);
  if (error) {
    std::filesystem::remove(temporary, ignored);
    return {"OnError", "Cannot write " + output + ": " + error.message()};
  }
  return {"OnSuccess", "OK"};
}

void RunJob(const std::shared_ptr<ConverterJob>& job) {
  auto args = converter_command::Split(job->command);
  if (!args || args->empty()) {
    // A long take's command is megabytes: the log gets its head.
    Log::Error("Converter: refused command " + job->command.substr(0, 200) + " (" +
               std::to_string(job->command.size()) + " characters)");
    return Report(*job, "OnError", args ? std::string("Empty command line") : args.error().message);
  }
  job->args = std::move(*args);
  const std::optional<NativeMix> mix = NativeMix::Parse(job->args);
  if (mix && job->options.isNativeMix) {
    auto rendered = mix->Render(job->cancelled);
    if (!rendered) return Report(*job, "OnError", rendered.error().message);
    if (*rendered == NativeMix::Outcome::Written) return Report(*job, "OnSuccess", "OK");
    if (*rendered == NativeMix::Outcome::Cancelled) return;
    // An input the program does not decode: ffmpeg takes the whole mix.
    Log::Info("Converter: a mix of " + std::to_string(mix->Inputs().size()) + " inputs goes to ffmpeg");
  }
  auto [method, text] = RunFfmpeg(*job, mix ? &*mix : nullptr);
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
  Cancel();
  auto job = std::make_shared<ConverterJob>();
  job->options = options_;
  job->isLog = isLog_;
  job->ticket = MainThreadQueue::Instance().StartWork();
  job->command = command;
  job_ = job;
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
