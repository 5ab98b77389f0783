// Writes the fuzz targets' seed inputs into a folder, one sub-folder a
// target, from our own content generator and writers, and with the inputs
// that once broke the program (each fault's reproducer).
//
//   make_seeds OUT
#include <sndfile.h>
#include <stb_image_write.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/json_data.h"
#include "board/records.h"
#include "content/art.h"
#include "content/kits.h"
#include "content/writers.h"
#include "kits/list_kit_default.h"
#include "kits/list_kit_user.h"
#include "services/image/image.h"
#include "services/json/json.h"
#include "services/zip/zip_archive.h"
#include "support/hostile_audio.h"
#include "support/sfz_fixture.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Set once by main before any seed is written; Seed builds each target folder beneath it.
fs::path out;
// A failed step adds to this count instead of stopping the run, so the other seeds still get
// written; main turns a non-zero count into exit code 1.
int failures = 0;

// Makes the target's folder on demand, so a new target needs no set-up elsewhere. A second seed
// with the same target and name replaces the first.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(out / target);
  std::ofstream file(out / target / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
    ++failures;
  }
}

// Copies the text by its length, so NUL bytes inside it reach the file; ListSeeds relies on this.
void Seed(const std::string& target, const std::string& name, const std::string& text) {
  Seed(target, name, Bytes(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty result, not an error.
Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A short sound of the default kit, written by libsndfile in format.
Bytes Sound(const std::vector<float>& mono, int format, int channels, const fs::path& scratch) {
  // libsndfile takes interleaved frames, so each mono sample is repeated once per channel: {a, b}
  // in stereo becomes a, a, b, b.
  std::vector<float> samples;
  for (float s : mono) samples.insert(samples.end(), static_cast<std::size_t>(channels), s);
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = 44100;
  info.format = format;
  // Each call overwrites this one scratch file, and it stays there afterwards; AudioSeeds reads it
  // again for its tagged MP3.
  const fs::path path = scratch / "sound";
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "make_seeds: %s\n", sf_strerror(nullptr));
    ++failures;
    return {};
  }
  // The count is in frames, not single floats, so it is the mono length whatever the channel
  // count.
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(mono.size()));
  sf_close(file);
  return Read(path);
}

// Puts the spaces just after the first character, the opening bracket of a JSON text, where white
// space keeps the document valid. The result is longer than the given number of bytes by the
// length of the text, so it passes a cap of that size. The text must not be empty, or insert
// throws.
std::string Padded(std::string text, std::size_t bytes) {
  text.insert(1, bytes, ' ');
  return text;
}

void JsonSeeds(const dp::content::KitDefinition& kit) {
  const std::string document = dp::content::KitDocument(kit).dump();
  Seed("json", "kit_document", document);
  Seed("json", "template", dp::content::TemplateKitDocument().dump());
  Seed("json", "values", R"([1,-2.5e3,true,false,null,"t\u00e9xt\n",{"a":{"b":[[]]}}])");
  Seed("json", "deep", std::string(200, '[') + std::string(200, ']'));
  // The text is {"a":"\" and its last quote is escaped, so the string never closes.
  Seed("json", "unclosed_string", "{\"a\":\"\\\"");

  Seed("kit_document", "default_kit", document);
  Seed("kit_document", "template", dp::content::TemplateKitDocument().dump());
  // A kit.txt that does not parse left the board blank; one past the cap cost
  // hundreds of megabytes.
  Seed("kit_document", "broken", "{\"id\":\"DefaultKit\",");
  Seed("kit_document", "past_the_cap", Padded(document, dp::JsonLimits::kSmallDocumentBytes));
  // These are 4096 digit characters, not NUL bytes.
  Seed("kit_document", "zeros", std::string(4096, '0'));
}

void SfzSeeds() {
  Seed("sfz", "drum_kit", dp::test::kSfzFixtureText);
  Seed("sfz", "open_comment", "<region> sample=a.wav /* never closed\n");
  Seed("sfz", "open_header", "<region sample=a.wav\n");
  // The two names are defined as each other, so expanding them until nothing changes would never
  // finish.
  Seed("sfz", "defines", "#define $A $B\n#define $B $A\n<region> key=$A sample=$B$A.wav\n");
  Seed("sfz", "note_names", "<region> lokey=c-1 hikey=g9 key=C#4 sample=\\a b\\c.wav\n");
}

