// Real drumkits of other drum programs, as Debian ships them, imported
// through the real program (the picker's answer and the IMPORT button) and
// played on their pads: every pad sounds its own converted sample, the
// strike's strength chooses the layer, and a mute group chokes.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/json_data.h"
#include "board/pad.h"
#include "e2e/program_fixture.h"
#include "kits/hydrogen_drumkit_reader.h"
#include "services/audio/master_bus.h"
#include "support/wav_file.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

// Ends in a slash, so a kit's folder name can be appended directly.
constexpr const char* kDrumkits = "/usr/share/hydrogen/data/drumkits/";
const std::string kDialog = "KitDialog/Panel/Inner";
// An integer, so window lengths such as 30 * kRate / 1000 come out as whole frames, here 1323.
constexpr int kRate = 44100;
// From a strike to its sound: the program's buffer (256) and the bus's look-ahead.
constexpr long kFixedDelay = 256 + MasterBus::kLookAheadFrames;
// Pad i of the board order is struck by note 36 + i, so thirty pads take notes 36 to 65.
constexpr int kFirstNote = 36;
constexpr double kPadSpacing = 3.0;

// One installed drumkit, the form in which the picker hands it over, and the shape it must have.
// The test asserts the shape first, so a kit that lacks layers or a mute group fails instead of
// quietly skipping those checks.
struct KitCase {
  const char* folder;
  // The import is given the kit's folder, its drumkit.xml, or a packed archive of the folder.
  enum class Pick { Folder, Document, Archive } pick;
  std::size_t instruments;  // in the document
  std::size_t withSamples;  // those that have a sample
  bool isLayered;           // some instrument has layers for strengths
  // Two of its pads share a choke number other than 0 and have samples of different lengths.
  bool hasMuteGroup;
};

std::string PickName(KitCase::Pick pick) {
  switch (pick) {
    case KitCase::Pick::Folder:
      return "Folder";
    case KitCase::Pick::Document:
      return "Document";
    case KitCase::Pick::Archive:
      break;
  }
  return "Archive";
}

// The sound in samples[from, from + length) against the file's start: the
// best normalized correlation over a few samples of lag, on the channel that
// sounds most.
double Likeness(const std::vector<std::vector<float>>& capture, long from, const std::string& file, long length) {
  const auto sound = ReadChannels(file);
  // Both sides of a stereo capture are needed below; a file that yields no channels counts as no
  // likeness.
  if (sound.empty() || capture.size() < 2) return 0;
  double best = 0;
  for (std::size_t c = 0; c < 2; ++c) {
    const std::vector<float>& heard = capture[c];
    // A mono file has only channel 0, which is then compared with both sides of the capture.
    const std::vector<float>& played = sound[std::min(c, sound.size() - 1)];
    // About 1.1 ms either way at 44.1 kHz, to absorb small errors in the computed arrival.
    for (long lag = -48; lag <= 48; ++lag) {
      // The tiny starting energies keep the division below defined when either side is silent; the
      // result is then 0.
      double both = 0, heardEnergy = 1e-12, playedEnergy = 1e-12;
      for (long i = 0; i < length && i < static_cast<long>(played.size()); ++i) {
        const long at = from + lag + i;
        // Positions before or after the capture count as silence, so a lag at its edge stays in
        // bounds.
        const float h = at >= 0 && at < static_cast<long>(heard.size()) ? heard[static_cast<std::size_t>(at)] : 0.0f;
        const float p = played[static_cast<std::size_t>(i)];
        both += double{h} * p;
        heardEnergy += double{h} * h;
        playedEnergy += double{p} * p;
      }
      // Dividing by both energies cancels the volume: a copy at half level has both = 0.5 E and a
      // root of 0.5 E, which gives 1. Since best starts at 0, an inverted copy scores 0.
      best = std::max(best, both / std::sqrt(heardEnergy * playedEnergy));
    }
  }
  return best;
}

// Mean energy of both channels in [from, from + length), in dB.
double LevelDb(const std::vector<std::vector<float>>& capture, long from, long length) {
  // Keeps the logarithm finite on pure silence, which then comes out far below any threshold used
  // here.
  double energy = 1e-20;
  for (const auto& channel : capture) {
    for (long i = std::max(from, 0L); i < from + length && i < static_cast<long>(channel.size()); ++i)
      energy += double{channel[static_cast<std::size_t>(i)]} * channel[static_cast<std::size_t>(i)];
  }
  // Divides by the full window on two channels, even where the capture ends early, so the missing
  // part counts as silence.
  return 10 * std::log10(energy / (2.0 * static_cast<double>(length)));
}

