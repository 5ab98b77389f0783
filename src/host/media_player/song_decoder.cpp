/*
 * Decodes a song file through libsndfile into interleaved stereo floats at the rate the caller
 * asked for. Open checks the container, channel count and sample rate and sets up a converter when
 * the rates differ; Read then pulls blocks through Fill, converts them if needed and stops at a
 * frame cap. libsndfile reaches the file only through the Budget callbacks, so the budget has to
 * outlive the SNDFILE handle. An exhausted budget stays exhausted, and Open and Fill turn it into
 * an error.
 */
#include "host/media_player/song_decoder.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace dp {

// libsndfile reads through these callbacks. Every byte read counts, and so
// does every call: a parser that loops on a crafted header runs dry and
// fails instead of spinning.
struct SongDecoder::Budget {
  std::FILE* file = nullptr;
  sf_count_t size = 0;
  std::int64_t bytesLeft = 0;
  std::int64_t callsLeft = 0;
  bool isExhausted = false;

  ~Budget() {
    if (file) std::fclose(file);
  }
  // Charges one call plus the given bytes. isExhausted never goes back to false, so one overrun
  // also fails the calls after it, even once Open has refilled callsLeft.
  bool Spend(std::int64_t bytes) {
    if (--callsLeft < 0 || (bytesLeft -= bytes) < 0) isExhausted = true;
    return !isExhausted;
  }
};

namespace {

// A song reads its file about once; the open probes a little more.
constexpr std::int64_t kBytesPerFileByte = 4;
// Gives tiny files room for the probing: a 1,000-byte song gets 4 * 1,000 + 1,048,576 = 1,052,576
// bytes.
constexpr std::int64_t kSpareBytes = 1 << 20;
// Calls allowed to the open; the streaming reads get one per 256 bytes.
constexpr std::int64_t kOpenCalls = 100'000;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;
constexpr int kBlockFrames = 4096;

using Budget = SongDecoder::Budget;

sf_count_t BudgetLength(void* user) { return static_cast<Budget*>(user)->size; }

// A seek costs a call but no bytes, so a parser that only jumps about still runs dry.
sf_count_t BudgetSeek(sf_count_t offset, int whence, void* user) {
  auto* budget = static_cast<Budget*>(user);
  if (!budget->Spend(0)) return -1;
  if (std::fseek(budget->file, static_cast<long>(offset), whence) != 0) return -1;
  return std::ftell(budget->file);
}

// Charges the count asked for, not what fread delivers, so repeated reads at the end of the file
// use up the budget too. libsndfile takes 0 as no more data.
sf_count_t BudgetRead(void* ptr, sf_count_t count, void* user) {
  auto* budget = static_cast<Budget*>(user);
  if (count <= 0 || !budget->Spend(count)) return 0;
  return static_cast<sf_count_t>(std::fread(ptr, 1, static_cast<size_t>(count), budget->file));
}

sf_count_t BudgetWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t BudgetTell(void* user) {
  auto* budget = static_cast<Budget*>(user);
  if (!budget->Spend(0)) return -1;
  return std::ftell(budget->file);
}

}  // namespace

// The handle is closed in the body, before the members go, because budget_ must still be there for
// any callback sf_close makes.
SongDecoder::~SongDecoder() {
  if (file_) sf_close(file_);
  if (resampler_) soxr_delete(resampler_);
}

