/*
 * Releases each handle's object with the SDL or SDL_ttf call for its type; unique_ptr skips its
 * deleter for null, so none of these checks for it.
 */
#include "app/sdl_handles.h"

#include "app/sdl_backend.h"

namespace dp {

void SdlWindowDeleter::operator()(SystemWindow* window) const { SDL_DestroyWindow(window); }
void SdlRendererDeleter::operator()(Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
void SdlTextureDeleter::operator()(Texture* texture) const { SDL_DestroyTexture(texture); }
void SdlSurfaceDeleter::operator()(Surface* surface) const { SDL_FreeSurface(surface); }
void TtfFontDeleter::operator()(TypeFace* font) const { TTF_CloseFont(font); }

}  // namespace dp