// The header facts of a sound file. The struct starts zeroed, as libsndfile asks for reading, and
// the file is closed at once because only the facts are used.
SF_INFO Facts(const std::string& path) {
  SF_INFO info{};
  if (SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info)) sf_close(file);
  return info;
}

// The pads of a document in board order, with their combined ids.
std::vector<JsonItemPad> PadsInOrder(const JsonData& document) {
  // Pads that are not set are skipped, so an index is a place among the pads present and not a
  // position on the board. The same index picks the pad's MIDI note, its arrival and the reader's
  // entry.
  std::vector<JsonItemPad> pads;
  // A group the document lacks becomes a null pointer, which the loop passes over.
  const PadGroup* groups[] = {document.pads_1 ? &*document.pads_1 : nullptr,
                              document.pads_2 ? &*document.pads_2 : nullptr};
  for (const PadGroup* group : groups) {
    if (!group) continue;
    for (Pad pad : kAllPads) {
      if (group->At(pad)) pads.push_back(*group->At(pad));
    }
  }
  return pads;
}

// The files a strike of strength may play on pad: those of the last layer
// whose range holds it and of the layers of that range; the pad's own sound
// when none does.
std::vector<std::string> FilesFor(const JsonItemPad& pad, double strength) {
  // Searched from the back, so where ranges overlap or touch the later layer decides. With a on 0
  // to 0.5 and b and c both on 0.5 to 1, strength 0.5 finds c and gives b and c, while 0.2 gives
  // a.
  for (auto layer = pad.layers.rbegin(); layer != pad.layers.rend(); ++layer) {
    // Both ends of a range belong to it.
    if (strength < layer->min || strength > layer->max) continue;
    std::vector<std::string> files;
    for (const JsonPadLayer& same : pad.layers)
      if (same.min == layer->min && same.max == layer->max) files.push_back(same.sound);
    return files;
  }
  return {pad.id + ".wav"};
}

// Each test of this fixture runs once per KitCase, and the runs inside one test share the
// fixture's folder, so a kit imported by one run is there for the next.
class DrumkitImportTest : public ProgramTest, public ::testing::WithParamInterface<KitCase> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Skipping in SetUp keeps the test body from running at all, so a machine without the kits
    // reports a skip and not a failure.
    if (!fs::exists(std::string(kDrumkits) + GetParam().folder + "/drumkit.xml"))
      GTEST_SKIP() << "the drumkit " << GetParam().folder
                   << " is not installed (Debian's hydrogen-drumkits and hydrogen-data packages)";
  }

  // What the picker hands the program for the case.
  std::string Picked() {
    const std::string folder = std::string(kDrumkits) + GetParam().folder;
    switch (GetParam().pick) {
      case KitCase::Pick::Folder:
        return folder;
      case KitCase::Pick::Document:
        return folder + "/drumkit.xml";
      case KitCase::Pick::Archive:
        break;
    }
    const std::string archive = Path("shared.h2drumkit");
    // The -C option makes the kit's folder the top entry of the archive, without the system path
    // above it.
    const Outcome packed =
        RunCommand("tar -czf '" + archive + "' -C '" + kDrumkits + "' '" + GetParam().folder + "' 2>&1");
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_EQ(packed.code, 0) << packed.output;
    return archive;
  }

  // Every strike's arrival on the capture, in the order struck.
  std::vector<long> Arrivals(const std::string& output) const {
    std::vector<long> arrivals;
    // The velocity must begin with a digit from 1 to 9, so a line with velocity 0 is not counted
    // as a strike.
    const std::regex line(R"(midi \d+ velocity [1-9]\d* at ([0-9.]+) s)");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
      arrivals.push_back(std::lround(std::stod((*it)[1]) * kRate) + kFixedDelay);
    return arrivals;
  }
};

