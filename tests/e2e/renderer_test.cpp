// The headless window draws the tree: fills with their tint, the pressed tint
// of a button, rows cut to their scroll list, and a picture it cannot load
// drawn as its tint with a log line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/window.h"
#include "services/engine/engine.h"
#include "services/image/image.h"
#include "services/log/log.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/ui_input.h"

namespace dp {
namespace {

// Draws small trees of nodes through the program's window and checks the result by the pixels of a
// saved screenshot and by the log. Box adds a tinted rectangle to a parent, placed from the
// parent's centre with y up, while pixels count from the top left with y down. The second test
// opens a window once per renderer choice and compares the logged choice with the renderer in use.
// Both tests make the log quiet and capture its lines, and set it back afterwards.
Node& Box(Node& parent, const char* name, Vec2 position, Vec2 size, Color color) {
  Node& node = parent.AddChild(name);
  auto& rect = RectTransform::Of(node);
  rect.localPosition = position;
  rect.size = size;
  node.Add<ImageView>().color = color;
  return node;
}

TEST(Renderer, DrawsTintsPressedButtonsAndClippedLists) {
  LogCapture log;
  Log::SetQuiet(true);
  auto window = Window::Create(true, std::string(DRUMPADS_BINARY_DIR) + "/content");
  ASSERT_TRUE(window) << window.error().message;
  Engine engine{EngineOptions{.isHeadless = true}};
  UiInput ui{engine};
  Node& root = engine.Screen();
  const Color red{1, 0, 0, 1};
  const Color blue{0, 0, 1, 1};
  // Canvas centre (960, 540); y up in the layout.
  Box(root, "Fill", {-700, 300}, {200, 200}, red);
  // Layout (-300, 300) is pixel (960 - 300, 540 - 300) = (660, 240), the point that is pressed and
  // sampled below.
  Node& button = Box(root, "Button", {-300, 300}, {200, 200}, {1, 1, 1, 1});
  button.Add<Button>();
  Node& list = root.AddChild("List");
  RectTransform::Of(list).localPosition = {300, 0};
  RectTransform::Of(list).size = {400, 200};
  auto& scroll = list.Add<ScrollList>();
  Node& content = list.AddChild("Content");
  scroll.SetContent(content);
  // The row is 600 high in a list of 200, so it would cover y 240 to 840 but may show only from
  // 440 to 640. That is why y 540 is sampled as blue and y 700 as black.
  Box(content, "Row", {0, 0}, {400, 600}, blue);
  Node& missing = Box(root, "Missing", {700, 300}, {200, 200}, {0, 1, 0, 1});
  missing.Get<ImageView>()->resource = "NoSuchFolder/none.png";
  engine.Step(0.02);
  // The pointer is never lifted, so the button is still pressed when the screenshot is drawn.
  ui.PointerDown(1, {660, 240});  // on the button

  // The process id keeps test processes running at the same time from writing the same file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("drumpads_render_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE((*window)->SaveScreenshot(engine.Roots(), path));
  auto image = LoadImageFile(path);
  // Removed before the load is asserted, so a failed load leaves no file behind.
  std::filesystem::remove(path);
  Log::SetQuiet(false);
  ASSERT_TRUE(image) << image.error().message;

  EXPECT_EQ(image->GetPixel(260, 240), Color::FromBytes(255, 0, 0));
  // The white tint times 0.78 is 255 * 0.78 = 198.9, rounded to 199.
  EXPECT_EQ(image->GetPixel(660, 240), Color::FromBytes(199, 199, 199)) << "pressed tint 0.78";
  EXPECT_EQ(image->GetPixel(1260, 540), Color::FromBytes(0, 0, 255)) << "row inside its list";
  EXPECT_EQ(image->GetPixel(1260, 700), Color::FromBytes(0, 0, 0)) << "row outside its list is cut";
  EXPECT_EQ(image->GetPixel(1660, 240), Color::FromBytes(0, 255, 0)) << "unloadable picture drawn as its tint";
  EXPECT_TRUE(log.Has(LogLevel::Error, "NoSuchFolder/none.png"));
}

// OpenGL drawn by the processor costs a core to animate the board: auto
// leaves it for SDL's software renderer, and every choice is logged.
TEST(Renderer, TheChoiceIsLoggedAndAutoLeavesASoftwareRasteriser) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // SDL takes a renderer from this variable, which could override the choice under test.
  unsetenv("SDL_RENDER_DRIVER");
  const auto open = [](const std::string& choice) {
    LogCapture log;
    Log::SetQuiet(true);
    auto window = Window::Create(false, std::string(DRUMPADS_BINARY_DIR) + "/content", 640, 360, choice);
    Log::SetQuiet(false);
    std::string line;
    for (const auto& logged : log.Lines())
      if (logged.message.starts_with("Renderer: ")) line = logged.message;
    EXPECT_TRUE(window) << choice;
    // "Renderer: " is 10 characters long, and the name runs from there to the next space or
    // bracket. In "Renderer: software (asked for)" the space is at 18, so 8 characters are taken:
    // "software".
    EXPECT_EQ(line.substr(10, line.find_first_of(" (", 10) - 10), window ? (*window)->RendererName() : "") << line;
    return line;
  };
  EXPECT_TRUE(open("software").starts_with("Renderer: software (asked for)"));
  const std::string opengl = open("opengl");
  const std::string automatic = open("auto");
  // Done before the skip below, which returns from the test at once.
  unsetenv("SDL_VIDEODRIVER");
  if (opengl.starts_with("Renderer: software")) GTEST_SKIP() << "no OpenGL here: " << opengl;
  // "oftware" without its first letter matches both spellings, Software and software.
  const bool isRasteriser = opengl.find("llvmpipe") != std::string::npos ||
                            opengl.find("softpipe") != std::string::npos || opengl.find("oftware") != std::string::npos;
  // This is an equality, so it checks both ways: auto must turn down OpenGL drawn by the
  // processor, and must not give that reason for any other OpenGL.
  EXPECT_EQ(automatic.starts_with("Renderer: software (auto: OpenGL is "), isRasteriser) << automatic;
  EXPECT_NE(automatic.find("auto"), std::string::npos) << automatic;
}

}  // namespace
}  // namespace dp
