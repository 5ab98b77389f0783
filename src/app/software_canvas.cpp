/*
 * Draws filled rectangles and textures into a 32-bit SDL surface by blending pixels itself. Keep
 * stores a texture's pixels; Draw looks up or makes a copy stretched to the size on screen,
 * premultiplied and in the target's channel order, and blends its rows. These copies are cached
 * per texture and counted in scaledBytes_. A frame goes BeginFrame, the draws, EndFrame: the first
 * resets the time allowed for stretching, the last ages the cache. Once that time is spent, a copy
 * of another size may stand in, and TakeProvisional tells which places need drawing again.
 */
#include "app/software_canvas.h"
#include "app/sdl_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Lets the AVX2 functions be compiled through a target attribute in a build that does not itself
// require AVX2; whether they run is decided by hasAvx2.
#define DP_WIDE_BLENDS 1
#endif

namespace dp {
namespace {

// Copies no frame drew for this many frames are dropped, and the oldest go
// first once all of them together pass the byte cap.
constexpr std::uint64_t kKeepFrames = 300;
// 268,435,456 bytes. A copy of 1920 × 1080 takes 8,294,400, so about 32 of them fit.
constexpr std::size_t kMaxScaledBytes = 256u << 20;

// Alpha sits in the top byte throughout; CanDrawOn makes sure the colours fill the three bytes
// below.
constexpr std::uint32_t kAlphaBits = 0xFF000000u;

// x × y / 255, rounded, for bytes.
inline std::uint32_t Mul255(std::uint32_t x, std::uint32_t y) {
  // Division without dividing: 200 × 128 + 128 = 25728, plus its own high byte 100 is 25828, and
  // shifted by 8 that is 100, as 25600 / 255 = 100.39 rounds to.
  const std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// The whole pixels SDL's software renderer gives a rectangle: cut off, not rounded.
Rect Truncated(const FRect& rect) {
  return {static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.w), static_cast<int>(rect.h)};
}

std::uint32_t* Row(SDL_Surface& target, int y) {
  // The pitch is in bytes and may exceed the width times four, so the row is found on a byte
  // pointer before the cast to pixels.
  return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target.pixels) +
                                          static_cast<std::ptrdiff_t>(y) * target.pitch);
}

// A colour premultiplied by its alpha, in format's order, alpha in the top byte.
std::uint32_t Premultiplied(ByteColor color, const SDL_PixelFormat& format) {
  const std::uint32_t a = color.a;
  return (Mul255(color.r, a) << format.Rshift) | (Mul255(color.g, a) << format.Gshift) |
         (Mul255(color.b, a) << format.Bshift) | (a << 24);
}

inline std::uint32_t OverScalar(std::uint32_t source, std::uint32_t destination) {
  // The source is premultiplied, so it is added as it is and just the destination is weakened. A
  // channel of 100 at alpha 128 over 60 gives 100 + 60 × 127 / 255 = 130.
  const std::uint32_t keep = 255 - (source >> 24);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t channel = ((source >> shift) & 0xFF) + Mul255((destination >> shift) & 0xFF, keep);
    // The limit keeps a sum above 255 from carrying into the next channel.
    out |= std::min<std::uint32_t>(channel, 255) << shift;
  }
  return out;
}

inline std::uint32_t TintScalar(std::uint32_t source, const std::uint16_t factors[4]) {
  std::uint32_t out = 0;
  // Factors are ordered by byte position, lowest byte first, with alpha as the fourth, and not by
  // colour name.
  for (int lane = 0; lane < 4; ++lane) out |= Mul255((source >> (8 * lane)) & 0xFF, factors[lane]) << (8 * lane);
  return out;
}

#if defined(__SSE2__)
// Lanes of 16 bits holding bytes: x / 255, rounded.
inline __m128i Div255(__m128i x) {
  // Fits unsigned 16-bit lanes: the largest product gives 255 × 255 + 128 = 65153, and adding its
  // high byte 254 makes 65407, still below 65536.
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two pixels in 16-bit lanes: source over destination.
inline __m128i Over(__m128i source, __m128i destination) {
  // The shuffles copy lane 3, the alpha, over the four lanes of each pixel, so one multiplication
  // treats the channels alike.
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xFF), 0xFF);
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
  // A sum may pass 255 here without harm in a 16-bit lane; the callers' saturating pack brings it
  // back to 255.
  return _mm_add_epi16(source, Div255(_mm_mullo_epi16(destination, keep)));
}
#endif

