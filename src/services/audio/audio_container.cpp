/*
 * Recognises an audio file by its first twelve bytes and presents it to the decoder as one checked
 * range of bytes. Ogg, FLAC and AIFF files are passed on at full size. WAV and RF64 files are
 * walked chunk by chunk and become a small rebuilt header in memory plus the sample bytes still in
 * the source, and MP3 files lose their leading tags and padding. ReadAt joins header and body, so
 * a reader sees no seam. The container reads through a pointer to its source, which must outlive
 * it.
 */
#include "services/audio/audio_container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace dp {
namespace {

constexpr std::int64_t kMaxFmtBytes = 1024;  // WAVE_FORMAT_EXTENSIBLE needs 40
// Bounds the walk in ReadRiff: an empty chunk takes only 8 bytes, so a large file could hold
// millions of them, each costing a read.
constexpr int kMaxChunks = 4096;
constexpr int kMaxId3Tags = 16;
// Padding is skipped one byte and one read at a time, so this also limits the number of reads.
constexpr std::int64_t kMaxPaddingBeforeFrame = 64 * 1024;
// In an RF64 file a data chunk of this size has its real length in the "ds64" chunk.
constexpr std::uint32_t kRf64Placeholder = 0xFFFFFFFF;

// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit. The bytes 10 27 00 00 give 10000.
std::uint32_t Le32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint64_t Le64(const unsigned char* bytes) {
  return static_cast<std::uint64_t>(Le32(bytes)) | static_cast<std::uint64_t>(Le32(bytes + 4)) << 32;
}

void PutLe32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A short read counts as a failure, so callers never look at a partly filled buffer after success.
bool ReadExactly(const ByteSource& source, std::int64_t offset, void* dest, std::int64_t count) {
  return source.ReadAt(offset, dest, count) == count;
}

// The view points into the caller's buffer and is valid only as long as that is.
std::string_view Tag(const unsigned char* bytes) { return {reinterpret_cast<const char*>(bytes), 4}; }

// Needs two readable bytes. FF FB passes; FF F1, the start of an AAC stream in ADTS form, has zero
// layer bits and does not.
bool IsMpegFrameStart(const unsigned char* bytes) {
  // 11 sync bits, then a layer that is not "reserved".
  return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0;
}

// Chunk names come from the file and end up in messages, so bytes outside printable ASCII become
// question marks.
std::string Printable(std::string_view tag) {
  std::string out;
  for (char c : tag) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return out;
}

}  // namespace

// Clamping with size - offset avoids forming offset + count, which could overflow. Reading at or
// past the end gives 0; only a negative argument gives -1.
std::int64_t MemorySource::ReadAt(std::int64_t offset, void* dest, std::int64_t count) const {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (offset < 0 || count < 0) return -1;
  if (offset >= size) return 0;
  const std::int64_t got = std::min(count, size - offset);
  std::memcpy(dest, bytes_.data() + offset, static_cast<std::size_t>(got));
  return got;
}

Result<AudioContainer> AudioContainer::Read(const ByteSource& source) {
  std::array<unsigned char, 12> head{};
  const std::int64_t got = source.ReadAt(0, head.data(), head.size());
  if (got < 0) return Fail("cannot read the file");
  if (got == 0) return Fail("the file is empty");
  // A file may be shorter than the twelve bytes asked for, so each comparison also requires that
  // the bytes were really read.
  const auto starts = [&](std::size_t at, std::string_view text) {
    return static_cast<std::size_t>(got) >= at + text.size() &&
           std::string_view(reinterpret_cast<const char*>(head.data()) + at, text.size()) == text;
  };
  if ((starts(0, "RIFF") || starts(0, "RF64")) && starts(8, "WAVE")) return ReadRiff(source);
  const auto whole = [&](Kind kind) {
    AudioContainer container(source, kind);
    container.bodySize_ = source.Size();
    return container;
  };
  if (starts(0, "OggS")) return whole(Kind::Ogg);
  if (starts(0, "fLaC")) return whole(Kind::Flac);
  if (starts(0, "FORM") && (starts(8, "AIFF") || starts(8, "AIFC"))) return whole(Kind::Aiff);
  // An ID3 tag alone does not prove an MP3: ReadMpeg still demands an MPEG frame behind it, so a
  // FLAC file behind such a tag is refused.
  if (starts(0, "ID3") || (got >= 2 && IsMpegFrameStart(head.data()))) return ReadMpeg(source);
  return Fail(std::string(kUnknownFormat));
}

