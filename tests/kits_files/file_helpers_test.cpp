/*
 * Checks the small file, folder and picture helpers on real files in a temporary folder. Many
 * cases are failures: a helper must answer with false or an error, or do nothing, and must leave
 * the files around it alone. SetUp() points the process-wide data path at the folder and
 * TearDown() clears it, so no test sees another's path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kits/app_utils.h"
#include "kits/util_file.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "support/temp_folder.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

class FileHelpersTest : public testing::Test {
 protected:
  // The path is given with a slash at its end on purpose; PersistentDataPath() is later expected
  // to return it without one.
  void SetUp() override { AppUtils::SetPersistentDataPath(root_.string() + "/"); }
  void TearDown() override { AppUtils::SetPersistentDataPath(""); }
  std::string At(const std::string& name) const { return folder_.At(name); }
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories((root_ / name).parent_path());
    ASSERT_TRUE(Files::WriteText(At(name), text));
  }

  test::TempFolder folder_{"kits_files"};
  // Refers into folder_, so it has to be declared after it: members are built in the order of
  // their declaration.
  const fs::path& root_ = folder_.Path();
};

TEST_F(FileHelpersTest, DeleteAllFilesInDirectoryNeedsAFileAtTheTop) {
  // The only file lies one level down. With none directly in the folder, the call refuses and
  // deletes nothing.
  Write("onlyfolders/sub/deep.wav", "x");
  EXPECT_FALSE(UtilFile::DeleteAllFilesInDirectory(At("onlyfolders")));
  EXPECT_TRUE(Files::Exists(At("onlyfolders/sub/deep.wav")));

  EXPECT_FALSE(UtilFile::DeleteAllFilesInDirectory(At("missing")));
  Write("plainfile", "x");
  EXPECT_FALSE(UtilFile::DeleteAllFilesInDirectory(At("plainfile")));
  EXPECT_TRUE(Files::Exists(At("plainfile")));

  Write("kit/kit.txt", "{}");
  Write("kit/sub/deep.wav", "x");
  // One file at the top is enough for the whole tree to go, the subfolder included. A slash at the
  // end of the path is accepted.
  EXPECT_TRUE(UtilFile::DeleteAllFilesInDirectory(At("kit") + "/"));
  EXPECT_FALSE(Files::Exists(At("kit")));
}

TEST_F(FileHelpersTest, CopyDeleteAndCreateSwallowTheCommonFailures) {
  EXPECT_FALSE(UtilFile::Copy(At("none.wav"), At("dest.wav")));
  EXPECT_FALSE(Files::Exists(At("dest.wav")));
  Write("a.wav", "new");
  // Longer than the new text, so a copy that did not shorten the file would leave the old ending
  // behind.
  Write("dest.wav", "old content");
  EXPECT_TRUE(UtilFile::Copy(At("a.wav"), At("dest.wav")));
  EXPECT_EQ(Files::ReadText(At("dest.wav")).value(), "new");
  // The target's folder is not created by the copy, so this fails.
  EXPECT_FALSE(UtilFile::Copy(At("a.wav"), At("nofolder/dest.wav")));

  UtilFile::DeleteIfExits(At("a.wav"));
  // The second call meets a file that is already gone and must pass quietly.
  UtilFile::DeleteIfExits(At("a.wav"));
  EXPECT_FALSE(Files::Exists(At("a.wav")));
  Write("folder/inner.txt", "kept");
  UtilFile::DeleteIfExits(At("folder"));  // a folder is not a file: left alone
  EXPECT_TRUE(Files::Exists(At("folder/inner.txt")));

  UtilFile::CreateDir(At("x/y/z"));
  EXPECT_TRUE(Files::IsFolder(At("x/y/z")));
  UtilFile::CreateDir(At("dest.wav/sub"));  // blocked by a file: swallowed
  EXPECT_TRUE(Files::IsFile(At("dest.wav")));
}

TEST_F(FileHelpersTest, ScaleTextureSamplesWithoutAHalfPixelOffset) {
  Image source = Image::Blank(4, 4);
  for (int y = 0; y < 4; ++y) {
    // Gives each of the 16 pixels its own colour, so a sample taken from the wrong place cannot
    // match. The values stay within a byte: x * 60 reaches 180, and the blue part falls no lower
    // than 255 - 30 - 120 = 105.
    for (int x = 0; x < 4; ++x) source.SetPixel(x, y, Color::FromBytes(x * 60, y * 60, 255 - x * 10 - y * 40));
  }
  auto scaled = UtilFile::ScaleTexture(source, 2, 2);
  ASSERT_TRUE(scaled) << scaled.error().message;
  ASSERT_EQ(scaled->width, 2);
  ASSERT_EQ(scaled->height, 2);
  // (0,0), (0.5,0), (0,0.5), (0.5,0.5) land exactly on source pixels 0 and 2.
  EXPECT_EQ(scaled->GetPixel(0, 0), source.GetPixel(0, 0));
  // Output x = 1 of 2 is 0.5, and 0.5 * 4 = 2. Sampling at pixel centres would give 1.5 / 2 * 4 -
  // 0.5 = 2.5, a mix of pixels 2 and 3.
  EXPECT_EQ(scaled->GetPixel(1, 0), source.GetPixel(2, 0));
  EXPECT_EQ(scaled->GetPixel(0, 1), source.GetPixel(0, 2));
  EXPECT_EQ(scaled->GetPixel(1, 1), source.GetPixel(2, 2));

  // A target without width and a source without pixels are both refused with an error.
  EXPECT_FALSE(UtilFile::ScaleTexture(source, 0, 2));
  EXPECT_FALSE(UtilFile::ScaleTexture(Image{}, 2, 2));
}

TEST_F(FileHelpersTest, SaveTextureAsPNGReplacesTheFileWithADecodablePng) {
  Image image = Image::Blank(3, 2, Color::FromBytes(10, 20, 30, 255));
  // A half-transparent pixel beside opaque ones: the exact comparison below also covers alpha and
  // colours that must not be scaled by it.
  image.SetPixel(2, 1, Color::FromBytes(200, 100, 0, 128));
  Write("kit/SkinPad_1.png", "an older skin");
  ASSERT_TRUE(UtilFile::SaveTextureAsPNG(image, At("kit/SkinPad_1.png")));
  auto loaded = LoadImageFile(At("kit/SkinPad_1.png"));
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->rgba, image.rgba);
  EXPECT_FALSE(UtilFile::SaveTextureAsPNG(image, At("missing/SkinPad_1.png")));
}

TEST_F(FileHelpersTest, AppFoldersAndTheTemporaryDocument) {
  EXPECT_EQ(AppUtils::PersistentDataPath(), root_.string());
  EXPECT_EQ(AppUtils::GetFolderData(), root_.string() + "/data/");
  EXPECT_EQ(AppUtils::GetFolderFileSementara(), root_.string() + "/data/kit_save_temp.txt");
  EXPECT_EQ(AppUtils::GetDefaultKitFolder(), root_.string() + "/kit0/");

  // Two layers of result: no file is a success holding an empty optional, while a file that cannot
  // be parsed is an error whose message names it.
  auto none = AppUtils::GetDataSaveTemp();
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  Write("data/kit_save_temp.txt", R"({"name":"Temp","pads_1":{}})");
  auto saved = AppUtils::GetDataSaveTemp();
  ASSERT_TRUE(saved);
  ASSERT_TRUE(saved->has_value());
  EXPECT_EQ((*saved)->name, "Temp");

  Write("data/kit_save_temp.txt", "{broken");
  auto broken = AppUtils::GetDataSaveTemp();
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().message.find("kit_save_temp.txt"), std::string::npos);
}

}  // namespace
}  // namespace dp
