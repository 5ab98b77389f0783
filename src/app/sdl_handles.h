#pragma once

#include <cstdint>
#include <memory>

// The window side's SDL objects, opaque: only .cpp files see what they are
// (through app/sdl_backend.h), so no other header depends on SDL.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_PixelFormat;
struct _TTF_Font;
union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_UserEvent;

namespace dp {

using SystemWindow = ::SDL_Window;
using Renderer = ::SDL_Renderer;
using Texture = ::SDL_Texture;
using Surface = ::SDL_Surface;
using PixelFormat = ::SDL_PixelFormat;
using TypeFace = ::_TTF_Font;
// One event off the window system's queue.
using InputEvent = ::SDL_Event;
using KeyEvent = ::SDL_KeyboardEvent;
using UserEvent = ::SDL_UserEvent;
// A key as the window system codes it, and a touch screen finger's id.
using KeyCode = std::int32_t;
using FingerId = std::int64_t;

// Owning handles, each released by its own SDL call when it goes out of
// scope. Main thread only.
struct SdlWindowDeleter {
  void operator()(SystemWindow* window) const;
};
struct SdlRendererDeleter {
  void operator()(Renderer* renderer) const;
};
struct SdlTextureDeleter {
  void operator()(Texture* texture) const;
};
struct SdlSurfaceDeleter {
  void operator()(Surface* surface) const;
};
struct TtfFontDeleter {
  void operator()(TypeFace* font) const;
};

using SdlWindow = std::unique_ptr<SystemWindow, SdlWindowDeleter>;
using SdlRenderer = std::unique_ptr<Renderer, SdlRendererDeleter>;
using SdlTexture = std::unique_ptr<Texture, SdlTextureDeleter>;
using SdlSurface = std::unique_ptr<Surface, SdlSurfaceDeleter>;
using TtfFont = std::unique_ptr<TypeFace, TtfFontDeleter>;

}  // namespace dp
