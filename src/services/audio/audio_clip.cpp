/*
 * Turns a sound file, or its bytes in memory, into an immutable clip of interleaved floats with
 * libsndfile. Both routes meet in DecodeFrom: ReadContainer checks structure and type,
 * BudgetedView shows the checked container to the library as a virtual file, and the samples
 * arrive in chunks. Source, container and view live on the stack of that one call and lean on each
 * other in that order, so each must outlive the next. Load runs a whole Decode on a worker, while
 * FromSamples skips the library and applies the same limits on channels, rate and length.
 */
#include "services/audio/audio_clip.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>
#include <utility>

#include "services/audio/audio_container.h"
#include "services/engine/main_thread_queue.h"
#include "services/engine/worker_pool.h"

namespace dp {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Used in messages only. The two wildcard types stand for no single format, so they fall out of
// the switch to the neutral word.
const char* TypeName(AudioClip::Type type) {
  switch (type) {
    case AudioClip::Type::Wav:
      return "WAV";
    case AudioClip::Type::Mp3:
      return "MP3";
    case AudioClip::Type::Ogg:
      return "OGG";
    case AudioClip::Type::Flac:
      return "FLAC";
    case AudioClip::Type::Aiff:
      return "AIFF";
    case AudioClip::Type::Any:
    case AudioClip::Type::AnySample:
      break;
  }
  return "audio";
}

// Yields a concrete type, never Any or AnySample, which MatchesType relies on. Ogg leaves the
// switch so that the function returns on every path.
AudioClip::Type TypeOf(AudioContainer::Kind kind) {
  switch (kind) {
    case AudioContainer::Kind::Wav:
      return AudioClip::Type::Wav;
    case AudioContainer::Kind::Mp3:
      return AudioClip::Type::Mp3;
    case AudioContainer::Kind::Flac:
      return AudioClip::Type::Flac;
    case AudioContainer::Kind::Aiff:
      return AudioClip::Type::Aiff;
    case AudioContainer::Kind::Ogg:
      break;
  }
  return AudioClip::Type::Ogg;
}

// WAVE_FORMAT_EXTENSIBLE (what most editors write for 24-bit, float and
// multichannel sound) and RF64 are WAV files to a user.
bool MatchesType(int major, AudioClip::Type type) {
  // The library's major format must be one the container type allows. The wildcards match nothing,
  // which costs nothing here because DecodeFrom passes a type that came from TypeOf.
  switch (type) {
    case AudioClip::Type::Wav:
      return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    case AudioClip::Type::Mp3:
      return major == SF_FORMAT_MPEG;
    case AudioClip::Type::Ogg:
      return major == SF_FORMAT_OGG;
    case AudioClip::Type::Flac:
      return major == SF_FORMAT_FLAC;
    case AudioClip::Type::Aiff:
      return major == SF_FORMAT_AIFF;
    case AudioClip::Type::Any:
    case AudioClip::Type::AnySample:
      break;
  }
  return false;
}

// A local file read with pread, so one open file serves the whole decode.
class FileSource : public ByteSource {
 public:
  // The check runs on the open descriptor, not on the path, so the file examined is the file read.
  // Anything but a regular file is closed and counts as not opened. The size is taken once here;
  // later growth of the file is not seen.
  explicit FileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat facts {};
    if (fd_ >= 0 && (::fstat(fd_, &facts) != 0 || !S_ISREG(facts.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) size_ = facts.st_size;
  }
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  std::int64_t Size() const override { return size_; }
  // Loops because pread may return less than asked. A short count means the end of the file or an
  // error after some bytes, and -1 an error before any: 60 bytes asked at offset 80 of a 100-byte
  // file give 20.
  std::int64_t ReadAt(std::int64_t offset, void* dest, std::int64_t count) const override {
    auto* out = static_cast<char*>(dest);
    std::int64_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(fd_, out + done, static_cast<std::size_t>(count - done), offset + done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return done > 0 ? done : -1;
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  int fd_;
  std::int64_t size_ = 0;
};

// The container's view as the library's virtual file, with a budget: a
// decoder that reads or seeks far more than the file could ever need is cut
// off (reads give nothing, seeks fail) and the decode is refused.
class BudgetedView {
 public:
  // Both budgets grow with the file and have a fixed part, so small files still leave a decoder
  // room to probe. A file of 1,600,000 bytes gets 42,377,216 bytes and 200,000 calls. The budgets
  // are computed from size_, which therefore has to stay declared before them.
  explicit BudgetedView(const AudioContainer& container)
      : container_(container),
        size_(container.Size()),
        byteBudget_(16 * size_ + (16 << 20)),
        callBudget_(size_ / 16 + 100000) {}

  // The library only sees an end of file or a failed seek when the budget runs out, so DecodeFrom
  // has to ask here to learn the real cause.
  bool IsExhausted() const { return isExhausted_; }

  // The lambdas capture nothing, so they convert to the plain function pointers the library wants;
  // self is the view passed to sf_open_virtual. Writing reports 0 bytes because the file is opened
  // for reading only.
  static SF_VIRTUAL_IO Io() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* self) -> sf_count_t { return static_cast<BudgetedView*>(self)->size_; };
    io.seek = [](sf_count_t offset, int whence, void* self) {
      return static_cast<BudgetedView*>(self)->Seek(offset, whence);
    };
    io.read = [](void* dest, sf_count_t count, void* self) {
      return static_cast<BudgetedView*>(self)->Read(dest, count);
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* self) -> sf_count_t { return static_cast<BudgetedView*>(self)->position_; };
    return io;
  }

 private:
  // Counts a call even when it moves no bytes, so a decoder that only seeks also comes to an end.
  // Reaching a limit exactly is allowed; the call that passes it is refused, and so is every later
  // one.
  bool Spend(std::int64_t bytes) {
    if (isExhausted_) return false;
    bytesUsed_ += bytes;
    if (++calls_ > callBudget_ || bytesUsed_ > byteBudget_) isExhausted_ = true;
    return !isExhausted_;
  }
  // The base is never negative, so only a positive offset can overflow, and it is tested before
  // the addition. Seeking past the end is allowed and the next Read gives 0; before the start it
  // fails and the position stays. In a 1000-byte view, SEEK_END with -100 lands on 900.
  sf_count_t Seek(sf_count_t offset, int whence) {
    if (!Spend(0)) return -1;
    std::int64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? size_ : 0;
    if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) return -1;
    const std::int64_t next = base + offset;
    if (next < 0) return -1;
    position_ = next;
    return position_;
  }
  sf_count_t Read(void* dest, sf_count_t count) {
    if (count <= 0 || position_ >= size_) {
      // A read at the end still costs a call, or a decoder that keeps retrying there would never
      // use up its budget.
      Spend(0);
      return 0;
    }
    const std::int64_t want = std::min<std::int64_t>(count, size_ - position_);
    // Charged before the read and for the full amount wanted, even if the source then delivers
    // less.
    if (!Spend(want)) return 0;
    const std::int64_t got = container_.ReadAt(position_, dest, want);
    if (got <= 0) return 0;
    position_ += got;
    return got;
  }

