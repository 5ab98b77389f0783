#include "app/window.h"

#include <algorithm>

#include "services/files/files.h"
#include "services/image/image.h"
#include "services/log/log.h"
#include "services/ui/canvas_rect.h"

namespace dp {
namespace {

constexpr int kCanvasPixelsWide = static_cast<int>(kCanvasWidth);
constexpr int kCanvasPixelsHigh = static_cast<int>(kCanvasHeight);

}  // namespace

Result<std::unique_ptr<Window>> Window::Create(bool isHeadless, const std::string& contentDir) {
  std::unique_ptr<Window> window(new Window(isHeadless));
  if (isHeadless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return Fail(std::string("SDL video did not start: ") + SDL_GetError());
  }
  window->isSdlStarted_ = true;
  if (TTF_Init() != 0) return Fail(std::string("SDL_ttf did not start: ") + TTF_GetError());
  window->isTtfStarted_ = true;

  int width = kCanvasPixelsWide;
  int height = kCanvasPixelsHigh;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!isHeadless) {
    // Start at a size that fits the screen, in the canvas's proportions.
    SDL_Rect usable{0, 0, 1280, 720};
    SDL_GetDisplayUsableBounds(0, &usable);
    const float fit = std::min(0.9f * static_cast<float>(usable.w) / kCanvasWidth,
                               0.9f * static_cast<float>(usable.h) / kCanvasHeight);
    if (fit > 0 && fit < 1) {
      width = static_cast<int>(kCanvasWidth * fit);
      height = static_cast<int>(kCanvasHeight * fit);
    }
    flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  }
  window->window_.reset(
      SDL_CreateWindow("drumpads", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags));
  if (!window->window_) return Fail(std::string("No window: ") + SDL_GetError());
  if (!isHeadless) SDL_SetWindowMinimumSize(window->window_.get(), 320, 180);

  if (!isHeadless) {
    window->renderer_.reset(SDL_CreateRenderer(window->window_.get(), -1, SDL_RENDERER_ACCELERATED));
  }
  if (!window->renderer_) {
    window->renderer_.reset(SDL_CreateRenderer(window->window_.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!window->renderer_) return Fail(std::string("No renderer: ") + SDL_GetError());
  window->nodes_ = std::make_unique<NodeRenderer>(window->renderer_.get(), contentDir);
  return window;
}

Window::~Window() {
  // Textures belong to the renderer, the renderer to the window: release in that order.
  nodes_.reset();
  renderer_.reset();
  window_.reset();
  if (isTtfStarted_) TTF_Quit();
  if (isSdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::PointSize(int& width, int& height) const { SDL_GetWindowSize(window_.get(), &width, &height); }

void Window::Present(const std::vector<Node*>& roots) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  nodes_->Draw(roots, CanvasView::Fit(static_cast<float>(width), static_cast<float>(height)));
  SDL_RenderPresent(renderer_.get());
}

Status Window::SaveScreenshot(const std::vector<Node*>& roots, const std::string& path) {
  SdlTexture target(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                      kCanvasPixelsWide, kCanvasPixelsHigh));
  if (!target) return Fail(std::string("Screenshot ") + path + ": no render target: " + SDL_GetError());
  SDL_SetRenderTarget(renderer_.get(), target.get());
  nodes_->Draw(roots, CanvasView{});
  Image image = Image::Blank(kCanvasPixelsWide, kCanvasPixelsHigh);
  const int read = SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(),
                                        kCanvasPixelsWide * 4);
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  if (read != 0) return Fail(std::string("Screenshot ") + path + ": " + SDL_GetError());
  // The canvas is opaque; the target's alpha says nothing.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  auto png = EncodePng(image);
  if (!png) return Fail("Screenshot " + path + ": " + png.error().message);
  if (auto written = Files::WriteBytes(path, *png); !written) {
    return Fail("Screenshot " + path + ": " + written.error().message);
  }
  return {};
}

}  // namespace dp
