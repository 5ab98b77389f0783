#include "app/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/sdl_backend.h"
#include "services/files/files.h"
#include "services/image/image.h"
#include "services/log/log.h"
#include "services/ui/canvas_rect.h"

namespace dp {
namespace {

Window::PresentObserver presentObserver = nullptr;

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What draws the OpenGL of the renderer just made current ("llvmpipe (LLVM
// 15.0.6, 256 bits)", a GPU's name), or empty when it is not OpenGL.
std::string GlRendererString() {
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  if (context == nullptr) return {};
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* text = getString != nullptr ? getString(kGlRenderer) : nullptr;
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Mesa's rasterisers that run on the processor, and others that say so.
bool IsSoftwareRasteriser(const std::string& glRenderer) {
  for (const char* name : {"llvmpipe", "softpipe", "Software", "software"}) {
    if (glRenderer.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

Result<std::unique_ptr<Window>> Window::Create(bool isHeadless, const std::string& contentDir, int wantedWidth,
                                               int wantedHeight, const std::string& renderer,
                                               WindowScale::Sources scaleSources) {
  std::unique_ptr<Window> window(new Window(isHeadless));
  if (isHeadless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return Fail(std::string("SDL video did not start: ") + SDL_GetError());
  }
  window->isSdlStarted_ = true;
  if (TTF_Init() != 0) return Fail(std::string("SDL_ttf did not start: ") + TTF_GetError());
  window->isTtfStarted_ = true;

  scaleSources.isHeadless = isHeadless;
  if (!isHeadless) {
    const char* video = SDL_GetCurrentVideoDriver();
    // These window systems give a window more pixels than points themselves.
    scaleSources.isDesktopScaling =
        video != nullptr && (SDL_strcmp(video, "wayland") == 0 || SDL_strcmp(video, "cocoa") == 0);
    scaleSources.environment = [](const char* name) -> const char* { return std::getenv(name); };
    float horizontalDpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontalDpi, nullptr) == 0) scaleSources.displayDpi = horizontalDpi;
  }
  const WindowScale::Choice scale = WindowScale::Choose(scaleSources);
  if (!scale.refused.empty()) Log::Warning("Window scale: " + scale.refused);
  char shown[32];
  std::snprintf(shown, sizeof shown, "%g", scale.scale);
  Log::Info(std::string("Window scale ") + shown + " (" + scale.source + ")");
  window->scale_ = scale.scale;
  const auto scaled = [&scale](double points) { return static_cast<int>(std::lround(points * scale.scale)); };

  int width = scaled(kCanvasWidth);
  int height = scaled(kCanvasHeight);
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!isHeadless) {
    flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (wantedWidth > 0 && wantedHeight > 0) {
      width = scaled(wantedWidth);
      height = scaled(wantedHeight);
    } else {
      // Start at a size that fits the screen, in the canvas's proportions.
      SDL_Rect usable{0, 0, 1280, 720};
      SDL_GetDisplayUsableBounds(0, &usable);
      const double fit = std::min(0.9 * usable.w / width, 0.9 * usable.h / height);
      if (fit > 0 && fit < 1) {
        width = static_cast<int>(width * fit);
        height = static_cast<int>(height * fit);
      }
    }
  }
  window->window_.reset(
      SDL_CreateWindow("drumpads", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags));
  if (!window->window_) return Fail(std::string("No window: ") + SDL_GetError());
  if (!isHeadless) SDL_SetWindowMinimumSize(window->window_.get(), scaled(320), scaled(180));

  // The software renderer draws into the window's own surface and shows only
  // the areas it drew. Left to itself SDL may put that surface in a texture
  // of an OpenGL renderer, which uploads and shows the whole window every time.
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool wantsSoftware =
      isHeadless || renderer == "software" || (driver != nullptr && SDL_strcasecmp(driver, "software") == 0);
  std::string why = isHeadless ? "headless" : renderer == "software" ? "asked for" : "";
  if (!wantsSoftware) {
    window->renderer_.reset(SDL_CreateRenderer(window->window_.get(), -1, SDL_RENDERER_ACCELERATED));
    const std::string rasteriser = window->renderer_ ? GlRendererString() : std::string();
    if (renderer == "auto" && IsSoftwareRasteriser(rasteriser)) {
      // OpenGL drawn by the processor uploads and composes the whole window
      // every frame; the software renderer draws only what changed.
      window->renderer_.reset();
      why = "auto: OpenGL is " + rasteriser + ", a software rasteriser";
    } else if (window->renderer_) {
      why = (renderer == "auto" ? "auto: " : "asked for, ") +
            (rasteriser.empty() ? std::string("accelerated") : "OpenGL is " + rasteriser);
    }
  }
  if (!window->renderer_) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window->renderer_.reset(SDL_CreateRenderer(window->window_.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!window->renderer_) return Fail(std::string("No renderer: ") + SDL_GetError());
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(window->renderer_.get(), &info);
  Log::Info("Renderer: " + window->RendererName() + (why.empty() ? "" : " (" + why + ")"));
  window->isSoftware_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (info.name != nullptr && (SDL_strcmp(info.name, "opengl") == 0 || SDL_strcmp(info.name, "opengles2") == 0)) {
    window->glFlush_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    // Fences: core in desktop OpenGL 3.2 and OpenGL ES 3.0, an extension before.
    int major = 0;
    int minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    const bool isEs = SDL_strcmp(info.name, "opengles2") == 0;
    const bool hasFences =
        SDL_GL_ExtensionSupported("GL_ARB_sync") == SDL_TRUE || (isEs ? major >= 3 : major * 10 + minor >= 32);
    if (hasFences) {
      window->glFenceSync_ = reinterpret_cast<void* (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glFenceSync"));
      window->glClientWaitSync_ =
          reinterpret_cast<unsigned (*)(void*, unsigned, std::uint64_t)>(SDL_GL_GetProcAddress("glClientWaitSync"));
      window->glDeleteSync_ = reinterpret_cast<void (*)(void*)>(SDL_GL_GetProcAddress("glDeleteSync"));
      if (window->glFenceSync_ == nullptr || window->glClientWaitSync_ == nullptr || window->glDeleteSync_ == nullptr)
        window->glFenceSync_ = nullptr;
    }
  }
  // A headless window only ever gives screenshots, which SDL draws.
  window->nodes_ = std::make_unique<NodeRenderer>(window->renderer_.get(), contentDir, !isHeadless);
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

void Window::Resize(int width, int height) {
  SDL_SetWindowSize(window_.get(), width, height);
  Invalidate();
}

double Window::PixelDensity() const {
  int points = 0;
  int pixels = 0;
  int height = 0;
  SDL_GetWindowSize(window_.get(), &points, &height);
  SDL_GetRendererOutputSize(renderer_.get(), &pixels, &height);
  return points > 0 && pixels > points ? static_cast<double>(pixels) / points : 1.0;
}

void Window::PointerPosition(float& x, float& y) const {
  int globalX = 0;
  int globalY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  int windowX = 0;
  int windowY = 0;
  SDL_GetWindowPosition(window_.get(), &windowX, &windowY);
  x = static_cast<float>(globalX - windowX);
  y = static_cast<float>(globalY - windowY);
}

void Window::SetPresentObserver(PresentObserver observer) { presentObserver = observer; }

std::string Window::RendererName() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_.get(), &info) != 0 || info.name == nullptr) return "unknown";
  return info.name;
}

bool Window::PrepareCanvas(int width, int height) {
  if (canvas_ && canvasWidth_ == width && canvasHeight_ == height) return true;
  canvas_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
  canvasWidth_ = width;
  canvasHeight_ = height;
  hasPicture_ = false;
  if (!canvas_) {
    Log::Error(std::string("No canvas texture ") + std::to_string(width) + "x" + std::to_string(height) + ": " +
               SDL_GetError());
    return false;
  }
  return true;
}

std::int64_t Window::Present(const std::vector<Node*>& roots, const std::function<void()>& betweenPieces, bool isFull) {
  const std::int64_t began = SteadyNs();
  std::int64_t inputNs = 0;
  const std::function<void()> timedBetween = [&betweenPieces, &inputNs] {
    const std::int64_t start = SteadyNs();
    betweenPieces();
    inputNs += SteadyNs() - start;
  };
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  if (width <= 0 || height <= 0) return 0;
  const bool hasCanvas = isSoftware_ || PrepareCanvas(width, height);
  DrawList next = nodes_->Build(roots, CanvasView::Fit(static_cast<float>(width), static_cast<float>(height)), width,
                                height, isFull || !betweenPieces);
  std::vector<Rect> areas;
  if (isFull || !hasPicture_ || !hasCanvas) {
    areas.push_back({0, 0, width, height});
  } else {
    areas = DrawList::ChangedAreas(shown_, next);
    // What the last frame drew from stand-ins is drawn again as it should be.
    if (!provisional_.empty()) {
      areas.insert(areas.end(), provisional_.begin(), provisional_.end());
      DrawList::MergeAreas(areas, width, height);
    }
  }
  provisional_.clear();
  shown_ = std::move(next);
  if (areas.empty()) return 0;

  if (hasCanvas && !isSoftware_) SDL_SetRenderTarget(renderer_.get(), canvas_.get());
  std::int64_t pixels = 0;
  // The software renderer's pixels are the window's surface: drawn there directly.
  SDL_Surface* output = isSoftware_ ? SDL_GetWindowSurface(window_.get()) : nullptr;
  // The window loop's frames stretch pictures for a while at most; a
  // screenshot or a full redraw waits for every one.
  nodes_->BeginCanvasFrame(betweenPieces && !isFull ? kCopyBudgetNs : 0);
  for (const Rect& area : areas) {
    nodes_->DrawArea(shown_, area, betweenPieces ? timedBetween : std::function<void()>{}, output);
    pixels += std::int64_t{area.w} * area.h;
  }
  if (isSoftware_) {
    provisional_ = nodes_->TakeProvisional();
    SDL_RenderFlush(renderer_.get());
    std::vector<SDL_Rect> shown;
    for (const Rect& area : areas) shown.push_back(ToSdl(area));
    SDL_UpdateWindowSurfaceRects(window_.get(), shown.data(), static_cast<int>(shown.size()));
  } else {
    if (hasCanvas) {
      // Showing the canvas needs its drawing done, and a rasteriser on the
      // processor may finish it right there, on this thread: it is waited
      // for here, reading input, first.
      if (betweenPieces && glFenceSync_ != nullptr) {
        const std::int64_t waitFrom = SteadyNs();
        if (AwaitDrawing(betweenPieces)) inputNs += SteadyNs() - waitFrom;
      }
      SDL_SetRenderTarget(renderer_.get(), nullptr);
      SDL_RenderSetClipRect(renderer_.get(), nullptr);
      SDL_SetTextureBlendMode(canvas_.get(), SDL_BLENDMODE_NONE);
      SDL_RenderCopy(renderer_.get(), canvas_.get(), nullptr, nullptr);
    }
    if (betweenPieces && glFenceSync_ != nullptr) {
      const std::int64_t waitFrom = SteadyNs();
      if (AwaitDrawing(betweenPieces)) {
        inputNs += SteadyNs() - waitFrom;
      } else {
        glFenceSync_ = nullptr;  // the context has none after all
      }
    }
    if (glFlush_ != nullptr && glFenceSync_ == nullptr && betweenPieces) {
      // Showing the frame waits until the GPU (or a software rasteriser's
      // threads) has drawn it. Set going first, the drawing runs while input
      // is read here, and the wait at the end is short.
      SDL_RenderFlush(renderer_.get());
      glFlush_();
      const std::int64_t waitFrom = SteadyNs();
      const std::int64_t until = waitFrom + std::min<std::int64_t>(lastShowNs_, kMaxShowWaitNs);
      while (SteadyNs() < until) {
        betweenPieces();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      inputNs += SteadyNs() - waitFrom;
    }
    const std::int64_t showing = SteadyNs();
    SDL_RenderPresent(renderer_.get());
    lastShowNs_ = (lastShowNs_ + (SteadyNs() - showing) + std::min<std::int64_t>(lastShowNs_, kMaxShowWaitNs)) / 2;
  }
  hasPicture_ = hasCanvas;
  if (presentObserver != nullptr) presentObserver(SteadyNs() - began - inputNs, pixels);
  return pixels;
}

bool Window::AwaitDrawing(const std::function<void()>& betweenPieces) {
  constexpr unsigned kSyncGpuCommandsComplete = 0x9117;
  constexpr unsigned kSyncFlushCommandsBit = 0x1;
  constexpr unsigned kTimeoutExpired = 0x911B;
  constexpr unsigned kWaitFailed = 0x911D;
  SDL_RenderFlush(renderer_.get());
  void* fence = glFenceSync_(kSyncGpuCommandsComplete, 0);
  if (fence == nullptr) return false;
  // The first wait sends the commands on their way; later ones only look.
  unsigned state = glClientWaitSync_(fence, kSyncFlushCommandsBit, 0);
  const std::int64_t giveUp = SteadyNs() + kMaxFenceWaitNs;
  while (state == kTimeoutExpired && SteadyNs() < giveUp) {
    betweenPieces();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    state = glClientWaitSync_(fence, 0, 0);
  }
  glDeleteSync_(fence);
  return state != kWaitFailed;
}

Result<Image> Window::ReadOutput() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  if (!isSoftware_ && canvas_) SDL_SetRenderTarget(renderer_.get(), canvas_.get());
  Image image = Image::Blank(width, height);
  const int read =
      SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(), width * 4);
  if (!isSoftware_) SDL_SetRenderTarget(renderer_.get(), nullptr);
  if (read != 0) return Fail(std::string("The window's picture cannot be read: ") + SDL_GetError());
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

Status Window::SaveScreenshot(const std::vector<Node*>& roots, const std::string& path) {
  // At the window's pixels a point, so a picture at 2x shows text drawn at
  // twice the size, not the 1x picture stretched.
  const double pixelsPerPoint = scale_ * PixelDensity();
  const int width = static_cast<int>(std::lround(kCanvasWidth * pixelsPerPoint));
  const int height = static_cast<int>(std::lround(kCanvasHeight * pixelsPerPoint));
  SdlTexture target(
      SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, width, height));
  if (!target) return Fail(std::string("Screenshot ") + path + ": no render target: " + SDL_GetError());
  SDL_SetRenderTarget(renderer_.get(), target.get());
  nodes_->Draw(roots, CanvasView::Fit(static_cast<float>(width), static_cast<float>(height)));
  Image image = Image::Blank(width, height);
  const int read =
      SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ABGR8888, image.rgba.data(), width * 4);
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