  const AudioContainer& container_;
  std::int64_t size_;
  std::int64_t byteBudget_;
  std::int64_t callBudget_;
  std::int64_t bytesUsed_ = 0;
  std::int64_t calls_ = 0;
  std::int64_t position_ = 0;
  bool isExhausted_ = false;
};

// Both bounds are inclusive. Callers divide by the rate and the channel count afterwards, so this
// has to come first: it rules out zero and negative values.
Status CheckShape(int channels, int rate, const std::string& where) {
  if (channels < 1 || channels > AudioClip::kMaxChannels)
    return Fail("Unsupported channel count " + std::to_string(channels) + " (1 or 2 allowed): " + where);
  if (rate < AudioClip::kMinRate || rate > AudioClip::kMaxRate)
    return Fail("Unsupported sample rate " + std::to_string(rate) + " Hz: " + where);
  return {};
}

// The checked container, of the type expected.
Result<AudioContainer> ReadContainer(const ByteSource& source, const std::string& path, AudioClip::Type expected) {
  // The container keeps a pointer to source, so the source must outlive the result.
  auto container = AudioContainer::Read(source);
  const bool isSample = expected == AudioClip::Type::AnySample;
  if (!container) {
    // Only the unknown-format message is replaced, recognised by comparing with the shared
    // constant; it is reworded for AnySample, which takes more formats. Other errors keep their
    // own text.
    const std::string why = isSample && container.error().message == AudioContainer::kUnknownFormat
                                ? std::string("Not a WAV, FLAC, AIFF, OGG or MP3 file")
                                : container.error().message;
    return Fail("Cannot decode " + path + ": " + why);
  }
  const AudioClip::Type type = TypeOf(container->kind());
  const bool isLossless = type == AudioClip::Type::Flac || type == AudioClip::Type::Aiff;
  // FLAC and AIFF were recognised, but a caller asking for Any gets the same answer as for an
  // unknown format.
  if (expected == AudioClip::Type::Any && isLossless)
    return Fail("Cannot decode " + path + ": " + std::string(AudioContainer::kUnknownFormat));
  // Applies when one format was asked for: Ogg expected and a RIFF file found gives "Not a OGG
  // file (it is WAV)".
  if (expected != AudioClip::Type::Any && !isSample && type != expected)
    return Fail(std::string("Not a ") + TypeName(expected) + " file (it is " + TypeName(type) + "): " + path);
  return container;
}

std::string LocalPath(const std::string& urlOrPath) {
  constexpr std::string_view kFile = "file://";
  if (urlOrPath.starts_with(kFile)) return urlOrPath.substr(kFile.size());
  return urlOrPath;
}

}  // namespace

