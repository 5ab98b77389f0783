#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/node_renderer.h"
#include "app/sdl_handles.h"
#include "app/window_scale.h"
#include "services/engine/node.h"
#include "services/image/image.h"
#include "services/result.h"

namespace dp {

// The program's one window and its renderer. On a desktop: landscape,
// resizable, high-density aware, the canvas scaled into it with bars where its
// proportions differ, at the desktop's scale (WindowScale). Headless: SDL's
// offscreen driver, a window of 1920 × 1080 times the scale and the software
// renderer, so the same tree gives the same pixels on every machine. SDL
// video and SDL_ttf are started here and stopped when it goes.
// Main thread only.
class Window {
 public:
  // width × height: the window's size in points; 0 picks one that fits the screen.
  // renderer: "opengl", "software", or "auto": the accelerated renderer
  // unless its OpenGL is a software rasteriser (llvmpipe, softpipe, ...),
  // which costs a core to animate the board, where SDL's software renderer
  // draws only what changed. The choice and its reason are logged.
  // scale: the flag and the setting; the desktop's part is looked up here.
  static Result<std::unique_ptr<Window>> Create(bool isHeadless, const std::string& contentDir, int width = 0,
                                                int height = 0, const std::string& renderer = "auto",
                                                WindowScale::Sources scale = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Draws what changed since the last frame and shows it: the areas where the
  // draw list differs, or all of it after a resize, an expose or when
  // isFull. Between pieces of drawing betweenPieces runs (the window loop
  // reads input there). Returns the pixels drawn; 0 when nothing changed, and
  // then nothing is drawn or shown at all.
  std::int64_t Present(const std::vector<Node*>& roots, const std::function<void()>& betweenPieces = {},
                       bool isFull = false);
  // The next Present draws everything (the window system lost the picture).
  void Invalidate() { hasPicture_ = false; }
  // The picture on screen now, as the last Present left it.
  Result<Image> ReadOutput();
  // Measurement: called after each Present that drew, with the time it spent
  // drawing and showing (input handled between its pieces left out) and the
  // pixels it drew. Main thread; null: none.
  using PresentObserver = void (*)(std::int64_t drawNs, std::int64_t pixels);
  static void SetPresentObserver(PresentObserver observer);
  // "software" or the name of the accelerated renderer.
  std::string RendererName() const;
  // The roots drawn on a canvas of 1920 × 1080 times the window's scale in
  // pixels (exactly 1920 × 1080 at 1), as a PNG file.
  Status SaveScreenshot(const std::vector<Node*>& roots, const std::string& path);

  // The size that mouse and finger positions are given in.
  void PointSize(int& width, int& height) const;
  // The window becomes width × height points, as a user's drag of its edge
  // would make it; the next Present draws it whole.
  void Resize(int width, int height);
  // Where the pointer is over the window, in those points. Asked of the
  // window system, not taken from the last motion event: while a file is
  // dragged in from the desktop the window gets none.
  void PointerPosition(float& x, float& y) const;
  bool IsHeadless() const { return isHeadless_; }
  // Pixels a point the window was made for, and how many pixels the window
  // system gives a point itself (1 but on Wayland or macOS at high density).
  double Scale() const { return scale_; }
  double PixelDensity() const;

 private:
  Window(bool isHeadless) : isHeadless_(isHeadless) {}
  // The canvas texture an accelerated renderer draws into; its back buffer
  // holds nothing from one frame to the next. False when it cannot be made.
  bool PrepareCanvas(int width, int height);

  bool isHeadless_;
  double scale_ = 1;
  bool isSdlStarted_ = false;
  bool isTtfStarted_ = false;
  SdlWindow window_;
  SdlRenderer renderer_;
  std::unique_ptr<NodeRenderer> nodes_;
  // The software renderer draws straight into the window's surface, which
  // keeps its pixels from frame to frame, and shows only the areas drawn.
  bool isSoftware_ = false;
  SdlTexture canvas_;
  int canvasWidth_ = 0;
  int canvasHeight_ = 0;
  bool hasPicture_ = false;
  // OpenGL renderers: sets the drawing going before the wait to show it, and
  // how long showing took of late (what the loop spends reading input first).
  // Where the context has fences, the loop reads input until the frame is
  // drawn and shows it only then, so showing never blocks.
  static constexpr std::int64_t kMaxShowWaitNs = 8'000'000;
  // Longest the loop waits for a fence before it shows the frame anyway.
  static constexpr std::int64_t kMaxFenceWaitNs = 200'000'000;
  void (*glFlush_)() = nullptr;
  void* (*glFenceSync_)(unsigned condition, unsigned flags) = nullptr;
  unsigned (*glClientWaitSync_)(void* sync, unsigned flags, std::uint64_t timeout) = nullptr;
  void (*glDeleteSync_)(void* sync) = nullptr;
  std::int64_t lastShowNs_ = 0;
  // Waits, reading input, until the drawing set going is done; false when the
  // context has no fences.
  bool AwaitDrawing(const std::function<void()>& betweenPieces);
  DrawList shown_;
  // Software: time a frame of the window loop spends stretching pictures to
  // new sizes at most, and the places it drew from stand-ins.
  static constexpr std::int64_t kCopyBudgetNs = 1'000'000;
  std::vector<Rect> provisional_;
};

}  // namespace dp
