/*
 * Renders strings to white textures and returns the same texture while the string keeps being
 * asked for. Get stamps each entry with the current frame, and EndFrame advances that frame and
 * drops entries whose stamp is too old. The cache owns the textures, so a returned pointer holds
 * only until its entry is dropped.
 */
#include "app/text_cache.h"

#include "app/sdl_backend.h"
#include "services/log/log.h"

namespace dp {
namespace {

// Frames an unused text survives.
constexpr std::uint64_t kKeepFrames = 120;

int WrappedAlign(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Left:
    case TextAlignment::BottomLeft:
      return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlignment::TopRight:
    case TextAlignment::Right:
    case TextAlignment::BottomRight:
      return TTF_WRAPPED_ALIGN_RIGHT;
    default:
      return TTF_WRAPPED_ALIGN_CENTER;
  }
}

}  // namespace

// A font that fails to open is stored as null, so its file is not tried again for that weight and
// size. One flag serves all fonts, so only the first failure is logged.
TTF_Font* TextCache::Font(bool isBold, int pixelSize) {
  auto key = std::make_pair(isBold, pixelSize);
  if (auto found = fonts_.find(key); found != fonts_.end()) return found->second.get();
  TtfFont font(TTF_OpenFont(isBold ? kBoldFont : kRegularFont, pixelSize));
  if (!font && !isFontMissingLogged_) {
    Log::Error(std::string("Font not loaded ") + (isBold ? kBoldFont : kRegularFont) + ": " + TTF_GetError());
    isFontMissingLogged_ = true;
  }
  TTF_Font* raw = font.get();
  fonts_.emplace(key, std::move(font));
  return raw;
}

TextCache::Rendered TextCache::Get(const std::string& text, bool isBold, int pixelSize, int wrapWidth,
                                   TextAlignment alignment) {
  if (text.empty() || pixelSize < 1) return {};
  Key key{text, isBold, pixelSize, wrapWidth, static_cast<int>(alignment)};
  if (auto found = texts_.find(key); found != texts_.end()) {
    found->second.lastUsed = frame_;
    return {found->second.texture.get(), found->second.width, found->second.height};
  }
  TTF_Font* font = Font(isBold, pixelSize);
  Entry entry;
  entry.lastUsed = frame_;
  if (font) {
    const SDL_Color white{255, 255, 255, 255};
    // Alignment is a setting of the font, which texts of other alignments share, so it is set
    // before each render.
    TTF_SetFontWrappedAlign(font, WrappedAlign(alignment));
    SdlSurface surface(wrapWidth > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, wrapWidth)
                                     : TTF_RenderUTF8_Blended(font, text.c_str(), white));
    if (surface) {
      entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
      entry.width = surface->w;
      entry.height = surface->h;
      if (entry.texture) {
        SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
        if (canvas_ != nullptr) canvas_->Keep(entry.texture.get(), *surface);
      }
    }
  }
  Rendered rendered{entry.texture.get(), entry.width, entry.height};
  // Kept even when rendering failed: the null texture then answers later calls without another
  // attempt.
  texts_.emplace(std::move(key), std::move(entry));
  return rendered;
}

void TextCache::EndFrame() {
  ++frame_;
  std::erase_if(texts_, [this](const auto& entry) {
    // A text last used in frame 10 survives frame 130 (120 frames) and goes at 131.
    if (frame_ - entry.second.lastUsed <= kKeepFrames) return false;
    if (canvas_ != nullptr) canvas_->Forget(entry.second.texture.get());
    return true;
  });
}

}  // namespace dp