Result<std::shared_ptr<const AudioClip>> AudioClip::Decode(const std::string& path, Type expected) {
  FileSource source(path);
  if (!source.IsOpen()) return Fail("Cannot open audio file " + path);
  return DecodeFrom(source, path, expected);
}

Status AudioClip::CheckContainer(const std::string& path, Type expected) {
  FileSource source(path);
  if (!source.IsOpen()) return Fail("Cannot open audio file " + path);
  if (auto container = ReadContainer(source, path, expected); !container) return std::unexpected(container.error());
  return {};
}

// The clip owns its decoded samples, so bytes need to stay valid only until this returns.
Result<std::shared_ptr<const AudioClip>> AudioClip::DecodeBytes(std::span<const std::uint8_t> bytes,
                                                                const std::string& name, Type expected) {
  MemorySource source(bytes);
  return DecodeFrom(source, name, expected);
}

Result<std::shared_ptr<const AudioClip>> AudioClip::DecodeFrom(const ByteSource& source, const std::string& path,
                                                               Type expected) {
  auto container = ReadContainer(source, path, expected);
  if (!container) return std::unexpected(container.error());
  const Type type = TypeOf(container->kind());

  // Declared before the library handle, so that sf_close runs first on every return, while the
  // view its callbacks point to still exists.
  BudgetedView view(*container);
  SF_VIRTUAL_IO io = BudgetedView::Io();
  SF_INFO info{};
  SndfilePtr file(sf_open_virtual(&io, SFM_READ, &info, &view));
  if (!file) {
    // sf_strerror(nullptr) is one buffer for the whole process; the error
    // number's own text is safe on any thread.
    return Fail("Cannot decode " + path + ": " + sf_error_number(sf_error(nullptr)));
  }
  // The library does its own detection; both readings of the file must agree before its numbers
  // are used.
  if (!MatchesType(info.format & SF_FORMAT_TYPEMASK, type))
    return Fail(std::string("Cannot decode ") + path + ": contents do not match a " + TypeName(type) + " file");
  if (auto shape = CheckShape(info.channels, info.samplerate, path); !shape) return std::unexpected(shape.error());
  // The header's length is a claim: it bounds the read but sizes nothing.
  const double seconds = static_cast<double>(info.frames) / info.samplerate;
  // Comes before the reserve, where a negative count cast to an unsigned size would turn into a
  // huge one.
  if (info.frames <= 0) return Fail("Audio file has no samples: " + path);
  if (seconds > kMaxSeconds)
    return Fail("Audio file is too long (" + std::to_string(static_cast<long long>(seconds)) + " s, at most " +
                std::to_string(static_cast<int>(kMaxSeconds)) + " s): " + path);

  // The buffer grows as frames arrive; the first guess is what the file's
  // bytes could plausibly hold, so a header that claims minutes of a file of
  // a few kilobytes costs a few kilobytes.
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<float> samples;
  // A 4000-byte container claiming ten million stereo frames reserves 2 * 4000 + 4096 = 12096
  // frames, or 24192 floats. This is a starting size, not a limit: strongly compressed sound grows
  // past it in the loop.
  samples.reserve(static_cast<std::size_t>(std::min<sf_count_t>(info.frames, 2 * container->Size() + 4096)) * channels);
  sf_count_t done = 0;
  constexpr sf_count_t kChunk = 16384;
  while (done < info.frames) {
    const sf_count_t want = std::min(kChunk, info.frames - done);
    // The library writes straight into the vector, so the room must exist before each read.
    // Resizing can move the buffer, which is why data() is fetched anew every round.
    samples.resize(static_cast<std::size_t>(done + want) * channels);
    const sf_count_t got = sf_readf_float(file.get(), samples.data() + done * info.channels, want);
    // An end, an error and a spent budget all look alike here; the checks after the loop tell them
    // apart.
    if (got <= 0) break;
    done += std::min(got, want);
  }
  // Drops the part of the last chunk that was made ready but not filled.
  samples.resize(static_cast<std::size_t>(done) * channels);
  // Asked before the truncation test, since a spent budget also ends the frames early and would be
  // reported as a truncated file.
  if (view.IsExhausted()) return Fail("Cannot decode " + path + ": the decoder read far more than the file holds");
  if (done < info.frames)
    return Fail("Audio file is truncated (" + std::to_string(done) + " of " + std::to_string(info.frames) +
                " frames): " + path);
  // Gives memory back only when more than a quarter is spare: for 1,000,000 samples a capacity of
  // 1,200,000 stays and 1,300,000 is shrunk, so small gains do not cost a copy.
  if (samples.capacity() > samples.size() + samples.size() / 4) samples.shrink_to_fit();
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<const AudioClip>(new AudioClip(std::move(samples), info.channels, info.samplerate));
}

