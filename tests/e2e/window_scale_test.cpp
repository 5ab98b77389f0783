// The picture at the window's scale: twice the pixels at 2x, its text drawn
// at that size (crisp), not the 1x picture stretched; the scale from the flag
// or the stored setting, a bad setting refused by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/program_fixture.h"
#include "services/image/image.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

class WindowScaleTest : public ProgramTest {
 protected:
  // The start-up screen's picture (a title, a button and a status line on a
  // flat background) at that scale; flags may add a setting's file.
  Image Shot(const std::string& name, const std::string& flags, Outcome* outcome = nullptr) {
    const Outcome ran = Run("--seconds 0.1 --screenshot '" + Path(name) + "' " + flags);
    if (outcome != nullptr) *outcome = ran;
    EXPECT_EQ(ran.code, 0) << ran.output;
    auto image = LoadImageFile(Path(name));
    EXPECT_TRUE(image) << name;
    return image ? *image : Image{};
  }
};

int Luma(const Image& image, int x, int y) {
  const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
}

// Pixels of the box (in 1x canvas pixels, times scale) that lie well between
// the background's and the text's brightness (dark and light): a glyph's antialiased edge. A text
// drawn at twice the size has about twice as many (its edges are twice as
// long, one pixel wide); a 1x picture stretched by two has four times as many.
int EdgePixels(const Image& image, int scale, int left, int top, int width, int height, int dark, int light) {
  int count = 0;
  for (int y = top * scale; y < (top + height) * scale; ++y) {
    for (int x = left * scale; x < (left + width) * scale; ++x) {
      const int luma = Luma(image, x, y);
      count += luma > dark && luma < light;
    }
  }
  return count;
}

TEST_F(WindowScaleTest, AtTwiceTheScaleThePictureHasTwiceThePixelsAndItsTextIsDrawnAtThatSize) {
  const Image single = Shot("1x.png", "--scale 1");
  const Image twice = Shot("2x.png", "--scale 2");
  ASSERT_EQ(single.width, 1920);
  ASSERT_EQ(single.height, 1080);
  ASSERT_EQ(twice.width, 3840);
  ASSERT_EQ(twice.height, 2160);

  // The title "drumpads" (bold white, 120 canvas pixels) and the status
  // "Ready" (grey, 44), on a background of brightness 27.
  struct Box {
    const char* what;
    int left, top, width, height;
    int dark, light;
  };
  for (const Box& box : {Box{"title", 560, 180, 800, 180, 60, 200}, Box{"status", 860, 770, 200, 60, 60, 140}}) {
    const int edges1 = EdgePixels(single, 1, box.left, box.top, box.width, box.height, box.dark, box.light);
    const int edges2 = EdgePixels(twice, 2, box.left, box.top, box.width, box.height, box.dark, box.light);
    ASSERT_GT(edges1, 50) << box.what << ": the text is there";
    EXPECT_GT(edges2, edges1 * 3 / 2) << box.what;
    EXPECT_LT(edges2, edges1 * 3) << box.what << ": sharp edges, not a stretched 1x picture (x4)";
    // Not the nearest-neighbour stretch of the 1x picture, pixel for pixel.
    long differing = 0;
    for (int y = box.top * 2; y < (box.top + box.height) * 2; ++y) {
      for (int x = box.left * 2; x < (box.left + box.width) * 2; ++x)
        differing += std::abs(Luma(twice, x, y) - Luma(single, x / 2, y / 2)) > 40;
    }
    EXPECT_GT(differing, edges1) << box.what;
  }
  // Where there is no text the two agree: the layout is the same, only finer.
  EXPECT_EQ(Luma(twice, 200, 200), Luma(single, 100, 100));
  EXPECT_EQ(Luma(twice, 1520, 1080), Luma(single, 760, 540)) << "the button, beside its caption";
}

TEST_F(WindowScaleTest, TheStoredSettingScalesARunAndABadOneIsRefusedByName) {
  struct Case {
    const char* what;
    void (*store)(SettingsStore&);
    int width;
    std::string logged;
  };
  const Case cases[] = {
      {"a float", [](SettingsStore& s) { s.SetFloat("WindowScale", 1.5f); }, 2880, "Window scale 1.5 (setting"},
      {"an int, as sqlite3 writes it", [](SettingsStore& s) { s.SetInt("WindowScale", 2); }, 3840,
       "Window scale 2 (setting"},
      {"out of range", [](SettingsStore& s) { s.SetFloat("WindowScale", 9); }, 1920,
       "setting WindowScale 9 is not a scale from 0.5 to 4"},
      {"no number", [](SettingsStore& s) { s.SetText("WindowScale", "big"); }, 1920,
       "setting WindowScale nan is not a scale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("settings.sqlite3"));
    {
      auto store = SettingsStore::Open(Path("settings.sqlite3"));
      ASSERT_TRUE(store);
      c.store(**store);
      ASSERT_TRUE((*store)->Flush());
    }
    Outcome outcome;
    const Image image = Shot("stored.png", "", &outcome);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.width * 9 / 16);
    EXPECT_NE(outcome.output.find(c.logged), std::string::npos) << outcome.output;
  }
  // The flag wins over the setting.
  EXPECT_EQ(Shot("flag.png", "--scale 0.5").width, 960);
  EXPECT_EQ(Run("--seconds 0.1 --scale 0").code, 2);
}

// The start-up screen's button is the canvas's middle 480 × 160 (720..1200,
// 460..620). After each resize a click at the button's place in the window
// presses it, and one just beside its place there does not, letterboxed or not.
TEST_F(WindowScaleTest, AfterAResizeAClickAtTheScaledPlaceOfAButtonPressesIt) {
  struct Click {
    const char* what;
    std::string window;  // "" for none
    float x, y;
    bool isHit;
  };
  const Click clicks[] = {
      {"as started", "", 960, 540, true},
      {"half size", "960 540", 480, 270, true},
      {"half size, beside it", "960 540", 480, 225, false},  // canvas y 450
      {"taller: bars above and below", "1280 1024", 640, 512, true},
      {"taller, above it", "1280 1024", 640, 452, false},  // canvas y 450
      {"wider: bars at the sides", "2560 1080", 1280, 540, true},
      {"wider, left of it", "2560 1080", 1030, 540, false},  // canvas x 710
      {"wider, its left edge", "2560 1080", 1050, 540, true},
  };
  std::string script = "wait 0.1\n";
  int taps = 0;
  for (const Click& c : clicks) {
    if (!c.window.empty()) script += "window " + c.window + "\n";
    script += "click " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nwait 0.1\n";
    taps += c.isHit;
    script += "expect lblStatus text " + (taps == 0 ? std::string("Ready") : "Tapped " + std::to_string(taps)) +
              "\n# " + c.what + "\n";
  }
  const Outcome outcome = Run("--script '" + WriteScript(script) + "'");
  EXPECT_EQ(outcome.code, 0) << outcome.output;

  // At twice the scale the window is twice the points, and so are the places.
  const Outcome scaled = Run("--scale 2 --script '" +
                             WriteScript("wait 0.1\nclick 1920 1080\nwait 0.1\nexpect lblStatus text Tapped 1\n"
                                         "click 1400 1080\nwait 0.1\nexpect lblStatus text Tapped 1\n"
                                         "click 1460 1080\nwait 0.1\nexpect lblStatus text Tapped 2\n") +
                             "'");
  EXPECT_EQ(scaled.code, 0) << scaled.output;
}

}  // namespace
}  // namespace dp