#if defined(DP_WIDE_BLENDS)
// BlendRow eight pixels at a time, where the processor has AVX2: returns how
// many pixels it did, the rest left to the narrower loops.
const bool hasAvx2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"))) inline __m256i Div255Wide(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

__attribute__((target("avx2"))) inline __m256i OverWide(__m256i source, __m256i destination) {
  // These shuffles work within each 128-bit half, which suits the layout, as a half holds two
  // whole pixels.
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(source, 0xFF), 0xFF);
  const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
  return _mm256_add_epi16(source, Div255Wide(_mm256_mullo_epi16(destination, keep)));
}

__attribute__((target("avx2"))) int BlendRowWide(std::uint32_t* destination, const std::uint32_t* source, int count,
                                                 const std::uint16_t* factors) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(kAlphaBits));
  __m256i tint = zero;
  if (factors != nullptr) {
    // The four factors are packed into 64 bits, lane 0 lowest, and repeated so that they line up
    // with each widened pixel.
    tint =
        _mm256_set1_epi64x(static_cast<long long>(std::uint64_t{factors[0]} | std::uint64_t{factors[1]} << 16 |
                                                  std::uint64_t{factors[2]} << 32 | std::uint64_t{factors[3]} << 48));
  }
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i alpha = _mm256_and_si256(pixels, alphaBits);
    // Eight opaque pixels without a tint hide what is below, so they are copied without reading
    // the destination. The mask is -1 when its 32 bits are all set.
    if (factors == nullptr && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBits)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), pixels);
      continue;
    }
    // Premultiplied pixels of alpha 0 have no colour left to add, so the destination stays as it
    // is.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;
    const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i));
    // Unpacking takes pixels 0, 1, 4 and 5 into low and 2, 3, 6 and 7 into high. The pack below
    // also works by halves, which restores the order.
    __m256i low = _mm256_unpacklo_epi8(pixels, zero);
    __m256i high = _mm256_unpackhi_epi8(pixels, zero);
    if (factors != nullptr) {
      low = Div255Wide(_mm256_mullo_epi16(low, tint));
      high = Div255Wide(_mm256_mullo_epi16(high, tint));
    }
    low = OverWide(low, _mm256_unpacklo_epi8(under, zero));
    high = OverWide(high, _mm256_unpackhi_epi8(under, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), _mm256_packus_epi16(low, high));
  }
  // A multiple of eight: of 21 pixels this does 16, the four-wide loop in BlendRow 4 more and its
  // scalar loop the last.
  return i;
}
#endif

ByteColor ColorOf(std::uint32_t argb) {
  // The casts keep the lowest byte of each shifted value: 0x80FF4000 becomes red 255, green 64,
  // blue 0, alpha 128.
  return {static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8), static_cast<Uint8>(argb),
          static_cast<Uint8>(argb >> 24)};
}

// count pixels of ARGB8888 with straight alpha, premultiplied, in format's
// order; returns the AND of their alphas. Four at a time where format keeps
// the same order.
std::uint32_t PremultiplyRow(const std::uint32_t* in, std::uint32_t* out, int count, const SDL_PixelFormat& format) {
  // The AND stays 0xFF just when each alpha is 255; a single lower one clears at least one bit.
  std::uint32_t allAlpha = 0xFF;
  int i = 0;
#if defined(__SSE2__)
  // The fast loop leaves the channels where they are, so it needs a format in the input's own
  // order. Others go through the scalar loop, which moves them.
  if (format.Rshift == 16 && format.Gshift == 8 && format.Bshift == 0) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    __m128i alphas = _mm_set1_epi32(-1);
    for (; i + 4 <= count; i += 4) {
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      alphas = _mm_and_si128(alphas, pixels);
      const auto premultiply = [&](__m128i half) {
        // The alpha lane is multiplied by itself too, turning 128 into 64, which is why the
        // original alpha is put back below.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, 0xFF), 0xFF);
        const __m128i product = Div255(_mm_mullo_epi16(half, alpha));
        // The alpha itself stays as it is.
        return _mm_or_si128(_mm_andnot_si128(alphaLane, product), _mm_and_si128(alphaLane, half));
      };
      const __m128i low = premultiply(_mm_unpacklo_epi8(pixels, zero));
      const __m128i high = premultiply(_mm_unpackhi_epi8(pixels, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), alphas);
    // The four lanes each hold the AND of a quarter of the pixels; joining their top bytes gives
    // the result for the pixels done so far.
    for (const std::uint32_t lane : lanes) allAlpha &= lane >> 24;
  }
#endif
  for (; i < count; ++i) {
    allAlpha &= in[i] >> 24;
    out[i] = Premultiplied(ColorOf(in[i]), format);
  }
  return allAlpha;
}

