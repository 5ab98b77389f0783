/*
 * Runs drumkits of other drum programs through the catalogue's import and checks what comes out:
 * the kit document, the converted samples, the toasts and the files on disk. The fixture writes a
 * drumkit folder, may pack it into an archive, hands the path to a scripted picker and steps the
 * engine until the import is idle. Refused and cancelled imports are judged by what they leave
 * behind. The last test goes the other way as well: it shares a kit as a drumkit, validates it
 * against the schema and imports it again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kits/kit_import.h"
#include "kits/kit_share.h"
#include "platform/api_ads.h"
#include "server_kits_fixture.h"
#include "services/archive/tar_archive.h"
#include "services/device/recording_share_sheet.h"
#include "services/device/scripted_file_picker.h"
#include "services/log/log.h"
#include "support/drumkit_files.h"
#include "support/temp_folder.h"
#include "support/wav_file.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

using test::TarMember;

// Each value joins a container with a sample encoding. Imported samples end up in the first of
// these formats, so the other three exercise decoding.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int kAiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_24;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// The older form: layers directly in the instrument, pan as two levels.
constexpr const char* kOlderDrumkit = R"(<drumkit_info>
  <name>Garage &amp; Co</name>
  <author>Rani</author>
  <instrumentList>
    <instrument>
      <id>0</id><name>Kick</name><volume>0.8</volume><gain>0.5</gain>
      <pan_L>1</pan_L><pan_R>0.5</pan_R>
      <layer><filename>kick_soft.flac</filename><min>0</min><max>0.5</max><gain>0.7</gain><pitch>0</pitch></layer>
      <layer><filename>kick_hard.wav</filename><min>0.5</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
    </instrument>
    <instrument>
      <id>1</id><name>Hat closed</name><volume>1</volume><muteGroup>4</muteGroup>
      <layer><filename>hat_closed.aiff</filename><min>0</min><max>1</max><gain>1</gain><pitch>0</pitch></layer>
    </instrument>
    <instrument>
      <id>2</id><name>Hat open</name><volume>1</volume><muteGroup>4</muteGroup>
      <filename>hat_open.ogg</filename>
    </instrument>
  </instrumentList>
</drumkit_info>
)";

// Adds a scripted picker and a recording share sheet to the catalogue, along with helpers that
// build, pack and import drumkits. StartCatalogue has to run before Import, which works through
// kits.
class ForeignKitImportTest : public CatalogueTest {
 protected:
  // The picker and the sheet are ready here although they are declared last, because member
  // initialisers run before the constructor body.
  ForeignKitImportTest() {
    FilePicker::SetCurrent(picker);
    ShareSheet::SetCurrent(sheet);
    EXPECT_TRUE(ApiAds::Init());
  }
  // Both are installed as the current ones through static calls, so they are taken out again
  // before the next test.
  ~ForeignKitImportTest() override {
    FilePicker::SetCurrent(nullptr);
    ShareSheet::SetCurrent(nullptr);
  }

  // A drumkit folder of the older form with samples in four formats.
  std::string MakeDrumkit(const std::string& name, const std::string& xml = kOlderDrumkit) {
    const fs::path folder = root / "kits" / name;
    fs::create_directories(folder);
    std::ofstream(folder / "drumkit.xml") << xml;
    // The arguments after the format are channels, rate and frames. The lengths are picked to be
    // easy to follow: 4800 frames at 48000 Hz, 4410 at 44100 and 2205 at 22050 all last 0.1 s, and
    // 8820 at 44100 last 0.2 s.
    EXPECT_TRUE(test::WriteSample((folder / "kick_soft.flac").string(), kFlac, 1, 48000, 4800));
    EXPECT_TRUE(test::WriteSample((folder / "kick_hard.wav").string(), kWav16, 1, 44100, 4410));
    EXPECT_TRUE(test::WriteSample((folder / "hat_closed.aiff").string(), kAiff, 2, 22050, 2205));
    EXPECT_TRUE(test::WriteSample((folder / "hat_open.ogg").string(), kOgg, 2, 44100, 8820));
    return folder.string();
  }

  // The folder packed as its programs share it: one folder in a tar.gz.
  std::string Pack(const std::string& folder) {
    // The folder gets an entry of its own, and the files follow with its name in front, such as
    // garage/drumkit.xml. Just one level is walked, which suits the flat folders of MakeDrumkit.
    std::vector<TarMember> members{{fs::path(folder).filename().string() + "/", "", TarMember::Kind::Folder}};
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      members.push_back({fs::path(folder).filename().string() + "/" + entry.path().filename().string(),
                         std::string(std::istreambuf_iterator<char>(in), {})});
    }
    const std::string archive = folder + ".h2drumkit";
    EXPECT_TRUE(test::WriteTar(archive, members));
    return archive;
  }

  // Waits for the import to end, whether it worked or not, so callers check toasts and ids for the
  // outcome. The answer has to be set before the controller asks for a file, and the first step
  // lets the import begin before idleness is tested.
  void Import(const std::string& path) {
    picker->Answer(path);
    kits->LoadKitFromDevice();
    Step();
    ASSERT_TRUE(StepUntil([&] { return !kits->Import().IsBusy(); }));
  }

  std::optional<JsonData> Document(const std::string& id) { return User(id).GetDataKitJson(); }

  // Reads the format, rate, channels and length of a file given relative to the data folder; the
  // handle is closed at once as no audio is needed.
  SF_INFO Facts(const std::string& relative) {
    SF_INFO info{};
    if (SNDFILE* file = sf_open((fs::path(dataDir) / relative).c_str(), SFM_READ, &info)) sf_close(file);
    return info;
  }

  // Every kit folder's files, to compare before and after a refusal.
  std::vector<std::string> DataFiles() {
    // Lists names, not contents. Folders are listed too, so even an empty leftover folder shows up
    // as a difference. The settings store and the logs are skipped because they are not part of a
    // kit.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dataDir)) {
      if (entry.path().filename() == "settings.sqlite3" || entry.path().string().find(".log") != std::string::npos)
        continue;
      files.push_back(fs::relative(entry.path(), dataDir).string());
    }
    // Directory iteration has no fixed order, so the lists can be compared only once sorted.
    std::ranges::sort(files);
    return files;
  }

  std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
  std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
};

// Follows one archive all the way: its place in the list, its toast, its pads and its files. The
// kit that was active before stays active.
TEST_F(ForeignKitImportTest, DrumkitArchiveBecomesAnInactiveUserKitWithLayersChokeAndPan) {
  StartCatalogue();
  std::vector<std::string> shown;
  kits->onShowUserKit = [&](const std::string& id) { shown.push_back(id); };
  Import(Pack(MakeDrumkit("garage")));

  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "FromDevice1"}));
  EXPECT_EQ(shown, std::vector<std::string>{"FromDevice1"});
  EXPECT_EQ(kits->KitActiveID, "DefaultKit");
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Imported Garage & Co"});
  // The name is written with an XML entity in the document and arrives decoded.
  EXPECT_EQ(User("FromDevice1").nameKit, "Garage & Co");
  EXPECT_EQ(User("FromDevice1").autor, "Rani");
  auto document = Document("FromDevice1");
  ASSERT_TRUE(document && document->pads_1);
  EXPECT_FALSE(document->pads_2);

  const JsonItemPad& kick = *document->pads_1->a0;
  EXPECT_EQ(kick.id, "pads_1_a0");
  EXPECT_EQ(kick.text, "Kick");
  // Volume and gain of the instrument multiply into a percentage: 0.8 * 0.5 = 0.4, so 40.
  EXPECT_EQ(kick.vol, 40);
  // Left at 1 and right at 0.5 give -50; negative values lean to the left.
  EXPECT_EQ(kick.pan, -50);
  EXPECT_EQ(kick.choke, 0);
  // The layers keep their order from the document, but the one reaching the highest velocity takes
  // the pad's own file name. The softer one, though first, is therefore numbered _2.
  EXPECT_EQ(kick.layers, (std::vector<JsonPadLayer>{{"pads_1_a0_2.wav", 0, 0.5, 0.7}, {"pads_1_a0.wav", 0.5, 1, 1}}));
  const JsonItemPad& closed = *document->pads_1->a1;
  const JsonItemPad& open = *document->pads_1->a2;
  EXPECT_EQ(closed.text, "Hat closed");
  EXPECT_EQ(open.text, "Hat open");
  // Both hats name mute group 4 and come out in choke group 1: what counts is that they share a
  // group, not its original number.
  EXPECT_EQ(closed.choke, 1);
  EXPECT_EQ(open.choke, 1);
  EXPECT_TRUE(closed.layers.empty()) << "one plain layer is the pad's own sound";
  EXPECT_FALSE(document->pads_1->a3);

  // Every sample once, at 44.1 kHz in 16 bits, stereo kept where it was.
  struct Expected {
    const char* file;
    int channels;
    sf_count_t frames;
  };
  // Frame counts follow from the duration at the new rate: 4800 frames at 48000 Hz become 4410 at
  // 44100 Hz, and 2205 at 22050 Hz become 4410 as well.
  for (const Expected& expected : {Expected{"pads_1_a0.wav", 1, 4410}, Expected{"pads_1_a0_2.wav", 1, 4410},
                                   Expected{"pads_1_a1.wav", 2, 4410}, Expected{"pads_1_a2.wav", 2, 8820}}) {
    SCOPED_TRACE(expected.file);
    const SF_INFO info = Facts("FromDevice1/" + std::string(expected.file));
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, expected.channels);
    // Resampling may round the length, so two frames either way are accepted.
    EXPECT_NEAR(static_cast<double>(info.frames), static_cast<double>(expected.frames), 2.0);
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::path(dataDir) / "FromDevice1"))
    files.push_back(entry.path().filename().string());
  std::ranges::sort(files);
  // An exact list also proves that no source sample, such as a .flac, was copied along.
  EXPECT_EQ(files, (std::vector<std::string>{"kit.txt", "pads_1_a0.wav", "pads_1_a0_2.wav", "pads_1_a1.wav",
                                             "pads_1_a2.wav"}));
  EXPECT_FALSE(DataExists("KitFromDevice"));
}

// The picker hands a path: the folder itself or its drumkit.xml will do.
TEST_F(ForeignKitImportTest, ADrumkitFolderOrItsDocumentIsImportedInPlace) {
  StartCatalogue();
  const std::string folder = MakeDrumkit("garage");
  Import(folder);
  // Without one of its samples the kit comes in without that layer.
  fs::remove(folder + "/kick_soft.flac");
  // The path of the document itself is given here. The kit is read afresh from the folder, so the
  // removed sample is now missing.
  Import(folder + "/drumkit.xml");
  // Importing the same drumkit again adds a second kit with the next number and does not replace
  // the first.
  EXPECT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "FromDevice1", "FromDevice2"}));
  EXPECT_EQ(Document("FromDevice1")->pads_1->a0->layers.size(), 2u);
  // The remaining layer keeps its range of 0.5 to 1 and is not widened. It therefore stays in the
  // list, unlike a single layer over the full range, which is dropped in favour of the pad's own
  // sound.
  EXPECT_EQ(Document("FromDevice2")->pads_1->a0->layers, (std::vector<JsonPadLayer>{{"pads_1_a0.wav", 0.5, 1, 1}}));
  // One loss is spelled out in the toast; several are only counted, as the next test shows.
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Imported Garage & Co",
                                                "Imported Garage & Co without: sample kick_soft.flac of instrument "
                                                "Kick missing"}));
  EXPECT_TRUE(fs::exists(folder + "/kick_hard.wav")) << "the picked kit is left as it was";
}

// What cannot be read is left out, named in the toast and the log.
TEST_F(ForeignKitImportTest, MissingSamplesEmptyInstrumentsAndTooManyPadsAreLeftOutWithNotes) {
  StartCatalogue();
  // Three instruments without a usable sample come first, to show that they take up no pad. The 33
  // toms after them all use kick_hard.wav, which MakeDrumkit writes whatever document it is given.
  std::string xml = "<drumkit_info><name>Big</name><instrumentList>";
  xml += "<instrument><name>Ghost</name><filename>gone.wav</filename></instrument>";
  xml += "<instrument><name>Empty</name></instrument>";
  xml += "<instrument><name>Escape</name><filename>../../outside.wav</filename></instrument>";
  for (int i = 0; i < 33; ++i)
    xml += "<instrument><name>Tom " + std::to_string(i) + "</name><filename>kick_hard.wav</filename></instrument>";
  xml += "</instrumentList></drumkit_info>";
  // The capture has to exist before the import whose messages it is to hold.
  LogCapture log;
  Import(MakeDrumkit("big", xml));

  ASSERT_EQ(UserIds().size(), 2u);
  auto document = Document("FromDevice1");
  ASSERT_TRUE(document && document->pads_1 && document->pads_2);
  EXPECT_EQ(document->pads_1->a0->text, "Tom 0");
  // Tom 29 is the thirtieth instrument with a sample and takes the last pad, c4 of the second
  // page. Toms 30 to 32 find no room, hence the 3 in the note below.
  EXPECT_EQ(document->pads_2->c4->text, "Tom 29");
  ASSERT_EQ(Toasts().size(), 1u);
  const std::string toast = Toasts()[0];
  EXPECT_TRUE(toast.starts_with("Imported Big: ")) << toast;
  EXPECT_TRUE(toast.ends_with(" pieces left out (the log names them)")) << toast;
  for (const char* note : {"sample gone.wav of instrument Ghost missing", "instrument Ghost left out: it has no sample",
                           "sample \"../../outside.wav\" of instrument Escape left out",
                           "3 instruments left out: a kit has at most 30 pads"}) {
    EXPECT_TRUE(log.Has(LogLevel::Warning, note)) << note;
  }
  // A placeholder that names no sample loses nothing: the log says so, the
  // toast does not count it.
  EXPECT_TRUE(log.Has(LogLevel::Information, "instrument Empty left out: it names no sample"));
  EXPECT_FALSE(log.Has(LogLevel::Warning, "instrument Empty"));
}

// A drumkit that cannot be read adds no kit, changes no kit folder and
// leaves nothing of itself.
TEST_F(ForeignKitImportTest, BrokenAndHostileDrumkitsAreRefusedLeavingEverythingAsItWas) {
  StartCatalogue();
  const fs::path work = root / "hostile";
  fs::create_directories(work);
  // The name serves as both the archive's file name and the trace label, so it has to be unique
  // and fit for a path.
  struct Case {
    const char* name;
    std::vector<TarMember> members;
    const char* why;  // in the toast, after "File error "
  };
  // A real WAV file is written and read back as bytes, so that it can be put into the archives as
  // a member.
  const std::string sample = [] {
    test::TempFolder folder("sample");
    test::WriteSample(folder.At("s.wav"), kWav16, 1, 44100, 441);
    std::ifstream in(folder.At("s.wav"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // A valid document naming s.wav. In the cases that use it, the refusal has to come from the
  // other members of the archive.
  const std::string good =
      "<drumkit_info><instrumentList><instrument><name>K</name><filename>s.wav</filename>"
      "</instrument></instrumentList></drumkit_info>";
  const std::vector<Case> cases = {
      {"broken_xml",
       {{"k/drumkit.xml", "<drumkit_info><name>K</name>\n<instrumentList>"}, {"k/s.wav", sample}},
       "is not well-formed XML at line 2"},
      {"not_a_drumkit", {{"k/drumkit.xml", "<song><name>K</name></song>"}, {"k/s.wav", sample}}, "is no drumkit"},
      {"no_document", {{"k/s.wav", sample}}, "holds no drumkit.xml"},
      {"doctype",
       {{"k/drumkit.xml", "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><drumkit_info/>"}},
       "document type declaration"},
      {"climbs_out", {{"k/drumkit.xml", good}, {"k/../../escaped.wav", sample}}, "\"..\" path component"},
      {"absolute", {{"k/drumkit.xml", good}, {"/tmp/absolute.wav", sample}}, "absolute path"},
      {"symlink", {{"k/drumkit.xml", good}, {"k/s.wav", "/etc/passwd", TarMember::Kind::Symlink}}, "link"},
      {"hardlink", {{"k/drumkit.xml", good}, {"k/s.wav", "k/drumkit.xml", TarMember::Kind::Hardlink}}, "link"},
      {"fifo", {{"k/drumkit.xml", good}, {"k/s.wav", "", TarMember::Kind::Fifo}}, "not a file or a folder"},
      {"duplicate", {{"k/drumkit.xml", good}, {"k/s.wav", sample}, {"k/s.wav", sample}}, "duplicate name"},
      {"no_sample_read", {{"k/drumkit.xml", good}, {"k/s.wav", "RIFF junk"}}, "none of the kit's samples"},
  };
  // Taken after the catalogue has started, so that files written at startup do not count as traces
  // of an import.
  std::vector<std::string> before = DataFiles();
  std::vector<std::string> expectedToasts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = (work / (std::string(c.name) + ".h2drumkit")).string();
    ASSERT_TRUE(test::WriteTar(archive, c.members));
    // Drops the toasts of the case before, so that exactly one is expected each time.
    bridge->Clear();
    Import(archive);
    ASSERT_EQ(Toasts().size(), 1u);
    EXPECT_TRUE(Toasts()[0].starts_with("File error ")) << Toasts()[0];
    EXPECT_NE(Toasts()[0].find(c.why), std::string::npos) << Toasts()[0];
    EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
    // Compared after every case, so a leftover is reported under the case that caused it.
    EXPECT_EQ(DataFiles(), before);
    EXPECT_FALSE(fs::exists(root / "escaped.wav"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.wav"));
  }
}

// Both documents are bare drumkit_info elements, so the words looked for in the toasts show that
// the size limits, not the document, ended the import.
TEST_F(ForeignKitImportTest, TooManyEntriesOrBytesAreRefusedBeforeTheKitIsRead) {
  StartCatalogue();
  std::vector<TarMember> many{{"k/drumkit.xml", "<drumkit_info/>"}};
  // Counting up to and including the limit gives one file more than allowed, and the document is a
  // further entry. With a limit of 10 the archive would hold 12.
  for (std::size_t i = 0; i <= KitController::GetKitArchiveLimits().maxEntries; ++i)
    many.push_back({"k/f" + std::to_string(i), "x"});
  const std::string manyPath = (root / "many.h2drumkit").string();
  ASSERT_TRUE(test::WriteTar(manyPath, many));
  Import(manyPath);
  // A sample past the cap of one entry: zeros compress to next to nothing.
  const std::string hugePath = (root / "huge.h2drumkit").string();
  // One byte past the limit for a single entry is the smallest size that has to be refused.
  ASSERT_TRUE(test::WriteTar(
      hugePath, {{"k/drumkit.xml", "<drumkit_info/>"},
                 {"k/big.wav", std::string(KitController::GetKitArchiveLimits().maxEntryBytes + 1, '\0')}}));
  Import(hugePath);
  // The toasts are not cleared between the imports, so they stand in the order of the two calls.
  ASSERT_EQ(Toasts().size(), 2u);
  EXPECT_NE(Toasts()[0].find("entries"), std::string::npos) << Toasts()[0];
  EXPECT_NE(Toasts()[1].find("bytes"), std::string::npos) << Toasts()[1];
  EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
  EXPECT_FALSE(DataExists("KitFromDevice"));
}

TEST_F(ForeignKitImportTest, ACancelledImportLeavesNothingBehind) {
  StartCatalogue();
  const std::string archive = Pack(MakeDrumkit("garage"));
  LogCapture log;
  // The steps of Import are written out here, because that helper would run the import to its end.
  // A single step leaves it begun but not finished.
  picker->Answer(archive);
  kits->LoadKitFromDevice();
  Step();
  ASSERT_TRUE(kits->Import().IsBusy());
  ASSERT_TRUE(kits->Import().Progress());
  // Cancelling does not end the work at once; the engine has to be stepped until the import
  // reports idle before its traces can be checked.
  kits->Import().Cancel();
  ASSERT_TRUE(StepUntil([&] { return !kits->Import().IsBusy(); }));
  // The user asked for the cancellation, so it is noted in the log and not in a toast.
  EXPECT_TRUE(Toasts().empty());
  EXPECT_EQ(UserIds(), std::vector<std::string>{"DefaultKit"});
  EXPECT_FALSE(DataExists("KitFromDevice"));
  EXPECT_FALSE(DataExists("FromDevice1"));
  EXPECT_TRUE(log.Has("cancelled"));
}

// The schema the drum programs of the desktop ship for their drumkits.
constexpr const char* kDrumkitSchema = "/usr/share/hydrogen/data/xsd/drumkit.xsd";

// What xmllint says of document against the schema, and whether it is valid.
std::pair<bool, std::string> Validate(const std::string& document) {
  // The errors of xmllint go to its error stream, so 2>&1 brings them into the pipe. The quotes
  // let the path hold spaces and an ampersand, but it must not hold a single quote itself.
  std::string output;
  FILE* pipe =
      ::popen(("xmllint --noout --schema '" + std::string(kDrumkitSchema) + "' '" + document + "' 2>&1").c_str(), "r");
  if (!pipe) return {false, "xmllint did not start"};
  char buffer[4096];
  // Reads until the program closes its output; an exit status of 0 from pclose then means the
  // document is valid.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  return {::pclose(pipe) == 0, output};
}

// A kit shared as a drumkit is valid against the drum programs' schema and
// imports back as the same kit: names, layers, choke, pan, pitch, sounds.
TEST_F(ForeignKitImportTest, AKitSharedAsADrumkitIsValidAndImportsBackEqual) {
  // Both are optional tools of the desktop, so the test is skipped where either is absent.
  if (!fs::exists(kDrumkitSchema) || std::system("xmllint --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "the drumkit schema (package hydrogen-data) or xmllint (libxml2-utils) is not installed";
  StartCatalogue();
  JsonData document;
  document.id = "UserKit_1";
  // The name holds characters that need escaping in XML and some that do not suit a file name.
  document.name = "Tabla <Pagi> & \"Sore\"";
  document.author = "Rani";
  document.pads_1.emplace();
  fs::create_directories(fs::path(dataDir) / "UserKit_1");
  const std::vector<std::string> labels = {"Dha", "Na", "Tin", "Ghe"};
  // Pads differ in colour, volume, length and channels, so a mix-up would show: volumes run 80,
  // 70, 60, 50, lengths 2000 to 2300 frames, and channels alternate between 1 and 2.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    JsonItemPad pad;
    pad.id = "pads_1_" + std::string(PadName(static_cast<Pad>(i)));
    pad.color = static_cast<std::int32_t>(i);
    pad.vol = 80 - 10 * static_cast<int>(i);
    pad.text = labels[i];
    ASSERT_TRUE(test::WriteSample(dataDir + "/UserKit_1/" + pad.id + ".wav", kWav16, 1 + i % 2, 44100,
                                  2000 + 100 * static_cast<int>(i), 200.0 + 50 * i));
    document.pads_1->At(static_cast<Pad>(i)) = pad;
  }
  JsonItemPad& dha = *document.pads_1->a0;
  dha.pitch = -3.5;
  dha.pan = -30;
  // The two layers meet at 0.4. The upper one already uses the pad's own file, which is where the
  // import puts the loudest layer.
  dha.layers = {{"soft.wav", 0, 0.4, 0.9}, {"pads_1_a0.wav", 0.4, 1, 1.25}};
  ASSERT_TRUE(test::WriteSample(dataDir + "/UserKit_1/soft.wav", kWav16, 1, 44100, 1500, 150.0, 0.3));
  // Groups are numbered from 1 in pad order, so they can come back equal even though an import
  // gives groups its own numbers.
  document.pads_1->a1->choke = 1;
  document.pads_1->a2->choke = 1;
  document.pads_1->a3->choke = 2;
  document.pads_1->a3->pan = 100;
  WriteData("UserKit_1/kit.txt", document.ToJson());
  // The folder was written after the catalogue had loaded, so the kit is added to the user list by
  // hand before it is shared.
  kits->CreateObjUserItem({"UserKit_1", document.name, "Rani", "UserKit_1", "", ""});
  kits->ChangePosItemKit();
  kits->SaveListKitUser();

  kits->ShareDrumkit("UserKit_1");
  ASSERT_EQ(sheet->Requests().size(), 1u);
  const std::string shared = sheet->Requests()[0].filePath;
  // The file name loses the angle brackets and double quotes but keeps the ampersand; the text
  // sent along keeps the full name.
  EXPECT_EQ(shared, dataDir + "/ShareKit/Tabla Pagi & Sore.h2drumkit");
  EXPECT_EQ(sheet->Requests()[0].text, "Name Kit : " + document.name + "\nAuthor : User");
  const std::string unpacked = (root / "unpacked").string();
  ASSERT_TRUE(TarArchive::Unpack(shared, unpacked));
  const std::string xml = unpacked + "/Tabla Pagi & Sore/drumkit.xml";
  const auto [isValid, why] = Validate(xml);
  EXPECT_TRUE(isValid) << why;

  const std::string received = (root / "received.h2drumkit").string();
  // The import reads a copy outside the share folder, as if the file had come from another device.
  ASSERT_TRUE(Files::Copy(shared, received));
  Import(received);
  auto imported = Document("FromDevice1");
  ASSERT_TRUE(imported && imported->pads_1);
  // The ids differ by design, so name, author and pads are compared one by one and not the whole
  // documents.
  EXPECT_EQ(imported->name, document.name);
  EXPECT_EQ(imported->author, "Rani");
  EXPECT_FALSE(imported->pads_2);
  // The soft layer's file is named by its pad now; all else is as it was.
  JsonData expected = document;
  expected.pads_1->a0->layers[0].sound = "pads_1_a0_2.wav";
  // Going through every pad also shows that the eleven unused ones stayed empty.
  for (Pad pad : kAllPads) {
    SCOPED_TRACE(std::string(PadName(pad)));
    EXPECT_EQ(imported->pads_1->At(pad), expected.pads_1->At(pad));
  }
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"pads_1_a0.wav", "pads_1_a0.wav"},
                                                                                 {"soft.wav", "pads_1_a0_2.wav"},
                                                                                 {"pads_1_a1.wav", "pads_1_a1.wav"},
                                                                                 {"pads_1_a2.wav", "pads_1_a2.wav"},
                                                                                 {"pads_1_a3.wav", "pads_1_a3.wav"}}) {
    SCOPED_TRACE(from);
    const auto original = ReadChannels(dataDir + "/UserKit_1/" + from);
    // Without this check, two unreadable files would count as equal.
    ASSERT_FALSE(original.empty());
    // The samples already have the target rate and depth, so the audio has to match exactly, with
    // no tolerance for resampling.
    EXPECT_EQ(ReadChannels(dataDir + "/FromDevice1/" + to), original);
  }
  EXPECT_FALSE(DataExists("ShareKit/drumkit"));
}

}  // namespace
}  // namespace dp
