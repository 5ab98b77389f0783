#pragma once

namespace dp {

// A source that renders its own sound into the master bus block by block,
// instead of handing the mixer a clip: a song decoded as it plays. It mixes at
// the mixer's music volume, under the pads, and passes the master bus's
// limiter with everything else. Attach it with Mixer::AttachStream.
//
// Threads: MixOnAudioThread runs on the thread that renders, for as long as the
// stream is attached and one block after; like every audio-thread path it may
// not lock, allocate, log or touch files. It reads only what its producer
// thread has already decoded (a lock-free ring), and delivers frames at the
// mixer's sample rate.
class MixerStream {
 public:
  virtual ~MixerStream() = default;

  // Adds frames of interleaved stereo to out, scaled by a gain that moves
  // linearly from gainFrom at the first frame to gainTo at the last (the music
  // volume, ramped so a change does not click). A stream with nothing ready
  // adds nothing.
  virtual void MixOnAudioThread(float* out, int frames, float gainFrom, float gainTo) = 0;

  // Pull mode only, on the thread that pulls, before a block of frames is
  // rendered: blocks until the producer has those frames ready (or has
  // nothing more to give). A pulled mixer runs faster than real time, and
  // without this its sound would depend on how much CPU the producer got.
  virtual void WaitForFrames(int /*frames*/) {}
};

}  // namespace dp