// destination = source + destination × (1 − source alpha), per channel, each
// source channel first multiplied by its factor when there are factors.
void BlendRow(std::uint32_t* destination, const std::uint32_t* source, int count,
              const std::uint16_t* factors = nullptr) {
  int i = 0;
#if defined(DP_WIDE_BLENDS)
  // The loops below go on from i, so without AVX2 they simply start at 0.
  if (hasAvx2) i = BlendRowWide(destination, source, count, factors);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(kAlphaBits));
  __m128i tint = zero;
  if (factors != nullptr) {
    tint = _mm_set1_epi64x(static_cast<long long>(std::uint64_t{factors[0]} | std::uint64_t{factors[1]} << 16 |
                                                  std::uint64_t{factors[2]} << 32 | std::uint64_t{factors[3]} << 48));
  }
  for (; i + 4 <= count; i += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i alpha = _mm_and_si128(pixels, alphaBits);
    // Tinted rows skip this copy, since a factor can change even an opaque pixel.
    if (factors == nullptr && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBits)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), pixels);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
    __m128i low = _mm_unpacklo_epi8(pixels, zero);
    __m128i high = _mm_unpackhi_epi8(pixels, zero);
    if (factors != nullptr) {
      low = Div255(_mm_mullo_epi16(low, tint));
      high = Div255(_mm_mullo_epi16(high, tint));
    }
    low = Over(low, _mm_unpacklo_epi8(under, zero));
    high = Over(high, _mm_unpackhi_epi8(under, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) {
    const std::uint32_t pixel = source[i];
    if ((pixel & kAlphaBits) == 0) continue;
    if (factors != nullptr) {
      // The tint comes before the blend because it also scales the alpha, which decides how much
      // of the destination is kept.
      destination[i] = OverScalar(TintScalar(pixel, factors), destination[i]);
    } else {
      destination[i] = (pixel & kAlphaBits) == kAlphaBits ? pixel : OverScalar(pixel, destination[i]);
    }
  }
}

// One premultiplied colour over count pixels.
void BlendConstant(std::uint32_t* destination, int count, std::uint32_t pixel) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Both halves of four equal pixels are the same, so one widened source serves low and high.
  const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(pixel)), zero);
  for (; i + 4 <= count; i += 4) {
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
    const __m128i low = Over(source, _mm_unpacklo_epi8(under, zero));
    const __m128i high = Over(source, _mm_unpackhi_epi8(under, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packus_epi16(low, high));
  }
#endif
  // An alpha of 0 needs no case of its own: the pixel is then 0 and 255 parts of 255 of the
  // destination are kept.
  for (; i < count; ++i) destination[i] = OverScalar(pixel, destination[i]);
}

}  // namespace

// Accepts four-byte formats whose colours have a full eight bits in three different bytes below
// the top one. Their order is free, as the drawing code goes by the shifts.
bool SoftwareCanvas::CanDrawOn(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != 4 || format.Rloss != 0 || format.Gloss != 0 || format.Bloss != 0) return false;
  const auto atByte = [](Uint8 shift) { return shift == 0 || shift == 8 || shift == 16; };
  return atByte(format.Rshift) && atByte(format.Gshift) && atByte(format.Bshift) && format.Rshift != format.Gshift &&
         format.Gshift != format.Bshift && format.Rshift != format.Bshift;
}