void ListSeeds() {
  dp::ListKitDefault server;
  for (const auto& kit : dp::content::ServerKits()) {
    server.kits.push_back({kit.id, kit.name, kit.author, kit.path, kit.id + ".zip",
                           "http://127.0.0.1:8631/icons/" + kit.id + ".png", kit.youtube, kit.facebook});
  }
  dp::ListKitUser user;
  user.kits.push_back({"UserKit_1", "Mine", "User", "UserKit_1", "", ""});
  const std::string serverText = server.ToJson();
  // Every seed of this target starts with one byte that tells the list kinds apart: 0 server, 1
  // user, 2 install. The zero needs the counted constructor, because a "\0" literal converts to an
  // empty string.
  Seed("kit_lists", "server", std::string(1, '\0') + serverText);
  Seed("kit_lists", "user", "\x01" + user.ToJson());
  Seed(
      "kit_lists", "install",
      "\x02" +
          std::string(
              R"([{"source":"files/1.txt","dest":"KitDefault/kit.txt"},{"source":"files/2.wav","dest":"KitDefault/pads_1_a0.wav"}])"));
  // A list past the cap was downloaded whole before it was refused.
  Seed("kit_lists", "server_past_the_cap",
       std::string(1, '\0') + Padded(serverText, dp::JsonLimits::kSmallDocumentBytes));
}

void RecordingSeeds() {
  dp::Records take{.name = "Record 2026-12-23_22-41",
                   .id = "UserRecord_1",
                   .timeLength = 2.5f,
                   .kitId = "DefaultKit",
                   .kitName = "Belvaro"};
  // Times rise from 0 to 2.125 s, inside the 2.5 s length. Only the second event gives a fifth
  // value; the others leave it at its default.
  take.itemRecord = {{0.0f, "PADS_1", false, true},   {0.25f, "pads_1_a0", false, true, 0.42f},
                     {0.5f, "pads_1_b2", true, true}, {1.75f, "pads_1_b2", false, false},
                     {2.0f, "PADS_2", false, true},   {2.125f, "pads_2_c4", false, true}};
  Seed("recording", "take", take.ToJson());
  // Three events with no fields at all, so a reader has to cope with each one missing.
  Seed("recording", "empty_events", "{\"itemRecord\":[{},{},{}]}");
}

void AudioSeeds(const dp::content::KitDefinition& kit, const fs::path& scratch) {
  std::vector<float> hit = kit.group1[0].render();
  // Keeps at most 2205 samples, which is 50 ms at the 44100 Hz that Sound writes; a shorter hit
  // keeps its own length.
  hit.resize(std::min<std::size_t>(hit.size(), 2205));
  Seed("audio", "wav16", Sound(hit, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, scratch));
  Seed("audio", "wav_float_stereo", Sound(hit, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, scratch));
  // WAVE_FORMAT_EXTENSIBLE and RF64 were refused as other formats.
  Seed("audio", "wav_extensible24", Sound(hit, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, scratch));
  Seed("audio", "rf64", Sound(hit, SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1, scratch));
  Seed("audio", "wav_ima_adpcm", Sound(hit, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, scratch));
  Seed("audio", "ogg", Sound(hit, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, scratch));
  Bytes mp3 = Sound(hit, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, scratch);
  Seed("audio", "mp3", mp3);
  // An Info header that claims 599 s sized the buffer before a frame was read.
  const std::string text(mp3.begin(), mp3.end());
  // The header's tag is either Xing or Info, so both are tried. The frame count sits 8 bytes after
  // the tag's start, behind 4 bytes of tag and 4 of flags, hence the check for 12 bytes.
  std::size_t info = text.find("Xing");
  if (info == std::string::npos) info = text.find("Info");
  if (info != std::string::npos && info + 12 <= mp3.size()) {
    // An MP3 frame holds 1152 samples here, so 599 s comes to 22930 frames. The loop stores it
    // high byte first: 00 00 59 92.
    const std::uint32_t frames = 599 * 44100 / 1152;
    for (int i = 0; i < 4; ++i)
      mp3[info + 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(frames >> (24 - 8 * i));
    Seed("audio", "mp3_claims_599s", mp3);
  }
  // A ten-byte ID3v2.4 header whose size field is zero: the tag has no body and the audio follows
  // at once.
  Bytes tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
  // The patch above changed only the copy in memory, so the scratch file still holds the MP3 as
  // encoded. No other Sound call may come between the MP3 one and this read.
  const Bytes plain = Read(scratch / "sound");
  tagged.insert(tagged.end(), plain.begin(), plain.end());
  Seed("audio", "mp3_id3", tagged);
  // The inputs that froze the decoder inside the library's open call.
  for (const auto& hostile : dp::test::HostileAudioFiles())
    Seed("audio", std::string("freeze_") + hostile.name, hostile.bytes);
}

void ImageSeeds(const dp::content::KitDefinition& kit) {
  const int size = 32;
  dp::Image icon = dp::Image::Blank(size, size);
  const std::vector<std::uint8_t> art = dp::content::KitIcon(kit.iconHue, kit.iconText);
  // The art is square with four bytes a pixel, so its side is the root of a quarter of its bytes:
  // 262144 bytes would give 256.
  const int artSize = static_cast<int>(std::sqrt(static_cast<double>(art.size() / 4)));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Nearest-pixel scaling, multiplying before dividing so the whole-number division loses
      // little. With art 256 wide, x = 3 and y = 1 take column 24 of row 8, at byte (8 * 256 + 24)
      // * 4 = 8288.
      const std::size_t from = (static_cast<std::size_t>(y * artSize / size) * artSize + x * artSize / size) * 4;
      for (int c = 0; c < 4; ++c) icon.rgba[static_cast<std::size_t>(y * size + x) * 4 + c] = art[from + c];
    }
  }
  if (auto png = dp::EncodePng(icon)) Seed("image", "icon.png", *png);
  Bytes jpeg;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int bytes) {
        auto* into = static_cast<Bytes*>(context);
        // The encoder hands over its output in pieces, so each call appends.
        into->insert(into->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + bytes);
      },
      &jpeg, size, size, 4, icon.rgba.data(), 80);
  Seed("image", "icon.jpg", jpeg);
}

