// Pictures of the packaged content are read off the main thread when the
// window loop asks: the frame goes on without them and a later one has them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/sdl_backend.h"
#include "app/sdl_handles.h"
#include "app/texture_cache.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

// Asks for a good and a broken picture in the mode that does not wait, calling ForResource until
// it stops reporting a load, then for a third in the mode that waits.
TEST(TextureCache, ReadsPicturesAheadWithoutWaiting) {
  // The process id keeps test processes running side by side out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("drumpads_textures_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto png = EncodePng(Image::Blank(4, 3, {1, 0, 0, 1}));
  ASSERT_TRUE(png);
  ASSERT_TRUE(Files::WriteBytes((folder / "red.png").string(), *png));
  // Three bytes that are no PNG: the file can be read but not decoded.
  ASSERT_TRUE(Files::WriteBytes((folder / "broken.png").string(), std::vector<std::uint8_t>{1, 2, 3}));

  SdlSurface output(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGB888));
  SdlRenderer renderer(SDL_CreateSoftwareRenderer(output.get()));
  ASSERT_TRUE(renderer);
  TextureCache textures(renderer.get(), folder.string());
  textures.SetWaitsForFiles(false);
  LogCapture log;
  Log::SetQuiet(true);
  for (const char* name : {"red.png", "broken.png"}) {
    SCOPED_TRACE(name);
    bool isLoading = false;
    SDL_Texture* texture = nullptr;
    // The deadline turns a load that never ends into a failed check instead of a hung test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      // A null texture alone is not an answer: with isLoading true it means ask again, with
      // isLoading false it means the picture failed for good.
      texture = textures.ForResource(name, isLoading);
      if (isLoading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (isLoading && std::chrono::steady_clock::now() < giveUp);
    ASSERT_FALSE(isLoading);
    if (std::string(name) == "red.png") {
      ASSERT_NE(texture, nullptr);
      int width = 0;
      int height = 0;
      SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
      EXPECT_EQ(width, 4);
      EXPECT_EQ(height, 3);
      EXPECT_EQ(textures.ForResource(name, isLoading), texture) << "read once, kept";
    } else {
      EXPECT_EQ(texture, nullptr) << "drawn as its tint";
      EXPECT_TRUE(log.Has(LogLevel::Error, "broken.png"));
    }
  }
  // Waiting, as a screenshot does: the picture is there on the first call.
  textures.SetWaitsForFiles(true);
  ASSERT_TRUE(Files::WriteBytes((folder / "later.png").string(), *png));
  // Starts as true so that the check below proves the call itself set it to false.
  bool isLoading = true;
  EXPECT_NE(textures.ForResource("later.png", isLoading), nullptr);
  EXPECT_FALSE(isLoading);
  // Quiet is set on Log as a whole, so it is put back for the tests that follow.
  Log::SetQuiet(false);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dp
