/*
 * Turns float samples into a 16-bit WAV file that takes its final name only when complete. The
 * samples pass through a WavStreamWriter into a temporary file in the same folder, and its Close
 * syncs them to disk. Only then does a rename replace the target; a failure before that removes
 * the temporary file.
 */
#include "services/audio/wav_encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "services/audio/audio_clip.h"
#include "services/audio/wav_stream_writer.h"

namespace dp {
namespace {

// Makes the rename itself durable: without syncing the folder, a power cut can
// bring back the old directory entry.
void SyncFolderOf(const std::string& path) {
  auto folder = std::filesystem::path(path).parent_path();
  // A bare file name such as take.wav has no parent path, so the current folder is synced.
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Status WavEncoder::Write(const AudioClip& clip, const std::string& path) {
  return Write(clip.data(), clip.frames(), clip.channels(), clip.sampleRate(), path);
}

Status WavEncoder::Write(const float* interleaved, std::int64_t frames, int channels, int sampleRate,
                         const std::string& path) {
  // Zero frames may come with a null pointer and give a WAV file without samples.
  if (frames < 0 || (frames > 0 && !interleaved)) return Fail("No samples to write to " + path);
  if (channels < 1 || channels > AudioClip::kMaxChannels || sampleRate < AudioClip::kMinRate ||
      sampleRate > AudioClip::kMaxRate)
    return Fail("Cannot encode " + std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
                " Hz as a WAV file: " + path);
  const std::string temporary = path + ".part" + std::to_string(::getpid());
  WavStreamWriter writer;
  Status status = writer.Open(temporary, channels, sampleRate, WavStreamWriter::Sample::Pcm16);
  if (status) status = writer.Write(interleaved, frames);
  // After a failed write the result of closing is dropped, so the first error is the one returned.
  if (status) {
    status = writer.Close();
  } else {
    (void)writer.Close();
  }
  if (status && std::rename(temporary.c_str(), path.c_str()) != 0)
    status = Fail("Cannot replace " + path + ": " + std::strerror(errno));
  if (!status) {
    std::remove(temporary.c_str());
    return status;
  }
  SyncFolderOf(path);
  return {};
}

}  // namespace dp
