#pragma once

#include <map>
#include <string>
#include <tuple>

#include "app/sdl_handles.h"
#include "app/software_canvas.h"
#include "services/ui/text_label.h"

namespace dp {

// Rendered strings as white textures (tinted when drawn), by text, weight,
// pixel size, wrap width and alignment; fonts by weight and pixel size. An entry
// not drawn for a while is dropped, so changing texts do not pile up. When the
// window draws itself (canvas), the pixels of every text are handed to it.
// Main thread only.
class TextCache {
 public:
  static constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  explicit TextCache(Renderer* renderer, SoftwareCanvas* canvas = nullptr) : renderer_(renderer), canvas_(canvas) {}

  struct Rendered {
    Texture* texture = nullptr;
    int width = 0;
    int height = 0;
  };
  // wrapWidth 0: one line. Null texture when the text cannot be rendered.
  Rendered Get(const std::string& text, bool isBold, int pixelSize, int wrapWidth, TextAlignment alignment);
  // Called once a frame.
  void EndFrame();

 private:
  using Key = std::tuple<std::string, bool, int, int, int>;
  struct Entry {
    SdlTexture texture;
    int width = 0;
    int height = 0;
    std::uint64_t lastUsed = 0;
  };
  TypeFace* Font(bool isBold, int pixelSize);

  Renderer* renderer_;
  SoftwareCanvas* canvas_;
  std::map<std::pair<bool, int>, TtfFont> fonts_;
  std::map<Key, Entry> texts_;
  std::uint64_t frame_ = 0;
  bool isFontMissingLogged_ = false;
};

}  // namespace dp
