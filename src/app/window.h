#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/node_renderer.h"
#include "app/sdl_handles.h"
#include "services/engine/node.h"
#include "services/result.h"

namespace dp {

// The program's one window and its renderer. On a desktop: landscape,
// resizable, high-density aware, the canvas scaled into it with bars where its
// proportions differ. Headless: SDL's offscreen driver, a 1920 × 1080 window
// and the software renderer, so the same tree gives the same pixels on every
// machine. SDL video and SDL_ttf are started here and stopped when it goes.
// Main thread only.
class Window {
 public:
  static Result<std::unique_ptr<Window>> Create(bool isHeadless, const std::string& contentDir);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Draws the roots and shows the result.
  void Present(const std::vector<Node*>& roots);
  // The roots drawn on a canvas of exactly 1920 × 1080 pixels, as a PNG file.
  Status SaveScreenshot(const std::vector<Node*>& roots, const std::string& path);

  // The size that mouse and finger positions are given in.
  void PointSize(int& width, int& height) const;
  bool IsHeadless() const { return isHeadless_; }

 private:
  Window(bool isHeadless) : isHeadless_(isHeadless) {}

  bool isHeadless_;
  bool isSdlStarted_ = false;
  bool isTtfStarted_ = false;
  SdlWindow window_;
  SdlRenderer renderer_;
  std::unique_ptr<NodeRenderer> nodes_;
};

}  // namespace dp
