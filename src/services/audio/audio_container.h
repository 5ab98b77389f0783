#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "services/result.h"

namespace dp {

// Bytes the container is read from: a file or a block of memory. ReadAt
// returns how many bytes it copied (0 at or past the end, -1 on an error).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::int64_t Size() const = 0;
  virtual std::int64_t ReadAt(std::int64_t offset, void* dest, std::int64_t count) const = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t ReadAt(std::int64_t offset, void* dest, std::int64_t count) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// The part of an audio file the decoding library is shown, checked by our own
// reader first: the library's parsers of optional WAV chunks (LIST, cue,
// adtl...) and of an ID3 prefix can loop without end on a few crafted bytes,
// so they never see them.
//
// WAV and RF64: the chunks are walked here, every chunk before the samples
// must lie inside the file, and the view is a plain RIFF file rebuilt from the
// "fmt " chunk and the sample bytes alone (the samples' size clamped to what
// the file holds). MP3: the view starts after the ID3v2 tags, at an MPEG frame.
// OGG, FLAC and AIFF: the whole file (their decoders are held by the read
// budget of the decode alone).
//
// Stateless apart from its fields: any thread but the audio thread; the
// source must outlive the container.
class AudioContainer {
 public:
  enum class Kind { Wav, Mp3, Ogg, Flac, Aiff };
  // The refusal of a file of none of the kinds.
  static constexpr std::string_view kUnknownFormat = "Not a WAV, MP3 or OGG file";

  // Tells the container from the first bytes (never from a name) and checks
  // its structure. A refusal says why, without naming the file.
  static Result<AudioContainer> Read(const ByteSource& source);

  Kind kind() const { return kind_; }
  // The view: header_ followed by the source's bytes [bodyOffset_, bodyOffset_ + bodySize_).
  std::int64_t Size() const { return static_cast<std::int64_t>(header_.size()) + bodySize_; }
  std::int64_t ReadAt(std::int64_t offset, void* dest, std::int64_t count) const;

 private:
  AudioContainer(const ByteSource& source, Kind kind) : source_(&source), kind_(kind) {}

  static Result<AudioContainer> ReadRiff(const ByteSource& source);
  static Result<AudioContainer> ReadMpeg(const ByteSource& source);

  const ByteSource* source_;
  Kind kind_;
  std::string header_;
  std::int64_t bodyOffset_ = 0;
  std::int64_t bodySize_ = 0;
};

}  // namespace dp
