/*
 * Writes short sine tones into a temporary folder, runs SampleConverter::ToKitWav on them and
 * reads the results back. Each result is examined twice, its header through libsndfile and its
 * samples through AudioClip::Decode, so a wrong format and a damaged signal both show. Input that
 * is no sound must give an error naming its path and leave no target file.
 */
#include "services/audio/sample_converter.h"

#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include "audio_test_files.h"
#include "services/audio/audio_clip.h"

namespace dp {
namespace {

// A sample of another program's kit, in each format and shape it comes in,
// becomes a 16-bit 44.1 kHz WAV of its own channels, as long and as loud.
TEST(SampleConverter, EveryKitFormatBecomesA16BitWavAt44100KeepingItsChannels) {
  test::TempFolder folder;
  struct Case {
    const char* file;
    int format;
    int channels;
    int rate;
  };
  for (const Case& c : {Case{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000},
                        Case{"b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 96000},
                        Case{"c.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 22050},
                        Case{"d.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1, 44100},
                        Case{"e.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100}}) {
    SCOPED_TRACE(c.file);
    const std::string source = folder.File(c.file);
    // Half a second at each rate, so every result is near 22050 frames: 24000 frames at 48 kHz
    // give 24000 * 44100 / 48000 = 22050.
    const int frames = c.rate / 2;
    ASSERT_TRUE(test::WriteSound(source, c.format, c.channels, c.rate, test::Sine(frames, c.channels, c.rate, 440)));
    const std::string target = folder.File(std::string(c.file) + ".wav");
    ASSERT_TRUE(SampleConverter::ToKitWav(source, target));

    // libsndfile wants the format field at zero when it opens a file for reading; it then fills
    // info from the header.
    SF_INFO info{};
    SNDFILE* file = sf_open(target.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_NEAR(static_cast<double>(info.frames), 22050.0, 3.0);
    auto clip = AudioClip::Decode(target, AudioClip::Type::Wav);
    ASSERT_TRUE(clip);
    float peak = 0.0f;
    for (float sample : (*clip)->samples()) peak = std::max(peak, std::abs(sample));
    EXPECT_NEAR(peak, 0.5f, 0.02f);
  }
}

TEST(SampleConverter, AFileThatIsNoSoundIsRefusedAndNothingIsWritten) {
  test::TempFolder folder;
  const std::string source = folder.File("notes.flac");
  // Starts with FLAC's own marker and breaks off soon after, so recognising the first four bytes
  // is not enough to accept it.
  test::WriteBytes(source, {'f', 'L', 'a', 'C', 0, 0, 0, 34, 1, 2, 3});
  const std::string text = folder.File("text.aiff");
  test::WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
  for (const std::string& path : {source, text}) {
    const std::string target = path + ".wav";
    auto converted = SampleConverter::ToKitWav(path, target);
    ASSERT_FALSE(converted);
    EXPECT_NE(converted.error().message.find(path), std::string::npos) << converted.error().message;
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  // The sounds of pads and songs stay the formats they were.
  const std::string flac = folder.File("real.flac");
  // This FLAC is well formed, so Decode refuses it for its format and not for damage.
  ASSERT_TRUE(test::WriteSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, test::Sine(100, 1, 44100, 440)));
  auto asAny = AudioClip::Decode(flac);
  ASSERT_FALSE(asAny);
  EXPECT_NE(asAny.error().message.find("Not a WAV, MP3 or OGG file"), std::string::npos);
}

}  // namespace
}  // namespace dp
