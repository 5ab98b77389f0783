/*
 * Runs whole imports, from a picked path to the kit in the data folder and the toast shown for it.
 * Each test builds its source on disk outside the data folder or copies it there, calls
 * StartCatalogue, and then hands the path to Import, which steps the engine until the work is
 * over. The results are read from kit.txt, the sample files, the list of user kits and the calls
 * recorded by the bridge.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kits/kit_import.h"
#include "platform/api_ads.h"
#include "server_kits_fixture.h"
#include "services/device/scripted_file_picker.h"
#include "services/log/log.h"
#include "services/zip/zip_archive.h"
#include "support/drumkit_files.h"
#include "support/sfz_fixture.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

class SfzImportTest : public CatalogueTest {
 protected:
  SfzImportTest() {
    FilePicker::SetCurrent(picker);
    EXPECT_TRUE(ApiAds::Init());
  }
  ~SfzImportTest() override { FilePicker::SetCurrent(nullptr); }

  // Gives the path straight to OnPicked, as if the file picker had just returned it. Imports run
  // one at a time, since this waits until the importer is no longer busy.
  void Import(const std::string& path) {
    kits->Import().OnPicked(path);
    ASSERT_TRUE(StepUntil([&] { return !kits->Import().IsBusy(); }));
  }

  nlohmann::json Document(const std::string& id) {
    std::ifstream in(fs::path(dataDir) / id / "kit.txt");
    // With no callback and exceptions turned off, a missing or malformed file gives a discarded
    // value, for which is_object() is false, instead of throwing.
    return nlohmann::json::parse(in, nullptr, false);
  }

  std::vector<std::string> Toasts() const {
    std::vector<std::string> texts;
    for (const auto& call : bridge->CallsOf("ShowToast")) {
      // A toast whose first argument is not a text is passed over; one without arguments makes
      // at() throw.
      if (auto* text = std::get_if<std::string>(&call.args.at(0))) texts.push_back(*text);
    }
    return texts;
  }

  // Every file of one folder and below, named relative to it.
  static std::vector<test::TarMember> Members(const fs::path& folder, const std::string& prefix) {
    std::vector<test::TarMember> members;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // The prefix needs its own closing slash: "Sines/" and samples/a.wav give
      // Sines/samples/a.wav.
      const std::string name = prefix + fs::relative(entry.path(), folder).string();
      if (entry.is_directory()) {
        // The iterator reaches a folder before what lies in it, so the archive lists it first too.
        members.push_back({name + "/", "", test::TarMember::Kind::Folder});
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      members.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
    }
    return members;
  }

  std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
};

// The instrument comes in every form it is shared in: the file, its folder,
// a zip of the folder's contents, a tar.gz of the folder itself.
TEST_F(SfzImportTest, AnInstrumentInEveryFormBecomesAKitOfItsKeys) {
  StartCatalogue();
  const fs::path source = root / "shared" / "Sines";
  const std::string sfz = test::WriteSfzFixture(source);
  const std::string zip = (root / "shared" / "Sines.zip").string();
  ASSERT_TRUE(ZipArchive::PackFolder(source.string(), zip));
  const std::string tar = (root / "shared" / "Sines.tar.gz").string();
  ASSERT_TRUE(test::WriteTar(tar, Members(source, "Sines/")));
  const std::string forms[] = {sfz, source.string(), zip, tar};

  // Each import ends before the next begins, so the numbers in FromDevice1 to FromDevice4 follow
  // the order of `forms`.
  for (const std::string& form : forms) Import(form);
  ASSERT_EQ(UserIds(),
            (std::vector<std::string>{"DefaultKit", "FromDevice1", "FromDevice2", "FromDevice3", "FromDevice4"}));
  for (int n = 1; n <= 4; ++n) {
    const std::string id = "FromDevice" + std::to_string(n);
    SCOPED_TRACE(forms[n - 1]);
    const nlohmann::json document = Document(id);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document["name"], "Sines");
    // Pads are filled in the order of the keys: the four keys of the instrument land on a0 to a3.
    const nlohmann::json& pads = document["pads_1"];
    EXPECT_EQ(pads["a0"]["layers"].size(), 2u) << "the kick's two velocity layers";
    EXPECT_EQ(pads["a1"]["layers"].size(), 3u) << "the snare's three turns";
    EXPECT_EQ(pads["a2"]["choke"], 1);
    EXPECT_EQ(pads["a3"]["choke"], 1);
    EXPECT_EQ(pads["a3"]["pan"], -30);
    EXPECT_FALSE(pads.contains("a4")) << "four keys, four pads";
    for (const char* pad : {"a0", "a1", "a2", "a3"})
      EXPECT_TRUE(fs::exists(fs::path(dataDir) / id / ("pads_1_" + std::string(pad) + ".wav")));
  }
  // Comparing the whole list also rules out a fifth toast or one with a note added to it.
  EXPECT_EQ(Toasts(), std::vector<std::string>(4, "Imported Sines")) << "nothing was left out";
  // The scratch folder must be gone after the last import, whichever form it unpacked.
  EXPECT_FALSE(fs::exists(fs::path(dataDir) / KitImport::kScratchFolder));
}

// Samples are held to the archive's root: a path that climbs out of it is
// left out with a note, the rest imported.
TEST_F(SfzImportTest, AnArchivedInstrumentReachesNoSampleOutsideIt) {
  StartCatalogue();
  const fs::path source = root / "shared" / "Up";
  // The instrument sits one folder below the archive's root. From Up/inner, one step up would
  // still be inside; the two steps of ../../outside.wav leave it.
  test::WriteSfzFixture(source / "inner");
  // The fixture's own instrument is removed, so Up.sfz is the only one the importer can find.
  fs::remove(source / "inner" / "Sines.sfz");
  std::ofstream(source / "inner" / "Up.sfz") << "<region> key=36 sample=samples/kick_hard.wav\n"
                                                "<region> key=37 sample=../../outside.wav\n";
  // The file really exists beside the source folder, but the zip is packed from Up alone and
  // doesn't contain it.
  ASSERT_TRUE(test::WriteSine((root / "shared" / "outside.wav").string(), 500, 0.1, 44100));
  const std::string zip = (root / "shared" / "Up.zip").string();
  ASSERT_TRUE(ZipArchive::PackFolder(source.string(), zip));
  LogCapture log;
  Import(zip);
  ASSERT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "FromDevice1"}));
  const nlohmann::json pads = Document("FromDevice1")["pads_1"];
  EXPECT_TRUE(pads.contains("a0"));
  // Key 37 would have taken the second pad; without its sample it takes none.
  EXPECT_FALSE(pads.contains("a1"));
  ASSERT_EQ(Toasts().size(), 1u);
  EXPECT_NE(Toasts()[0].find("sample ../../outside.wav lies outside the instrument's folder"), std::string::npos)
      << Toasts()[0];
}

// A kit folder of ours, dropped from the desktop, is imported as its archive would be.
TEST_F(SfzImportTest, AKitFolderOfOursIsImportedAsItsArchiveWouldBe) {
  StartCatalogue();
  JsonData document = MakeKit("Mine");
  // MakeKit names the kit "Mine name"; the shorter name is the one looked for in the list below.
  document.name = "Mine";
  WriteData("Mine/kit.txt", document.ToJson());
  // Not a playable sound, just bytes to recognise: the import has to carry them over unchanged.
  WriteData("Mine/pads_1_a0.wav", "RIFF-mine");
  const std::string folder = (root / "elsewhere" / "Mine").string();
  // fs::copy creates the last folder of the target but not its parents. Without options it copies
  // the files directly in the folder and no subfolders, which is enough for this kit.
  fs::create_directories(root / "elsewhere");
  fs::copy(fs::path(dataDir) / "Mine", folder);
  Import(folder);
  ASSERT_EQ(UserIds(), (std::vector<std::string>{"DefaultKit", "FromDevice1"}));
  EXPECT_EQ(ReadData("FromDevice1/pads_1_a0.wav"), "RIFF-mine");
  EXPECT_EQ(User("FromDevice1").nameKit, "Mine");
  EXPECT_TRUE(fs::exists(folder + "/kit.txt")) << "the folder dropped stays as it was";
}

}  // namespace
}  // namespace dp
