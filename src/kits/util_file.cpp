/*
 * Wraps the file service for the kit code. The file and folder helpers look at what is on disk
 * first, then make one call and reduce its outcome to a bool or to nothing, so a caller can't
 * learn why a call failed. The image helpers return the error as a value instead: ScaleTexture
 * builds a new image in memory, and SaveTextureAsPNG encodes an image and writes it. No state is
 * kept between calls.
 */
#include "kits/util_file.h"

#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {

bool UtilFile::DeleteAllFilesInDirectory(const std::string& dirPath) {
  if (!Files::IsFolder(dirPath)) return false;
  auto files = Files::ListFiles(dirPath);
  // A failed listing ends here just like an empty one, so false does not tell the two apart.
  if (!files || files->empty()) return false;
  if (auto deleted = Files::DeleteRecursive(dirPath); !deleted) {
    Log::Error(deleted.error().message);
    return false;
  }
  return true;
}

bool UtilFile::Copy(const std::string& source, const std::string& dest) {
  if (!Files::IsFile(source)) return false;
  return Files::Copy(source, dest).has_value();
}

void UtilFile::DeleteIfExits(const std::string& filePath) {
  if (Files::IsFile(filePath)) (void)Files::Delete(filePath);
}

void UtilFile::CreateDir(const std::string& path) {
  if (!Files::IsFolder(path)) (void)Files::CreateFolders(path);
}

Result<Image> UtilFile::ScaleTexture(const Image& source, int targetWidth, int targetHeight) {
  if (source.IsEmpty()) return Fail("ScaleTexture: the source image is empty");
  if (targetWidth <= 0 || targetHeight <= 0) {
    return Fail("ScaleTexture: bad target size " + std::to_string(targetWidth) + "x" + std::to_string(targetHeight));
  }
  Image result = Image::Blank(targetWidth, targetHeight);
  const float sourceWidth = static_cast<float>(source.width);
  const float sourceHeight = static_cast<float>(source.height);
  // The source width cancels out, leaving 1 / targetWidth. A target 50 pixels wide gives 0.02, so
  // u runs from 0 to 0.98 and never reaches 1.
  const float stepU = (1.0f / sourceWidth) * (sourceWidth / static_cast<float>(targetWidth));
  const float stepV = (1.0f / sourceHeight) * (sourceHeight / static_cast<float>(targetHeight));
  const int count = targetWidth * targetHeight;
  for (int i = 0; i < count; ++i) {
    int x = i % targetWidth;
    int y = i / targetWidth;
    result.SetPixel(x, y, source.SampleBilinear(stepU * static_cast<float>(x), stepV * static_cast<float>(y)));
  }
  return result;
}

Status UtilFile::SaveTextureAsPNG(const Image& image, const std::string& fullPath) {
  auto png = EncodePng(image);
  if (!png) return Fail("SaveTextureAsPNG " + fullPath + ": " + png.error().message);
  return Files::WriteBytes(fullPath, *png);
}

}  // namespace dp