void SoftwareCanvas::Keep(const SDL_Texture* texture, const Image& image) {
  // The product is taken in size_t, so large sizes do not overflow int, and an image with too few
  // bytes is turned away before SDL reads past its end.
  if (texture == nullptr || image.IsEmpty() ||
      image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return;
  // Wraps the image's memory without copying it. The const_cast serves SDL's signature; the
  // wrapper is read by the conversion in the other Keep and is gone before this returns.
  SdlSurface wrapped(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_ABGR8888));
  if (wrapped) Keep(texture, *wrapped);
}

void SoftwareCanvas::Keep(const SDL_Texture* texture, SDL_Surface& pixels) {
  if (texture == nullptr) return;
  // Copies made from the old pixels must not outlive them. If the conversion below fails, the
  // texture is unknown and Draw returns false for it.
  Forget(texture);
  SdlSurface converted(SDL_ConvertSurfaceFormat(&pixels, SDL_PIXELFORMAT_ARGB8888, 0));
  if (!converted) return;
  SDL_SetSurfaceBlendMode(converted.get(), SDL_BLENDMODE_NONE);
  sources_[texture].pixels = std::move(converted);
}

void SoftwareCanvas::Forget(const SDL_Texture* texture) {
  auto found = sources_.find(texture);
  if (found == sources_.end()) return;
  // scaledBytes_ must equal the bytes of the copies in the lists, so they are taken off before the
  // entry goes.
  for (const Scaled& scaled : found->second.sizes) scaledBytes_ -= scaled.pixels.size() * sizeof(std::uint32_t);
  sources_.erase(found);
}

const SoftwareCanvas::Scaled* SoftwareCanvas::FindScaled(Source& source, int width, int height, std::uint32_t format) {
  for (Scaled& scaled : source.sizes) {
    if (scaled.width == width && scaled.height == height && scaled.format == format) {
      // Finding a copy counts as using it, which keeps EndFrame from dropping it.
      scaled.lastUsed = frame_;
      return &scaled;
    }
  }
  return nullptr;
}

const SoftwareCanvas::Scaled* SoftwareCanvas::ScaledFor(Source& source, int width, int height,
                                                        const SDL_PixelFormat& format) {
  // The pointer returned leads into source.sizes and is good until that list next changes.
  if (const Scaled* found = FindScaled(source, width, height, format.format)) return found;
  SDL_Surface& from = *source.pixels;
  SdlSurface stretched;
  SDL_Surface* pixels = &from;
  // A picture wanted at its own size is premultiplied straight from the stored pixels.
  if (from.w != width || from.h != height) {
    // What SDL's renderer draws a stretched texture from: the whole texture
    // stretched by its bilinear filter, untinted, unblended.
    stretched.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    // A failed stretch leaves nothing in the cache, so a later draw tries again.
    if (!stretched || SDL_SoftStretchLinear(&from, nullptr, stretched.get(), nullptr) != 0) return nullptr;
    pixels = stretched.get();
  }
  Scaled scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.format = format.format;
  scaled.lastUsed = frame_;
  scaled.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t allAlpha = 0xFF;
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(pixels->pixels) +
                                                            static_cast<std::ptrdiff_t>(y) * pixels->pitch);
    std::uint32_t* out = scaled.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    allAlpha &= PremultiplyRow(in, out, width, format);
  }
  // Noted here while the pixels are read anyway; Covers relies on it.
  scaled.isOpaque = allAlpha == 0xFF;
  scaledBytes_ += scaled.pixels.size() * sizeof(std::uint32_t);
  source.sizes.push_back(std::move(scaled));
  return &source.sizes.back();
}

// Tells whether the item hides what lies below it in rect. Doubtful cases give false: a rotated or
// translucent item, an unknown texture or one without a copy of the exact size. The colour part of
// a tint does not matter, as it leaves alpha alone.
bool SoftwareCanvas::Covers(const DrawItem& item, const Rect& rect, const SDL_PixelFormat& format) const {
  if (item.color.a != 255 || item.angle != 0) return false;
  Rect placed = Truncated(item.destination);
  if (item.kind == DrawItem::Kind::Fill) {
    // The same minimum of one pixel as in Draw, so both speak of the same area.
    placed.w = std::max(placed.w, 1);
    placed.h = std::max(placed.h, 1);
  } else {
    auto found = sources_.find(item.texture);
    if (found == sources_.end()) return false;
    const auto& sizes = found->second.sizes;
    if (std::none_of(sizes.begin(), sizes.end(), [&placed, &format](const Scaled& scaled) {
          return scaled.width == placed.w && scaled.height == placed.h && scaled.format == format.format &&
                 scaled.isOpaque;
        }))
      return false;
  }
  const Rect drawn = Intersect(placed, item.clip);
  return drawn.x <= rect.x && drawn.y <= rect.y && drawn.x + drawn.w >= rect.x + rect.w &&
         drawn.y + drawn.h >= rect.y + rect.h;
}

