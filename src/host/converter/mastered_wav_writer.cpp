#include "host/converter/mastered_wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "services/files/files.h"

namespace dp {
namespace {

// Blocks of the bus's work; memory stays flat however long the mix is.
constexpr std::size_t kBlock = 4096;

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::array<std::uint8_t, 44> WavHeader(std::int64_t samples) {
  std::array<std::uint8_t, 44> header{};
  const auto dataBytes = static_cast<std::uint32_t>(samples * 2);
  std::memcpy(header.data(), "RIFF", 4);
  PutU32(header.data() + 4, 36 + dataBytes);
  std::memcpy(header.data() + 8, "WAVEfmt ", 8);
  PutU32(header.data() + 16, 16);
  header[20] = 1;  // PCM
  header[22] = 1;  // mono
  PutU32(header.data() + 24, MasteredWavWriter::kRate);
  PutU32(header.data() + 28, MasteredWavWriter::kRate * 2);
  header[32] = 2;
  header[34] = 16;
  std::memcpy(header.data() + 36, "data", 4);
  PutU32(header.data() + 40, dataBytes);
  return header;
}

std::int16_t ToPcm16(float value) {
  const long rounded = std::lrintf(value * 32768.0f);
  return static_cast<std::int16_t>(std::clamp<long>(rounded, -32768, 32767));
}

}  // namespace

Result<std::unique_ptr<MasteredWavWriter>> MasteredWavWriter::Create(const std::string& output, std::int64_t frames) {
  const std::filesystem::path target(output);
  // The name the start-up sweep knows as an export left by a killed run.
  const std::string temporary =
      (target.parent_path() / ("." + target.filename().string() + ".mixing-" + std::to_string(getpid()))).string();
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return dp::Fail("Cannot write " + output + ": " + std::strerror(errno));
  std::unique_ptr<MasteredWavWriter> writer(new MasteredWavWriter(output, temporary, file, frames));
  const auto header = WavHeader(frames);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    return std::unexpected(writer->Fail(std::strerror(errno)).error());
  }
  return writer;
}

MasteredWavWriter::MasteredWavWriter(std::string output, std::string temporary, std::FILE* file, std::int64_t frames)
    : output_(std::move(output)), temporary_(std::move(temporary)), file_(file), frames_(frames) {
  stereo_.resize(2 * kBlock);
  pcm_.resize(kBlock);
}

MasteredWavWriter::~MasteredWavWriter() {
  if (file_) {
    std::fclose(file_);
    std::remove(temporary_.c_str());
  }
}

Status MasteredWavWriter::Fail(const std::string& reason) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temporary_.c_str());
  }
  return dp::Fail("Cannot write " + output_ + ": " + reason);
}

Status MasteredWavWriter::Add(std::span<const float> mono) {
  if (!file_) return dp::Fail("Cannot write " + output_ + ": the writer has ended");
  while (!mono.empty()) {
    const std::size_t n = std::min(mono.size(), kBlock);
    for (std::size_t i = 0; i < n; ++i) stereo_[2 * i] = stereo_[2 * i + 1] = mono[i];
    bus_.ProcessOnAudioThread(stereo_.data(), static_cast<int>(n));
    mono = mono.subspan(n);
    const auto skipped = static_cast<std::size_t>(std::min<std::int64_t>(toSkip_, static_cast<std::int64_t>(n)));
    toSkip_ -= static_cast<std::int64_t>(skipped);
    const auto kept =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n - skipped), frames_ - written_));
    for (std::size_t i = 0; i < kept; ++i) pcm_[i] = ToPcm16(stereo_[2 * (skipped + i)]);
    if (std::fwrite(pcm_.data(), sizeof(std::int16_t), kept, file_) != kept) return Fail(std::strerror(errno));
    written_ += static_cast<std::int64_t>(kept);
  }
  return {};
}

Status MasteredWavWriter::Commit() {
  // The look-ahead still holds the mix's last samples: silence pushes them out.
  const std::vector<float> silence(kBlock, 0.0f);
  while (file_ && written_ < frames_) {
    if (auto added = Add(silence); !added) return added;
  }
  if (!file_) return dp::Fail("Cannot write " + output_ + ": the writer has ended");
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) return Fail(std::strerror(errno));
  std::fclose(file_);
  file_ = nullptr;
  std::error_code error;
  std::filesystem::rename(temporary_, output_, error);
  if (error) {
    std::remove(temporary_.c_str());
    return dp::Fail("Cannot write " + output_ + ": " + error.message());
  }
  const std::filesystem::path parent = std::filesystem::path(output_).parent_path();
  (void)Files::SyncFolder(parent.empty() ? "." : parent.string());
  return {};
}

}  // namespace dp
