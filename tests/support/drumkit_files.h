#pragma once

// Writes what drumkits of other programs are made of: samples in the formats
// they come in, and tar archives (plain members, hostile ones too).
#include <archive.h>
#include <archive_entry.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace dp::test {

// A decaying sine of frames frames at rate, channels channels (the right
// channel at half the left's level, so a test can tell them apart), in the
// libsndfile format format (SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ...).
inline bool WriteSample(const std::string& path, int format, int channels, int rate, std::int64_t frames,
                        double hertz = 220.0, double level = 0.8) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const float value = static_cast<float>(level * std::sin(2.0 * M_PI * hertz * t) * std::exp(-3.0 * t));
    for (int c = 0; c < channels; ++c) samples[static_cast<std::size_t>(i * channels + c)] = c == 0 ? value : value / 2;
  }
  // OGG Vorbis wants its samples in small writes.
  for (std::int64_t done = 0; done < frames;) {
    const std::int64_t chunk = std::min<std::int64_t>(frames - done, 32768);
    sf_writef_float(file, samples.data() + done * channels, chunk);
    done += chunk;
  }
  sf_close(file);
  return true;
}

// One member of a tar archive written by WriteTar.
struct TarMember {
  enum class Kind { File, Folder, Symlink, Hardlink, Fifo };
  std::string name;
  std::string data;  // a file's bytes; a link's target
  Kind kind = Kind::File;
};

// A gzip-compressed tar archive of members, in order, names as given.
inline bool WriteTar(const std::string& path, const std::vector<TarMember>& members, bool gzip = true) {
  archive* out = archive_write_new();
  if (gzip) archive_write_add_filter_gzip(out);
  archive_write_set_format_pax_restricted(out);
  if (archive_write_open_filename(out, path.c_str()) != ARCHIVE_OK) {
    archive_write_free(out);
    return false;
  }
  bool ok = true;
  for (const TarMember& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_perm(entry, 0644);
    switch (member.kind) {
      case TarMember::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size()));
        break;
      case TarMember::Kind::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
      case TarMember::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, member.data.c_str());
        break;
      case TarMember::Kind::Hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, member.data.c_str());
        break;
      case TarMember::Kind::Fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
    }
    ok = ok && archive_write_header(out, entry) == ARCHIVE_OK;
    if (member.kind == TarMember::Kind::File && !member.data.empty())
      ok = ok && archive_write_data(out, member.data.data(), member.data.size()) ==
                     static_cast<la_ssize_t>(member.data.size());
    archive_entry_free(entry);
  }
  ok = archive_write_close(out) == ARCHIVE_OK && ok;
  archive_write_free(out);
  return ok;
}

}  // namespace dp::test