void SoftwareCanvas::Fill(SDL_Surface& target, const Rect& rect, ByteColor color) {
  const Rect cut = Intersect(rect, Rect{0, 0, target.w, target.h});
  // The colour's own alpha is left out and the pixel written opaque; Draw comes here for alpha 255
  // alone.
  const std::uint32_t pixel = (std::uint32_t{color.r} << target.format->Rshift) |
                              (std::uint32_t{color.g} << target.format->Gshift) |
                              (std::uint32_t{color.b} << target.format->Bshift) | kAlphaBits;
  for (int y = cut.y; y < cut.y + cut.h; ++y) std::fill_n(Row(target, y) + cut.x, cut.w, pixel);
}

// True means the item is dealt with, even if there was nothing to draw. False means it cannot be
// drawn here, and then the target has not been written to.
bool SoftwareCanvas::Draw(const DrawItem& item, const Rect& clip, SDL_Surface& target) {
  const Rect bounds = Intersect(clip, Rect{0, 0, target.w, target.h});
  if (bounds.w <= 0 || bounds.h <= 0) return true;
  const SDL_PixelFormat& format = *target.format;
  if (item.kind == DrawItem::Kind::Fill) {
    Rect rect = Truncated(item.destination);
    rect.w = std::max(rect.w, 1);
    rect.h = std::max(rect.h, 1);
    rect = Intersect(rect, bounds);
    if (item.color.a == 255) {
      Fill(target, rect, item.color);
    } else {
      const std::uint32_t pixel = Premultiplied(item.color, format);
      for (int y = rect.y; y < rect.y + rect.h; ++y) BlendConstant(Row(target, y) + rect.x, rect.w, pixel);
    }
    return true;
  }
  if (item.angle != 0) return false;
  auto found = sources_.find(item.texture);
  if (found == sources_.end()) return false;
  const Rect wanted = Truncated(item.destination);
  if (wanted.w <= 0 || wanted.h <= 0) return true;
  Rect placed = wanted;
  const Scaled* scaled = FindScaled(found->second, placed.w, placed.h, format.format);
  // A budget of 0 or less sets no limit. The time is checked before a stretch, not during it, so
  // the last one may run over.
  if (scaled == nullptr && copyBudgetNs_ > 0 && copyNs_ >= copyBudgetNs_) {
    // This frame has stretched enough: the nearest size there is stands in,
    // centred, and the item's place is drawn again with the next frame.
    scaled = Nearest(found->second, placed.w, placed.h, format.format);
    if (scaled != nullptr) {
      // Centring works both ways: in a place 100 wide at x 10, a copy 80 wide starts at 20 and one
      // 120 wide at 0, to be cut back to the place below.
      placed = {placed.x + (placed.w - scaled->width) / 2, placed.y + (placed.h - scaled->height) / 2, scaled->width,
                scaled->height};
      // Drawn band by band, the item says so once.
      const Rect place = Intersect(wanted, item.clip);
      // The place is cut by the item's own clip, not the clip passed in, so each band yields the
      // same rectangle to compare.
      if (std::none_of(provisional_.begin(), provisional_.end(),
                       [&place](const Rect& listed) { return listed == place; }))
        provisional_.push_back(place);
    }
  }
  // Also reached over budget when the texture has no copy in this format at all: with nothing to
  // stand in, it is stretched now.
  if (scaled == nullptr) {
    const auto started = std::chrono::steady_clock::now();
    scaled = ScaledFor(found->second, placed.w, placed.h, format);
    copyNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  }
  if (scaled == nullptr) return false;
  // A stand-in bigger than the picture stays inside the picture's place.
  const Rect rect = Intersect(Intersect(placed, bounds), wanted);
  if (rect.w <= 0 || rect.h <= 0) return true;

  const ByteColor& tint = item.color;
  const bool isTinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
  // The tint in the pixels' own order, each colour also carrying the alpha.
  std::uint16_t factors[4] = {255, 255, 255, static_cast<std::uint16_t>(tint.a)};
  const auto place = [&factors, &tint](Uint8 shift, Uint8 channel) {
    // Premultiplied colours need the tint and its alpha together: a channel of 128 at alpha 128
    // gives the factor 64, while the alpha factor stays 128. Shift 16 is lane 2.
    factors[shift / 8] = static_cast<std::uint16_t>(Mul255(channel, tint.a));
  };
  place(format.Rshift, tint.r);
  place(format.Gshift, tint.g);
  place(format.Bshift, tint.b);
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    // Offsets count from the copy's corner, not the clipped one: if clipping took 5 columns off
    // the left, reading starts at column 5.
    const std::uint32_t* from = scaled->pixels.data() +
                                static_cast<std::size_t>(y - placed.y) * static_cast<std::size_t>(placed.w) +
                                static_cast<std::size_t>(rect.x - placed.x);
    std::uint32_t* to = Row(target, y) + rect.x;
    // Passing no factors for a plain white tint opens the way to the straight copy of opaque
    // pixels.
    BlendRow(to, from, rect.w, isTinted ? factors : nullptr);
  }
  return true;
}