Result<std::unique_ptr<MusicDecoder>> SongDecoder::Open(const std::string& path, Container container, int outputRate) {
  std::unique_ptr<SongDecoder> decoder(new SongDecoder());
  decoder->path_ = path;
  decoder->outputRate_ = outputRate;
  auto budget = std::make_unique<Budget>();
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return Fail("Cannot open song " + path + ": " + error.message());
  budget->file = std::fopen(path.c_str(), "rb");
  if (!budget->file) return Fail("Cannot open song " + path);
  budget->size = static_cast<sf_count_t>(size);
  budget->bytesLeft = static_cast<std::int64_t>(size) * kBytesPerFileByte + kSpareBytes;
  budget->callsLeft = kOpenCalls;

  // libsndfile copies the callback table, so a local is enough, but it keeps the budget pointer.
  // Moving the unique_ptr into the decoder below leaves that address unchanged.
  SF_VIRTUAL_IO io{BudgetLength, BudgetSeek, BudgetRead, BudgetWrite, BudgetTell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, budget.get());
  // Without a handle, sf_strerror(nullptr) gives the error of the failed open.
  if (!file) {
    return Fail(
        "Cannot decode song " + path +
        (budget->isExhausted ? ": the file does not end where it should" : std::string(": ") + sf_strerror(nullptr)));
  }
  // From here the decoder owns both handle and budget, so the early returns below release them
  // through its destructor.
  decoder->file_ = file;
  decoder->budget_ = std::move(budget);
  // The format also carries the codec in its low bits; the mask leaves the container alone for the
  // comparison.
  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (major != (container == Container::Ogg ? SF_FORMAT_OGG : SF_FORMAT_MPEG))
    return Fail("Cannot decode song " + path + ": its contents do not match its first bytes");
  if (info.channels < 1 || info.channels > 2)
    return Fail("Cannot play song " + path + ": " + std::to_string(info.channels) + " channels (1 or 2 allowed)");
  if (info.samplerate < kMinRate || info.samplerate > kMaxRate)
    return Fail("Cannot play song " + path + ": sample rate " + std::to_string(info.samplerate) + " Hz");
  decoder->channels_ = info.channels;
  decoder->rate_ = info.samplerate;
  // Counted in output frames, because Read applies the cap after rate conversion.
  decoder->maxFramesOut_ = static_cast<std::int64_t>(kMaxSeconds * outputRate);
  // From here on the budget covers the song's own reads: about the file once,
  // in calls of at least a few hundred bytes.
  decoder->budget_->callsLeft = static_cast<std::int64_t>(size) / 256 + kOpenCalls;
  decoder->fileBlock_.resize(static_cast<std::size_t>(kBlockFrames) * info.channels);
  decoder->stereoIn_.resize(static_cast<std::size_t>(kBlockFrames) * 2);
  if (info.samplerate != outputRate) {
    soxr_error_t soxrError = nullptr;
    const soxr_io_spec_t spec = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // Two channels whatever the file has: Fill has already widened mono to stereo.
    decoder->resampler_ = soxr_create(info.samplerate, outputRate, 2, &soxrError, &spec, &quality, nullptr);
    if (!decoder->resampler_ || soxrError)
      return Fail("Cannot play song " + path + ": no rate converter (" + (soxrError ? soxrError : "?") + ")");
  }
  return std::unique_ptr<MusicDecoder>(std::move(decoder));
}

// The next block of the file in stereo, into stereoIn_; 0 at its end.
Result<std::int64_t> SongDecoder::Fill() {
  if (isFileDone_) return 0;
  const sf_count_t got = sf_readf_float(file_, fileBlock_.data(), kBlockFrames);
  // Checked before the count, since a read cut short by the budget could return 0 and pass for the
  // normal end of the song.
  if (budget_->isExhausted) return Fail("Cannot decode song " + path_ + ": it reads past its end");
  if (got <= 0) {
    isFileDone_ = true;
    return 0;
  }
  for (sf_count_t i = 0; i < got; ++i) {
    const float left = fileBlock_[static_cast<std::size_t>(i * channels_)];
    // Stereo frame 3 sits at samples 6 and 7; a mono frame goes to both sides.
    const float right = channels_ == 2 ? fileBlock_[static_cast<std::size_t>(i * 2 + 1)] : left;
    stereoIn_[static_cast<std::size_t>(2 * i)] = left;
    stereoIn_[static_cast<std::size_t>(2 * i + 1)] = right;
  }
  return got;
}

// Gives fewer frames than asked only when the song ends or the cap is near: with 300 frames left
// under the cap, a request for 1,000 yields 300, and the next yields 0.
Result<std::int64_t> SongDecoder::Read(float* out, std::int64_t frames) {
  frames = std::min(frames, maxFramesOut_ - framesOut_);
  std::int64_t done = 0;
  while (done < frames && !isFlushed_) {
    // Refills only once the block is used up, because Fill overwrites stereoIn_ from its start.
    if (pending_ == 0 && !isFileDone_) {
      auto got = Fill();
      if (!got) return std::unexpected(got.error());
      pending_ = *got;
      pendingAt_ = 0;
    }
    const float* in = pending_ > 0 ? stereoIn_.data() + 2 * pendingAt_ : nullptr;
    if (!resampler_) {
      if (!in) {
        isFlushed_ = true;
        break;
      }
      const std::int64_t n = std::min(pending_, frames - done);
      std::copy(in, in + 2 * n, out + 2 * done);
      pendingAt_ += n;
      pending_ -= n;
      done += n;
      continue;
    }
    // A null input tells the converter the song is over: it drains what it
    // still holds.
    size_t used = 0;
    size_t made = 0;
    soxr_error_t error = soxr_process(resampler_, in, static_cast<size_t>(pending_), &used, out + 2 * done,
                                      static_cast<size_t>(frames - done), &made);
    if (error) return Fail("Cannot play song " + path_ + ": " + error);
    // The converter may stop early when out is full. If it takes 1,500 of 4,096 pending frames,
    // the other 2,596 wait at offset 1,500 for the next round or the next Read.
    pendingAt_ += static_cast<std::int64_t>(used);
    pending_ -= static_cast<std::int64_t>(used);
    done += static_cast<std::int64_t>(made);
    // No output while draining means the converter is empty. With input present it only means the
    // converter is still filling up, so the loop goes on.
    if (!in && made == 0) isFlushed_ = true;
  }
  framesOut_ += done;
  return done;
}

}  // namespace dp
