#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include "app/draw_list.h"
#include "app/sdl_handles.h"

namespace dp {

// The window side's one way in to SDL: the .cpp files that call it include
// this header, and every other header names SDL's objects only through the
// opaque handles of sdl_handles.h. Here our pixel geometry becomes SDL's.
inline SDL_Rect ToSdl(const Rect& rect) { return {rect.x, rect.y, rect.w, rect.h}; }
inline SDL_FRect ToSdl(const FRect& rect) { return {rect.x, rect.y, rect.w, rect.h}; }
inline SDL_FPoint ToSdl(const FPoint& point) { return {point.x, point.y}; }
inline Rect FromSdl(const SDL_Rect& rect) { return {rect.x, rect.y, rect.w, rect.h}; }

}  // namespace dp