const SoftwareCanvas::Scaled* SoftwareCanvas::Nearest(Source& source, int width, int height, std::uint32_t format) {
  Scaled* nearest = nullptr;
  int distance = 0;
  for (Scaled& scaled : source.sizes) {
    if (scaled.format != format) continue;
    // Distance is the difference in width plus that in height: for 100 × 50, a copy of 90 × 50 is
    // 10 apart and one of 120 × 60 is 30. On a tie the earlier one stays.
    const int apart = std::abs(scaled.width - width) + std::abs(scaled.height - height);
    if (nearest == nullptr || apart < distance) {
      nearest = &scaled;
      distance = apart;
    }
  }
  if (nearest != nullptr) nearest->lastUsed = frame_;
  return nearest;
}

void SoftwareCanvas::BeginFrame(std::int64_t copyBudgetNs) {
  copyBudgetNs_ = copyBudgetNs;
  copyNs_ = 0;
}

// The exchange leaves an empty list behind, so a place is handed out once.
std::vector<Rect> SoftwareCanvas::TakeProvisional() { return std::exchange(provisional_, {}); }

void SoftwareCanvas::EndFrame() {
  ++frame_;
  for (auto& [texture, source] : sources_) {
    std::erase_if(source.sizes, [this](const Scaled& scaled) {
      // A copy last used in frame 10 is dropped at the end of frame 310, when frame_ is already
      // 311 and the difference 301.
      if (frame_ - scaled.lastUsed <= kKeepFrames) return false;
      scaledBytes_ -= scaled.pixels.size() * sizeof(std::uint32_t);
      return true;
    });
  }
  while (scaledBytes_ > kMaxScaledBytes) DropOldest();
}

// Searches the copies of every texture for the one longest unused and removes that one; EndFrame
// repeats this until the total fits.
void SoftwareCanvas::DropOldest() {
  Source* owner = nullptr;
  std::size_t index = 0;
  std::uint64_t oldest = UINT64_MAX;
  for (auto& [texture, source] : sources_) {
    for (std::size_t i = 0; i < source.sizes.size(); ++i) {
      if (source.sizes[i].lastUsed < oldest) {
        oldest = source.sizes[i].lastUsed;
        owner = &source;
        index = i;
      }
    }
  }
  if (owner == nullptr) {
    // With no copy left the total must be 0; setting it also guarantees that the loop in EndFrame
    // ends.
    scaledBytes_ = 0;
    return;
  }
  // The size is read before the erase, which destroys the pixels it is taken from.
  scaledBytes_ -= owner->sizes[index].pixels.size() * sizeof(std::uint32_t);
  owner->sizes.erase(owner->sizes.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace dp