// Goes from chunk to chunk until "data", which must come after "fmt " and, where its size is the
// placeholder, after "ds64". Other chunks are skipped and do not reach the decoder.
Result<AudioContainer> AudioContainer::ReadRiff(const ByteSource& source) {
  const std::int64_t size = source.Size();
  unsigned char riff[4];
  if (!ReadExactly(source, 0, riff, 4)) return Fail("cannot read the file");
  const bool isRf64 = Tag(riff) == "RF64";
  std::optional<std::string> fmt;
  std::optional<std::uint64_t> rf64DataSize;
  // Skips the RIFF tag, its size and "WAVE". That size is not used; the source's own size bounds
  // the walk.
  std::int64_t offset = 12;
  for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
    unsigned char header[8];
    if (offset + 8 > size || !ReadExactly(source, offset, header, 8)) {
      return Fail("WAV file has no sample data (\"data\" chunk)");
    }
    const std::string_view id = Tag(header);
    const std::uint32_t chunkSize = Le32(header + 4);
    const std::int64_t body = offset + 8;
    const std::int64_t left = size - body;
    const auto at = [&] { return " at byte " + std::to_string(offset); };

    if (id == "data") {
      if (!fmt) return Fail("WAV file has sample data before its format (\"fmt \" chunk)" + at());
      std::uint64_t dataSize = chunkSize;
      if (isRf64 && chunkSize == kRf64Placeholder) {
        if (!rf64DataSize) return Fail("RF64 file has no \"ds64\" chunk before its sample data" + at());
        dataSize = *rf64DataSize;
      }
      // Writers that were cut off, or stream, leave a size past the end: the
      // file holds what it holds.
      dataSize = std::min<std::uint64_t>(dataSize, static_cast<std::uint64_t>(left));
      // The rebuilt file is a plain RIFF one, whose sizes are 32 bits.
      if (dataSize > 0xFFFFFF00u) return Fail("WAV sample data too large" + at());

      // Built from checked values only, so the library never sees the original sizes or the
      // skipped chunks.
      AudioContainer container(source, Kind::Wav);
      const std::size_t fmtSize = fmt->size();
      const std::size_t pad = fmtSize & 1;
      std::string& out = container.header_;
      out = "RIFF";
      // The RIFF size leaves out its own 8-byte header. A 16-byte format and 1000 bytes of samples
      // give 4 + 8 + 16 + 0 + 8 + 1000 = 1036, for a file of 1044 bytes.
      PutLe32(out, static_cast<std::uint32_t>(4 + 8 + fmtSize + pad + 8 + dataSize));
      out += "WAVEfmt ";
      PutLe32(out, static_cast<std::uint32_t>(fmtSize));
      out += *fmt;
      if (pad) out += '\0';
      out += "data";
      PutLe32(out, static_cast<std::uint32_t>(dataSize));
      // The samples stay in the source; only their place is noted.
      container.bodyOffset_ = body;
      container.bodySize_ = static_cast<std::int64_t>(dataSize);
      return container;
    }

    // Only "data" may claim more than is left, and it is handled above. This also keeps the reads
    // below inside the file.
    if (static_cast<std::int64_t>(chunkSize) > left) {
      return Fail("WAV chunk \"" + Printable(id) + "\" of " + std::to_string(chunkSize) + " bytes runs past the end" +
                  at());
    }
    if (id == "fmt ") {
      // Tested before the string is allocated, so the file's claim cannot decide how much memory
      // is taken.
      if (chunkSize < 16 || chunkSize > kMaxFmtBytes) {
        return Fail("WAV format chunk of " + std::to_string(chunkSize) + " bytes" + at());
      }
      std::string bytes(chunkSize, '\0');
      if (!ReadExactly(source, body, bytes.data(), chunkSize)) return Fail("Cannot read WAV format chunk" + at());
      fmt = std::move(bytes);
    } else if (id == "ds64" && isRf64) {
      unsigned char sizes[24];
      if (chunkSize < 24 || !ReadExactly(source, body, sizes, 24)) return Fail("RF64 \"ds64\" chunk too short" + at());
      // The data size is the second 64-bit field, after the RIFF size.
      rf64DataSize = Le64(sizes + 8);
    }
    // Chunks start on even offsets, so an odd size is followed by one pad byte: a body at 20 with
    // 5 bytes puts the next header at 26.
    offset = body + chunkSize + (chunkSize & 1);
  }
  return Fail("WAV file has more than " + std::to_string(kMaxChunks) + " chunks before its samples");
}

