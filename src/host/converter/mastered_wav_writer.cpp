/*
 * Turns a mono float mix into a PCM file by way of the master bus, holding only one block of
 * samples at a time. Create opens the temporary file, Add takes the mix in pieces of any length,
 * and Commit pushes out what the bus still holds and puts the file in place. The counters toSkip_
 * and written_ carry over from one Add to the next, so how the caller cuts the mix does not shift
 * the samples. Once the file has been closed, by Commit or by a failure, Add and Commit return an
 * error.
 */
#include "host/converter/mastered_wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "services/files/files.h"

namespace dp {
namespace {

// Blocks of the bus's work; memory stays flat however long the mix is.
constexpr std::size_t kBlock = 4096;

}  // namespace

Result<std::unique_ptr<MasteredWavWriter>> MasteredWavWriter::Create(const std::string& output, std::int64_t frames) {
  const std::filesystem::path target(output);
  // The name the start-up sweep knows as an export left by a killed run.
  const std::string temporary =
      (target.parent_path() / ("." + target.filename().string() + ".mixing-" + std::to_string(getpid()))).string();
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  std::unique_ptr<MasteredWavWriter> writer(new MasteredWavWriter(output, temporary, frames));
  if (auto opened = writer->file_.Open(temporary, 1, kRate, WavStreamWriter::Sample::Pcm16); !opened) {
    std::remove(temporary.c_str());
    return dp::Fail("Cannot write " + output + ": " + opened.error().message);
  }
  return writer;
}

MasteredWavWriter::MasteredWavWriter(std::string output, std::string temporary, std::int64_t frames)
    : output_(std::move(output)), temporary_(std::move(temporary)), frames_(frames) {
  stereo_.resize(2 * kBlock);
  mono_.resize(kBlock);
}

// An open file here means that neither Commit nor Fail has ended the writer, so the temporary is
// still ours to remove.
MasteredWavWriter::~MasteredWavWriter() {
  if (file_.IsOpen()) {
    (void)file_.Close();
    std::remove(temporary_.c_str());
  }
}

// Closing the file also ends the writer: later calls find it closed and refuse.
Status MasteredWavWriter::Fail(const std::string& reason) {
  if (file_.IsOpen()) {
    (void)file_.Close();
    std::remove(temporary_.c_str());
  }
  return dp::Fail("Cannot write " + output_ + ": " + reason);
}

Status MasteredWavWriter::Add(std::span<const float> mono) {
  if (!file_.IsOpen()) return dp::Fail("Cannot write " + output_ + ": the writer has ended");
  while (!mono.empty()) {
    const std::size_t n = std::min(mono.size(), kBlock);
    // The bus works in place on interleaved stereo, so each sample goes into both channels; only
    // the left one is read back below.
    for (std::size_t i = 0; i < n; ++i) stereo_[2 * i] = stereo_[2 * i + 1] = mono[i];
    bus_.ProcessOnAudioThread(stereo_.data(), static_cast<int>(n));
    mono = mono.subspan(n);
    // With 100 samples left to skip, a block of 4096 drops 100 and keeps 3996; a block shorter
    // than toSkip_ is dropped whole.
    const auto skipped = static_cast<std::size_t>(std::min<std::int64_t>(toSkip_, static_cast<std::int64_t>(n)));
    toSkip_ -= static_cast<std::int64_t>(skipped);
    // The cap at frames_ cuts off the surplus silence that Commit feeds in.
    const auto kept =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n - skipped), frames_ - written_));
    for (std::size_t i = 0; i < kept; ++i) mono_[i] = stereo_[2 * (skipped + i)];
    if (auto wrote = file_.Write(mono_.data(), static_cast<std::int64_t>(kept)); !wrote) {
      return Fail(wrote.error().message);
    }
    written_ += static_cast<std::int64_t>(kept);
  }
  return {};
}

Status MasteredWavWriter::Commit() {
  // The look-ahead still holds the mix's last samples: silence pushes them out.
  const std::vector<float> silence(kBlock, 0.0f);
  // A mix of 0 frames skips this loop and commits a file without samples.
  while (file_.IsOpen() && written_ < frames_) {
    if (auto added = Add(silence); !added) return added;
  }
  if (!file_.IsOpen()) return dp::Fail("Cannot write " + output_ + ": the writer has ended");
  // Close syncs the file to disk before the rename makes it the output.
  if (auto closed = file_.Close(); !closed) {
    std::remove(temporary_.c_str());
    return dp::Fail("Cannot write " + output_ + ": " + closed.error().message);
  }
  std::error_code error;
  std::filesystem::rename(temporary_, output_, error);
  if (error) {
    std::remove(temporary_.c_str());
    return dp::Fail("Cannot write " + output_ + ": " + error.message());
  }
  // A bare file name has an empty parent, so the current folder is synced; the result is ignored
  // because the output is already in place.
  const std::filesystem::path parent = std::filesystem::path(output_).parent_path();
  (void)Files::SyncFolder(parent.empty() ? "." : parent.string());
  return {};
}

}  // namespace dp