// An archive with names exactly as given, through libzip's writer.
Bytes Archive(const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries,
              std::uint32_t mode = 0100644) {
  // Shared by every call and removed first, so no entry of an earlier archive carries over.
  const fs::path path = scratch / "hostile.zip";
  fs::remove(path);
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    ++failures;
    return {};
  }
  for (const auto& [name, content] : entries) {
    // libzip reads the buffer at close and frees it then.
    void* copy = std::malloc(content.size() + 1);
    std::memcpy(copy, content.data(), content.size());
    // The last argument hands the buffer to the source, which is why the content is copied to the
    // heap. The extra byte in the allocation keeps it from being a zero-size request when the
    // content is empty.
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
    // Once added, the source belongs to the archive; if adding fails it is still ours, so it is
    // freed and the entry is left out.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    // The Unix mode lives in the upper 16 bits of the attributes: 0100644 marks a regular file,
    // 0120777 a symbolic link.
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  zip_close(archive);
  return Read(path);
}

void ZipSeeds(const dp::content::KitDefinition& kit, const fs::path& scratch) {
  const fs::path folder = scratch / "kit";
  fs::create_directories(folder / "sub");
  // Both streams are temporaries that close at the end of their statement, so the files are
  // complete before PackFolder reads them.
  std::ofstream(folder / "kit.txt") << dp::content::KitDocument(kit).dump();
  std::ofstream(folder / "sub" / "note.txt") << "a file in a sub-folder";
  const fs::path packed = scratch / "kit.zip";
  if (auto done = dp::ZipArchive::PackFolder(folder.string(), packed.string()); !done) {
    std::fprintf(stderr, "make_seeds: %s\n", done.error().message.c_str());
    ++failures;
  }
  Seed("zip_unpack", "kit", Read(packed));
  // The archive of the half-way merge: it replaces the user's kit.txt.
  Seed("zip_unpack", "replaces_kit_txt",
       Archive(scratch, {{"kit.txt", "new"}, {"extra.wav", "RIFF"}, {"sub/b.wav", "b"}}));
  Seed("zip_unpack", "climbs_out",
       Archive(scratch, {{"ok.txt", "fine"}, {"../evil.txt", "evil"}, {"a/../../up.txt", "up"}}));
  Seed("zip_unpack", "absolute",
       Archive(scratch, {{"/tmp/abs.txt", "abs"}, {"C:/drive.txt", "c"}, {"..\\win.txt", "w"}}));
  // A link entry's content is its target path.
  Seed("zip_unpack", "link", Archive(scratch, {{"link", "/etc/passwd"}}, 0120777));
  // The same name is a file in one entry and a parent folder in the next, so the two cannot both
  // be unpacked as they stand.
  Seed("zip_unpack", "file_and_folder", Archive(scratch, {{"kit.txt", "f"}, {"kit.txt/x", "d"}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUT\n");
    return 2;
  }
  out = argv[1];
  const fs::path scratch = out / ".scratch";
  // Empties the whole output folder, so OUT must not hold anything worth keeping. The scratch
  // folder lies inside it and can only be made afterwards.
  fs::remove_all(out);
  fs::create_directories(scratch);
  const dp::content::KitDefinition kit = dp::content::DefaultKit();
  JsonSeeds(kit);
  SfzSeeds();
  ListSeeds();
  RecordingSeeds();
  AudioSeeds(kit, scratch);
  ImageSeeds(kit);
  ZipSeeds(kit, scratch);
  // Removed last, so that only the target folders remain under OUT.
  fs::remove_all(scratch);
  return failures == 0 ? 0 : 1;
}