Result<AudioContainer> AudioContainer::ReadMpeg(const ByteSource& source) {
  const std::int64_t size = source.Size();
  std::int64_t offset = 0;
  // ID3v2 tags, one after another: "ID3", version, flags, a 28-bit size.
  for (int tag = 0; tag < kMaxId3Tags; ++tag) {
    unsigned char header[10];
    if (!ReadExactly(source, offset, header, 10) || Tag(header).substr(0, 3) != "ID3") break;
    // Each size byte carries seven bits and its top bit must be clear, or the sum below would be
    // wrong.
    if ((header[6] | header[7] | header[8] | header[9]) & 0x80) {
      return Fail("MP3 file has a broken ID3 tag at byte " + std::to_string(offset));
    }
    // The bytes 00 00 02 01 mean 2 * 128 + 1 = 257; with the 10-byte header the tag takes 267. A
    // size that leads past the end is caught by the frame check below.
    std::int64_t tagSize = (header[6] << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
    tagSize += 10;
    if (header[5] & 0x10) tagSize += 10;  // footer
    offset += tagSize;
  }
  // Some taggers leave zero padding after the tag.
  unsigned char frame[2];
  std::int64_t padding = 0;
  while (ReadExactly(source, offset, frame, 2) && frame[0] == 0 && padding < kMaxPaddingBeforeFrame) {
    ++offset;
    ++padding;
  }
  // Reads again because the loop may have stopped on a failed read, leaving old bytes in frame.
  // Padding longer than the limit fails here too, on its next zero byte.
  if (offset + 2 > size || !ReadExactly(source, offset, frame, 2) || !IsMpegFrameStart(frame)) {
    return Fail("MP3 file has no MPEG audio after its tags");
  }
  AudioContainer container(source, Kind::Mp3);
  container.bodyOffset_ = offset;
  // Runs to the end of the file, so anything after the last frame stays in the body.
  container.bodySize_ = size - offset;
  return container;
}

// Offsets count from the start of the rebuilt file. With a 44-byte header, 10 bytes at offset 40
// take 4 from the header and 6 from the start of the body.
std::int64_t AudioContainer::ReadAt(std::int64_t offset, void* dest, std::int64_t count) const {
  if (offset < 0 || count < 0) return -1;
  auto* out = static_cast<unsigned char*>(dest);
  std::int64_t done = 0;
  const auto headerSize = static_cast<std::int64_t>(header_.size());
  if (offset < headerSize) {
    const std::int64_t take = std::min(count, headerSize - offset);
    std::memcpy(out, header_.data() + offset, static_cast<std::size_t>(take));
    done = take;
    offset += take;
  }
  if (done == count) return done;
  const std::int64_t bodyAt = offset - headerSize;
  if (bodyAt >= bodySize_) return done;
  // Stops at the end of the body, so chunks that follow the samples in the source stay hidden.
  const std::int64_t want = std::min(count - done, bodySize_ - bodyAt);
  const std::int64_t got = source_->ReadAt(bodyOffset_ + bodyAt, out + done, want);
  // Header bytes already copied are still delivered; the error shows only when nothing was.
  if (got < 0) return done > 0 ? done : -1;
  return done + got;
}

}  // namespace dp