void AudioClip::Load(const std::string& urlOrPath, Callback done, Type expected) {
  std::string path = LocalPath(urlOrPath);
  if (path.find("://") != std::string::npos) {
    MainThreadQueue::Instance().StartWork().Complete(
        [done = std::move(done), urlOrPath] { done(Fail("Only local files can be loaded as audio: " + urlOrPath)); });
    return;
  }
  // Each decode is independent: a kit's few dozen files spread over the pool.
  WorkerPool::Instance().Run<Result<std::shared_ptr<const AudioClip>>>(
      [path = std::move(path), expected] { return Decode(path, expected); }, std::move(done));
}

// The address is taken by value and owned by the lambda, so the request does not depend on the
// caller's string when it starts the load.
AwaitRequest<Result<std::shared_ptr<const AudioClip>>> AudioClip::Loaded(std::string urlOrPath, Type expected) {
  return AwaitRequest<Result<std::shared_ptr<const AudioClip>>>(
      [urlOrPath = std::move(urlOrPath), expected](auto done) { Load(urlOrPath, std::move(done), expected); });
}

Result<std::shared_ptr<const AudioClip>> AudioClip::FromSamples(std::vector<float> interleaved, int channels,
                                                                int sampleRate) {
  // Must precede the modulo and the divisions below, which need a channel count and a rate above
  // zero.
  if (auto shape = CheckShape(channels, sampleRate, "generated clip"); !shape) return std::unexpected(shape.error());
  // Seven samples in stereo are refused, eight make four frames. An empty vector would pass the
  // modulo, so it is tested separately.
  if (interleaved.empty() || interleaved.size() % channels != 0)
    return Fail("Generated clip has " + std::to_string(interleaved.size()) + " samples, not whole frames of " +
                std::to_string(channels) + " channels");
  if (static_cast<double>(interleaved.size() / channels) / sampleRate > kMaxSeconds)
    return Fail("Generated clip is longer than " + std::to_string(static_cast<int>(kMaxSeconds)) + " s");
  return std::shared_ptr<const AudioClip>(new AudioClip(std::move(interleaved), channels, sampleRate));
}

}  // namespace dp
