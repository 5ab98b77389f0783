#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/media_player/music_decoder.h"

struct sf_private_tag;
struct soxr;

namespace dp {

// OGG Vorbis and MP3 songs through libsndfile, streamed from the file and
// converted to the output rate with libsoxr as they are read.
//
// libsndfile reads the file through a budget: a damaged or hostile file that
// makes it read or seek without end runs out of budget and fails instead of
// hanging the decoding thread.
//
// Threads: any single thread (the media player's decoding thread).
class SongDecoder : public MusicDecoder {
 public:
  enum class Container { Ogg, Mp3 };

  ~SongDecoder() override;
  static Result<std::unique_ptr<MusicDecoder>> Open(const std::string& path, Container container, int outputRate);
  Result<std::int64_t> Read(float* out, std::int64_t frames) override;

  // The file's I/O budget; public for libsndfile's C callbacks.
  struct Budget;

 private:
  SongDecoder() = default;
  Result<std::int64_t> Fill();

  std::string path_;
  std::unique_ptr<Budget> budget_;
  sf_private_tag* file_ = nullptr;
  soxr* resampler_ = nullptr;
  int channels_ = 0;
  int rate_ = 0;
  int outputRate_ = 0;
  bool isFileDone_ = false;
  bool isFlushed_ = false;
  std::int64_t pending_ = 0;  // frames of stereoIn_ not yet taken
  std::int64_t pendingAt_ = 0;
  std::int64_t framesOut_ = 0;
  std::int64_t maxFramesOut_ = 0;
  std::vector<float> fileBlock_;  // file frames, as the file has them
  std::vector<float> stereoIn_;   // the same frames in stereo
};

}  // namespace dp
