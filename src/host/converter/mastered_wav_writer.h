#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "services/audio/master_bus.h"
#include "services/audio/wav_stream_writer.h"
#include "services/result.h"

namespace dp {

// The last stage of an export: a mono mix in, a 16-bit PCM mono 44100 Hz WAV
// out, through the same master stage (MasterBus, its limiter) as the live
// output, so an export sounds as the take did: a stack of hits is turned
// down as it was on the speakers, never clipped. The bus's look-ahead is taken
// back out, so sample n of the mix is sample n of the file.
//
// The file is written beside the output under a temporary name of ours and
// renamed over the output by Commit only once it is whole; a writer dropped
// before that removes its temporary.
//
// One writer is used by one thread (the converter's worker): to the master
// bus that thread is the one that renders.
class MasteredWavWriter {
 public:
  static constexpr int kRate = 44100;

  // A writer of output for a mix of frames samples.
  static Result<std::unique_ptr<MasteredWavWriter>> Create(const std::string& output, std::int64_t frames);
  ~MasteredWavWriter();
  MasteredWavWriter(const MasteredWavWriter&) = delete;
  MasteredWavWriter& operator=(const MasteredWavWriter&) = delete;

  // The next samples of the mix.
  Status Add(std::span<const float> mono);
  // The rest of the mix is silence; the file is synced and renamed over the output.
  Status Commit();

 private:
  MasteredWavWriter(std::string output, std::string temporary, std::int64_t frames);
  Status Fail(const std::string& reason);

  std::string output_;
  std::string temporary_;
  WavStreamWriter file_;
  std::int64_t frames_;
  std::int64_t written_ = 0;
  // The bus's first output is its look-ahead of silence.
  std::int64_t toSkip_ = MasterBus::kLookAheadFrames;
  MasterBus bus_{kRate};
  std::vector<float> stereo_;
  std::vector<float> mono_;
};

}  // namespace dp