// Three runs of the program: install, import, play. The converted kit is compared with what the
// reader finds in the source, then a MIDI script is built from the kit's own layers and choke
// numbers, and the capture is measured at each strike's arrival. The strikes go out in a fixed
// order (pads, then layers, then choke), and the arrivals are indexed by it.
TEST_P(DrumkitImportTest, ImportsAndPlaysOnItsPads) {
  const KitCase& kit = GetParam();
  const std::string source = std::string(kDrumkits) + kit.folder;
  // The reader names each instrument's samples, to check the kit's shape
  // against; what is played is what the program made of it.
  auto read = HydrogenDrumkitReader::Read(source);
  ASSERT_TRUE(read) << read.error().message;
  std::ifstream xml(source + "/drumkit.xml");
  const std::string text(std::istreambuf_iterator<char>(xml), {});
  std::size_t instruments = 0;
  // Counted in the raw text, independently of the reader; the closing bracket keeps longer tag
  // names that begin the same way from matching.
  for (std::size_t at = text.find("<instrument>"); at != std::string::npos; at = text.find("<instrument>", at + 1))
    ++instruments;
  ASSERT_EQ(instruments, kit.instruments);
  ASSERT_EQ(read->pads.size(), kit.withSamples);
  // The board has thirty pads. A kit with 82 sampled instruments fills them all, and the import
  // has to report the other 52 as left out.
  const std::size_t padCount = std::min<std::size_t>(kit.withSamples, 30);

  // Run one installs; run two imports through the picker and IMPORT.
  const Outcome installed = Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\n") + "'");
  ASSERT_EQ(installed.code, 0) << installed.output;
  std::ostringstream importing;
  importing << "wait 6\ntap TopBar/btnKits\nwait 0.5\n";
  for (int bubble = 0; bubble < 4; ++bubble) importing << "tap " << kDialog << "/InfoKitParent\n";
  // The picker's answer has to be set before the IMPORT button that asks for it is tapped.
  importing << "pick " << Picked() << "\ntap " << kDialog << "/btnImport\nwait 2\n"
            << "expect " << kDialog << "/UserList/Content/FromDevice1/Delete interactable true\n";
  const Outcome import = Run("--start-screen SplashLoader --script '" + WriteScript(importing.str()) + "'");
  ASSERT_EQ(import.code, 0) << import.output;
  EXPECT_NE(import.output.find("Toast: Imported " + read->name), std::string::npos) << import.output;
  if (kit.withSamples > 30) {
    EXPECT_NE(import.output.find(std::to_string(kit.withSamples - 30) + " instruments left out"), std::string::npos);
  }
  // Instruments without a sample must be reported too, with a reason after "it".
  if (kit.withSamples < kit.instruments) EXPECT_NE(import.output.find(" left out: it "), std::string::npos);
  EXPECT_NE(StoredText("ActiveKit"), "FromDevice1") << "an imported kit is not made active";

  const std::string folder = Path("data/FromDevice1/");
  std::ifstream in(folder + "kit.txt");
  auto document = JsonData::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(document) << import.output;
  EXPECT_EQ(document->name, read->name);
  const std::vector<JsonItemPad> pads = PadsInOrder(*document);
  // From here on pad i and the reader's pad i are taken to be the same instrument, so the counts
  // must agree first.
  ASSERT_EQ(pads.size(), padCount);
  for (std::size_t i = 0; i < padCount; ++i) {
    SCOPED_TRACE(pads[i].id);
    EXPECT_EQ(pads[i].text, read->pads[i].label);
    EXPECT_EQ(pads[i].choke, read->pads[i].choke);
    // A pad without layers plays one sound and counts as 1; more than 16 source layers are
    // expected to be cut to 16.
    EXPECT_EQ(pads[i].layers.empty() ? 1u : pads[i].layers.size(),
              std::min<std::size_t>(read->pads[i].layers.size(), 16));
    // 16-bit 44.1 kHz, the channels of the loudest sample.
    const auto loudest =
        std::ranges::max_element(read->pads[i].layers, [](const ForeignLayer& a, const ForeignLayer& b) {
          // The loudest layer reaches highest, and among equals starts highest: 0.5 to 1 beats 0
          // to 1.
          return a.max < b.max || (a.max == b.max && a.min < b.min);
        });
    const SF_INFO own = Facts(folder + pads[i].id + ".wav");
    EXPECT_EQ(own.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(own.samplerate, kRate);
    // Mono stays mono and stereo stays stereo, going by the source sample itself.
    EXPECT_EQ(own.channels, Facts(loudest->samplePath).channels);
  }

  // Run three makes the kit active and strikes it from MIDI: every pad at
  // full strength, the layered pad of most ranges soft and hard, and a
  // mute group's longest and shortest samples one over the other.
  std::ofstream map(Path("midi_map.txt"));
  for (std::size_t i = 0; i < padCount; ++i) map << kFirstNote + i << " " << pads[i].id << "\n";
  // Closing writes out the buffered lines before the program reads the map.
  map.close();
  std::ostringstream playing;
  playing << "wait 6\ntap TopBar/btnKits\nwait 0.5\ntap " << kDialog << "/UserList/Content/FromDevice1/Use\nwait 3\n"
          << "tap " << kDialog << "/btnClose\nwait 1\n";
  // Note on, one 20 ms step, note off, then the given wait; the next strike therefore comes 0.02 s
  // plus that wait later.
  const auto strike = [&](std::size_t pad, int velocity, double after) {
    playing << "midi on " << kFirstNote + pad << " " << velocity << "\nwait 0.02\nmidi off " << kFirstNote + pad
            << "\nwait " << after << "\n";
  };
  for (std::size_t i = 0; i < padCount; ++i) strike(i, 127, kPadSpacing);

  std::optional<std::size_t> layered;
  std::size_t mostRanges = 1;
  for (std::size_t i = 0; i < padCount; ++i) {
    std::vector<std::pair<double, double>> ranges;
    for (const JsonPadLayer& layer : pads[i].layers) ranges.emplace_back(layer.min, layer.max);
    // std::unique drops only neighbouring duplicates, so equal ranges have to be brought together
    // first.
    std::ranges::sort(ranges);
    const std::size_t distinct =
        static_cast<std::size_t>(std::ranges::distance(ranges.begin(), std::unique(ranges.begin(), ranges.end())));
    // The count to beat starts at 1, so a pad needs at least two different ranges, and the first
    // pad wins a tie. Layers that share one range do not add to it.
    if (pads[i].pitch == 0 && distinct > mostRanges) {
      mostRanges = distinct;
      layered = i;
    }
  }
  const auto velocityIn = [](const JsonPadLayer& layer) {
    // The middle of the range as a MIDI velocity: 0 to 0.5 gives 31.75, rounded to 32, and 32 /
    // 127 is back inside the range. The lower bound is 1 because a note on with velocity 0 means
    // note off in MIDI.
    return std::clamp(static_cast<int>(std::lround((layer.min + layer.max) / 2 * 127)), 1, 127);
  };
  std::vector<int> layerVelocities;
  if (layered) {
    const auto& layers = pads[*layered].layers;
    // Softest and hardest are told by the upper end of the range.
    const auto soft = std::ranges::min_element(layers, {}, &JsonPadLayer::max);
    const auto hard = std::ranges::max_element(layers, {}, &JsonPadLayer::max);
    layerVelocities = {velocityIn(*soft), velocityIn(*hard)};
    for (int velocity : layerVelocities) strike(*layered, velocity, 1.5);
  }

  std::optional<std::pair<std::size_t, std::size_t>> choke;  // the one rung, the one that cuts it
  // Stops at the first choke group whose samples differ in length; a choke number of 0 stands for
  // no group.
  for (std::size_t i = 0; i < padCount && !choke; ++i) {
    std::size_t longest = i, shortest = i;
    for (std::size_t j = 0; j < padCount; ++j) {
      if (pads[i].choke == 0 || pads[j].choke != pads[i].choke) continue;
      if (Facts(folder + pads[j].id + ".wav").frames > Facts(folder + pads[longest].id + ".wav").frames) longest = j;
      if (Facts(folder + pads[j].id + ".wav").frames < Facts(folder + pads[shortest].id + ".wav").frames) shortest = j;
    }
    // With equal lengths no sample would outlast the other, and the cut could not be measured.
    if (longest != shortest) choke = {longest, shortest};
  }
  if (choke) {
    // Rung alone, then rung and cut 50 ms later.
    strike(choke->first, 127, 1.5);
    // The two strikes start 0.02 + 0.03 s apart, so the first sample is still sounding when the
    // second arrives.
    strike(choke->first, 127, 0.03);
    strike(choke->second, 127, 1.5);
  }
  // Checked before the long run, so that a kit of unexpected shape fails early and the indexing
  // below fits the strikes.
  ASSERT_EQ(layered.has_value(), kit.isLayered);
  ASSERT_EQ(choke.has_value(), kit.hasMuteGroup);
  const Outcome played = Run("--start-screen SplashLoader --midi-map '" + Path("midi_map.txt") + "' --audio-capture '" +
                             Path("capture.wav") + "' --script '" + WriteScript(playing.str()) + "'");
  ASSERT_EQ(played.code, 0) << played.output;
  EXPECT_EQ(played.output.find("Sound not found"), std::string::npos) << played.output;
  const std::vector<long> arrivals = Arrivals(played.output);
  // One arrival per strike: sixteen pads and a mute group make 16 + 3 = 19, eighteen pads and two
  // layer strikes make 20. A missing line would shift each later index.
  ASSERT_EQ(arrivals.size(), padCount + layerVelocities.size() + (choke ? 3 : 0)) << played.output;
  const auto capture = ReadChannels(Path("capture.wav"));
  ASSERT_EQ(capture.size(), 2u);
  const long attack = 30 * kRate / 1000;
  // Layers of the same range are alternatives, so a match with the best of the files is enough.
  const auto likeness = [&](long at, const std::vector<std::string>& files) {
    double best = 0;
    for (const std::string& file : files) best = std::max(best, Likeness(capture, at, folder + file, attack));
    return best;
  };

  for (std::size_t i = 0; i < padCount; ++i) {
    SCOPED_TRACE(pads[i].id + " " + pads[i].text);
    // Tells a silent pad apart from one that plays the wrong sample, which the likeness below
    // would not do.
    EXPECT_GT(LevelDb(capture, arrivals[i], attack), -70) << "the pad is silent";
    EXPECT_GT(likeness(arrivals[i], FilesFor(pads[i], 1.0)), 0.8) << "the pad does not sound its sample";
  }
  if (layered) {
    SCOPED_TRACE("layers of " + pads[*layered].text);
    const std::vector<std::string> soft = FilesFor(pads[*layered], layerVelocities[0] / 127.0);
    const std::vector<std::string> hard = FilesFor(pads[*layered], layerVelocities[1] / 127.0);
    // If both strikes could play the same files, the comparisons below would prove nothing.
    ASSERT_NE(soft, hard);
    const long softAt = arrivals[padCount];
    const long hardAt = arrivals[padCount + 1];
    EXPECT_GT(likeness(softAt, soft), 0.8);
    // Layers of one drum can resemble each other, so being like the right sample is not enough; it
    // must also be more like it than the other one.
    EXPECT_GT(likeness(softAt, soft), likeness(softAt, hard)) << "a soft strike played the hard layer";
    EXPECT_GT(likeness(hardAt, hard), 0.8);
    EXPECT_GT(likeness(hardAt, hard), likeness(hardAt, soft)) << "a hard strike played the soft layer";
  }
  if (choke) {
    SCOPED_TRACE("mute group of " + pads[choke->first].text + " and " + pads[choke->second].text);
    const std::size_t at = padCount + layerVelocities.size();
    // Waits for the shorter sample to end plus 20 ms, so that the window holds only what is left
    // of the longer one.
    const long cut = Facts(folder + pads[choke->second].id + ".wav").frames + 20 * kRate / 1000;
    const long window = 100 * kRate / 1000;
    // Adds the gap between the two strikes, so both windows lie equally far into the longer
    // sample. With a gap of 2205 frames and a cut of 5292, each starts 7497 frames after that
    // sample's own strike.
    const double alone = LevelDb(capture, arrivals[at] + (arrivals[at + 2] - arrivals[at + 1]) + cut, window);
    const double choked = LevelDb(capture, arrivals[at + 2] + cut, window);
    ASSERT_GT(alone, -60) << "the longer sample has ended by then: the kit cannot show its choke";
    // 20 dB less is a tenth of the amplitude.
    EXPECT_LT(choked, alone - 20) << "the second strike did not cut the first";
  }
}

INSTANTIATE_TEST_SUITE_P(
    DebianDrumkits, DrumkitImportTest,
    ::testing::Values(
        KitCase{"Audiophob", KitCase::Pick::Folder, 14, 14, false, false},           // WAV, one layer each
        KitCase{"GMRockKit", KitCase::Pick::Archive, 18, 18, true, false},           // WAV, layered, the newer form
        KitCase{"BJA_Pacific", KitCase::Pick::Document, 32, 14, true, false},        // AIFF, layered
        KitCase{"Millo_MultiLayered2", KitCase::Pick::Folder, 32, 15, true, false},  // FLAC, layered
        KitCase{"VariBreaks", KitCase::Pick::Archive, 16, 16, false, true},          // FLAC, a mute group
        KitCase{"rumpf_kit_z01_h2", KitCase::Pick::Folder, 82, 82, false, false}),   // FLAC, the oldest form
    [](const ::testing::TestParamInfo<KitCase>& info) {
      std::string name = info.param.folder;
      // GoogleTest allows only letters, digits and underscores in these names, so the rest is
      // removed: rumpf_kit_z01_h2 becomes rumpfkitz01h2_Folder. The cast matters because isalnum
      // is undefined for negative char values.
      std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
      return name + "_" + PickName(info.param.pick);
    });

// The DRUMKIT button of a user row saves the kit as a drumkit archive that
// the drum programs' schema accepts, and IMPORT reads it back as the kit.
class DrumkitShareTest : public ProgramTest {};

// One run shares the default kit and imports the archive again. The archive is then unpacked and
// checked against the schema, and the two kit documents in the data folder are compared pad by
// pad.
TEST_F(DrumkitShareTest, TheDefaultKitSharedAsADrumkitIsValidAndComesBack) {
  constexpr const char* kSchema = "/usr/share/hydrogen/data/xsd/drumkit.xsd";
  // Running xmllint for its version shows whether the command exists before the test depends on
  // it.
  if (!fs::exists(kSchema) || RunCommand("xmllint --version 2>&1").code != 0)
    GTEST_SKIP() << "the drumkit schema (package hydrogen-data) or xmllint (libxml2-utils) is not installed";
  const std::string archive = Path("Belvaro.h2drumkit");
  std::ostringstream script;
  script << "wait 6\ntap TopBar/btnKits\nwait 0.5\n";
  for (int bubble = 0; bubble < 4; ++bubble) script << "tap " << kDialog << "/InfoKitParent\n";
  // The target path has to be set before the share button is tapped, and the same path then
  // becomes the picker's answer for the import.
  script << "share " << archive << "\ntap " << kDialog << "/UserList/Content/DefaultKit/ShareDrumkit\nwait 1\n"
         << "pick " << archive << "\ntap " << kDialog << "/btnImport\nwait 2\n"
         << "expect " << kDialog << "/UserList/Content/FromDevice1/Title text Belvaro\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  ASSERT_TRUE(fs::exists(archive)) << outcome.output;
  const Outcome unpacked = RunCommand("tar -xzf '" + archive + "' -C '" + Path("") + "' 2>&1");
  ASSERT_EQ(unpacked.code, 0) << unpacked.output;
  // With --noout only the messages are printed, and a document that breaks the schema gives a
  // non-zero exit code.
  const Outcome valid =
      RunCommand("xmllint --noout --schema " + std::string(kSchema) + " '" + Path("Belvaro/drumkit.xml") + "' 2>&1");
  EXPECT_EQ(valid.code, 0) << valid.output;

  const auto read = [&](const std::string& folder) {
    std::ifstream in(Path("data/" + folder + "/kit.txt"));
    return JsonData::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
  };
  auto original = read("KitDefault");
  auto imported = read("FromDevice1");
  ASSERT_TRUE(original && imported) << outcome.output;
  const auto pads = PadsInOrder(*original);
  const auto back = PadsInOrder(*imported);
  ASSERT_EQ(back.size(), pads.size());
  // Compared by place in the board order, since each kit names its sound files after its own pad
  // ids.
  for (std::size_t i = 0; i < pads.size(); ++i) {
    SCOPED_TRACE(pads[i].id);
    EXPECT_EQ(back[i].text, pads[i].text);
    EXPECT_EQ(back[i].vol, pads[i].vol);
    // Every sample must be equal, so sharing and importing may not change the sound at all.
    EXPECT_EQ(ReadChannels(Path("data/FromDevice1/" + back[i].id + ".wav")),
              ReadChannels(Path("data/KitDefault/" + pads[i].id + ".wav")));
  }
}

}  // namespace
}  // namespace dp
