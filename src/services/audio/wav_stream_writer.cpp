/*
 * Streams interleaved float samples into a WAV file through libsndfile, as 16-bit PCM or float.
 * Open creates the file, Write appends to it and Close finishes it and reports errors that surface
 * only then. The descriptor is kept apart from the libsndfile handle, because the sync to disk has
 * to come after that handle's last write.
 */
#include "services/audio/wav_stream_writer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dp {

void WavStreamWriter::SndfileCloser::operator()(SNDFILE* file) const { sf_close(file); }

WavStreamWriter::~WavStreamWriter() { (void)Close(); }

Status WavStreamWriter::Open(const std::string& path, int channels, int sampleRate, Sample sample) {
  // A file still open is finished first; if that fails, the new one is not created.
  if (auto closed = Close(); !closed) return closed;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail("Cannot create " + path + ": " + std::strerror(errno));
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sampleRate;
  info.format = SF_FORMAT_WAV | (sample == Sample::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  if (!sf_format_check(&info)) {
    ::close(fd);
    return Fail("Cannot write a WAV file with " + std::to_string(channels) + " channels at " +
                std::to_string(sampleRate) + " Hz: " + path);
  }
  // The descriptor stays ours so Close can sync it before it goes.
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (!file) {
    ::close(fd);
    return Fail("Cannot write WAV file " + path + ": " + sf_strerror(nullptr));
  }
  file_.reset(file);
  // Without clipping, libsndfile wraps samples past ±1.0 around to the other
  // extreme when it converts to 16 bits: a loud hit would turn into a click.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Set only once nothing more can fail, so a failed Open leaves the writer closed.
  fd_ = fd;
  path_ = path;
  channels_ = channels;
  written_ = 0;
  return {};
}

Status WavStreamWriter::Write(const float* interleaved, std::int64_t frames) {
  if (!file_) return Fail("WAV file is not open");
  constexpr std::int64_t kChunk = 65536;
  const int channels = channels_;
  std::int64_t done = 0;
  while (done < frames) {
    // 150000 frames go out as 65536, 65536 and 18928.
    const std::int64_t want = std::min(kChunk, frames - done);
    const sf_count_t got = sf_writef_float(file_.get(), interleaved + done * channels, want);
    if (got != want) return Fail("Cannot write WAV file " + path_ + ": " + sf_strerror(file_.get()));
    done += got;
  }
  written_ += frames;
  return {};
}

Status WavStreamWriter::Close() {
  if (!file_) return {};
  sf_write_sync(file_.get());
  // The error has to be read before the reset below destroys the handle that holds it.
  const int error = sf_error(file_.get());
  std::string reason = error ? sf_strerror(file_.get()) : "";
  file_.reset();
  // Closing the handle may still write to the file, so the sync follows it; after an earlier error
  // it is skipped and that reason stands.
  if (!error && ::fsync(fd_) != 0) reason = std::strerror(errno);
  if (::close(fd_) != 0 && reason.empty()) reason = std::strerror(errno);
  fd_ = -1;
  if (!reason.empty()) return Fail("Cannot finish WAV file " + path_ + ": " + reason);
  return {};
}

}  // namespace dp
