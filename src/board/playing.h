#pragma once

namespace dp {

// What the board is playing besides the pads. The values are part of the
// board's contract with the music and recording pieces, so they stay.
enum class Playing { Song = 0, PlayRecorded = 1, Midi = 2, None = 3 };

}  // namespace dp
