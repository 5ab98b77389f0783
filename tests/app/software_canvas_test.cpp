// The window's own drawing gives the pixels SDL's software renderer gives for
// the same draw list: stretched and tinted copies, translucent fills, items
// cut by their clip or by the edge, in either channel order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/sdl_backend.h"
#include "app/sdl_handles.h"
#include "app/software_canvas.h"

namespace dp {
namespace {

// Colours, opaque and transparent corners, and every alpha between.
Image Picture(int width, int height) {
  // Alpha depends on place. For a 37 by 23 picture the columns below 37 / 4 = 9 are opaque, the
  // remaining columns of the rows below 23 / 5 = 4 are fully transparent, and everywhere else
  // alpha runs through x * 13 + y * 5 kept to eight bits. An 8 by 8 picture is opaque only for
  // certain in columns 0 and 1, which the test of Covers relies on.
  Image image = Image::Blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = &image.rgba[static_cast<std::size_t>((y * width + x) * 4)];
      pixel[0] = static_cast<std::uint8_t>(x * 255 / width);
      pixel[1] = static_cast<std::uint8_t>(y * 255 / height);
      // Blue wraps on purpose of the cast: in the far corner of a 37 by 23 picture (36 + 22) * 7 =
      // 406 is stored as 150, so neighbouring pixels can differ sharply and a misplaced sample
      // shows.
      pixel[2] = static_cast<std::uint8_t>((x + y) * 7);
      pixel[3] = x < width / 4 ? 255 : y < height / 5 ? 0 : static_cast<std::uint8_t>((x * 13 + y * 5) & 255);
    }
  }
  return image;
}

// Gives a 160 by 100 surface whose colour differs at each pixel: red is x, at most 159, and green
// is y * 2, at most 198, so neither wraps. Two calls with one format give equal pixels, which lets
// the tests draw on one surface and compare it with another.
SdlSurface Background(Uint32 format) {
  SdlSurface surface(SDL_CreateRGBSurfaceWithFormat(0, 160, 100, 32, format));
  for (int y = 0; y < surface->h; ++y) {
    // Pitch counts bytes, so the row is found through a byte pointer first and only then read as
    // 32-bit pixels.
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      row[x] = SDL_MapRGBA(surface->format, static_cast<Uint8>(x), static_cast<Uint8>(y * 2), 90, 255);
  }
  return surface;
}

// The default clip is the whole of the surface Background makes, so an item is cut only by the
// surface's edge unless a test says otherwise.
DrawItem Copy(SDL_Texture* texture, FRect destination, ByteColor color, Rect clip = {0, 0, 160, 100}) {
  DrawItem item;
  item.kind = DrawItem::Kind::Copy;
  item.texture = texture;
  item.destination = destination;
  item.color = color;
  item.clip = clip;
  return item;
}

// Needs no texture: the colour alone, with its alpha, makes the item.
DrawItem Fill(FRect destination, ByteColor color) {
  DrawItem item;
  item.kind = DrawItem::Kind::Fill;
  item.destination = destination;
  item.color = color;
  item.clip = {0, 0, 160, 100};
  return item;
}

// As the window draws an item through SDL.
void DrawWithSdl(SDL_Renderer* renderer, const DrawItem& item) {
  const SDL_Rect clip = ToSdl(item.clip);
  const SDL_FRect destination = ToSdl(item.destination);
  // The renderer keeps its clip between calls, so it is set anew for each item; otherwise the last
  // item's clip would cut this one.
  SDL_RenderSetClipRect(renderer, &clip);
  if (item.kind == DrawItem::Kind::Fill) {
    // An SDL renderer starts with blending off for fills. Without this the fill of alpha 100 would
    // replace what lies under it.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, item.color.r, item.color.g, item.color.b, item.color.a);
    SDL_RenderFillRectF(renderer, &destination);
  } else {
    // The tint and alpha stay on the texture, and the test's copies share one texture, so both are
    // set for each copy, even where they are plain white.
    SDL_SetTextureColorMod(item.texture, item.color.r, item.color.g, item.color.b);
    SDL_SetTextureAlphaMod(item.texture, item.color.a);
    SDL_RenderCopyF(renderer, item.texture, nullptr, &destination);
  }
  // SDL may queue its draw commands. The test reads the surface's memory directly, so the queue
  // has to be carried out first.
  SDL_RenderFlush(renderer);
}

// Draws one list twice, through SDL on one surface and through the canvas on another with the same
// background, then compares them channel by channel.
TEST(SoftwareCanvas, DrawsTheDrawListAsSdlsSoftwareRendererDoes) {
  // The two formats hold red at opposite ends: bits 16 to 23 in RGB888, bits 0 to 7 in ABGR8888. A
  // canvas that assumed one order would swap red and blue in the other.
  for (const Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    SdlSurface bySdl = Background(format);
    SdlSurface byCanvas = Background(format);
    ASSERT_TRUE(SoftwareCanvas::CanDrawOn(*byCanvas->format));
    // The renderer draws into bySdl and the texture belongs to the renderer, so the order of
    // declaration matters: at the end of the loop body the texture goes first, then the renderer,
    // then the surface.
    SdlRenderer renderer(SDL_CreateSoftwareRenderer(bySdl.get()));
    ASSERT_TRUE(renderer);
    const Image image = Picture(37, 23);
    SdlTexture texture(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                         image.width, image.height));
    SDL_UpdateTexture(texture.get(), nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    // Linear filtering is set so that SDL mixes neighbouring pixels when it stretches, which is
    // the result the canvas is held to.
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    SoftwareCanvas canvas;
    // The canvas gets its own picture under the texture's address, since draw items name their
    // picture only by that pointer.
    canvas.Keep(texture.get(), image);

    const std::vector<DrawItem> items = {
        Copy(texture.get(), {10.6f, 5.2f, 37, 23}, {255, 255, 255, 255}),        // as it is
        Copy(texture.get(), {30.3f, 20.9f, 90.7f, 55.2f}, {200, 120, 40, 180}),  // stretched, tinted
        Copy(texture.get(), {100, 60, 19, 11}, {255, 255, 255, 255}),            // shrunk
        Copy(texture.get(), {-12, 70, 60, 40}, {255, 255, 255, 90}),             // over the edges
        Fill({5, 50, 70, 30.7f}, {250, 20, 60, 255}),
        Fill({20.5f, 10, 120, 60}, {10, 200, 250, 100}),
    };
    // Both sides draw the items in the same order, because each blends with what is already there.
    // Pixel (110, 65), for one, gets the stretched copy, the shrunk copy and the translucent fill,
    // so three roundings can add up there.
    for (const DrawItem& item : items) {
      DrawWithSdl(renderer.get(), item);
      ASSERT_TRUE(canvas.Draw(item, item.clip, *byCanvas));
    }

    // SDL's blends round in their own way, a unit or so a layer; a wrong
    // channel, tint or place is off by tens.
    for (int y = 0; y < bySdl->h; ++y) {
      // Each surface is stepped by its own pitch, as the two need not be equal.
      const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(bySdl->pixels) + y * bySdl->pitch);
      const auto* b =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(byCanvas->pixels) + y * byCanvas->pitch);
      for (int x = 0; x < bySdl->w; ++x) {
        // Taking the shifts from the format lets one loop serve both orders. The top byte is not
        // compared: in RGB888 it carries no colour.
        for (int shift : {bySdl->format->Rshift, bySdl->format->Gshift, bySdl->format->Bshift}) {
          const int difference =
              std::abs(static_cast<int>((a[x] >> shift) & 0xFF) - static_cast<int>((b[x] >> shift) & 0xFF));
          ASSERT_LE(difference, 4) << "pixel " << x << "," << y;
        }
      }
    }
  }
}

// A clip only cuts: what an item draws inside it is what it draws whole, so
// the window drawn band by band is the window drawn at once.
TEST(SoftwareCanvas, AClipCutsWithoutChangingThePixels) {
  // Three equal backgrounds: one drawn whole, one drawn in bands, and one left alone to show what
  // the pixels outside the clip must still be.
  SdlSurface whole = Background(SDL_PIXELFORMAT_RGB888);
  SdlSurface cut = Background(SDL_PIXELFORMAT_RGB888);
  SdlSurface untouched = Background(SDL_PIXELFORMAT_RGB888);
  SoftwareCanvas canvas;
  // No SDL texture lives at this address. The test uses it only as the key under which Keep files
  // the picture and Draw finds it, and hands it to no SDL call.
  auto* texture = reinterpret_cast<SDL_Texture*>(0x1000);
  canvas.Keep(texture, Picture(37, 23));
  const DrawItem item = Copy(texture, {3.5f, 2, 150, 90}, {90, 255, 200, 230});
  ASSERT_TRUE(canvas.Draw(item, item.clip, *whole));
  const Rect clip{40, 30, 50, 20};
  // Bands three rows high do not divide the 20 rows evenly: tops run 30, 33 and so on to 48, and
  // the last band is min(3, 50 - 48) = 2 rows. A canvas that started its stretching afresh at each
  // band's top would differ from the whole drawing.
  for (int top = clip.y; top < clip.y + clip.h; top += 3)
    ASSERT_TRUE(canvas.Draw(item, {clip.x, top, clip.w, std::min(3, clip.y + clip.h - top)}, *cut));
  for (int y = 0; y < cut->h; ++y) {
    for (int x = 0; x < cut->w; ++x) {
      // Right and bottom ends are left out: columns 40 to 89 and rows 30 to 49 are inside.
      const bool isInside = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
      const auto at = [x, y](const SdlSurface& surface) {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x];
      };
      ASSERT_EQ(at(cut), at(isInside ? whole : untouched)) << "pixel " << x << "," << y;
    }
  }
}

// Draw answers false for an item it does not handle, and must then leave the target alone so that
// SDL can draw the item instead. Refused here are a turned copy, a texture never kept and one
// since forgotten.
TEST(SoftwareCanvas, LeavesToSdlWhatItCannotDraw) {
  SdlSurface target = Background(SDL_PIXELFORMAT_RGB888);
  SdlSurface before = Background(SDL_PIXELFORMAT_RGB888);
  SoftwareCanvas canvas;
  const Image image = Picture(8, 8);
  auto* known = reinterpret_cast<SDL_Texture*>(0x1000);
  auto* unknown = reinterpret_cast<SDL_Texture*>(0x2000);
  canvas.Keep(known, image);
  DrawItem turned = Copy(known, {10, 10, 30, 30}, {255, 255, 255, 255});
  turned.angle = 30;
  EXPECT_FALSE(canvas.Draw(turned, turned.clip, *target));
  const DrawItem stranger = Copy(unknown, {10, 10, 30, 30}, {255, 255, 255, 255});
  EXPECT_FALSE(canvas.Draw(stranger, stranger.clip, *target));
  canvas.Forget(known);
  // Only the clip is taken from the turned item; the copy itself is upright and was drawable until
  // Forget, so the refusal comes from the missing picture.
  EXPECT_FALSE(canvas.Draw(Copy(known, {10, 10, 30, 30}, {255, 255, 255, 255}), turned.clip, *target));
  EXPECT_EQ(0, std::memcmp(target->pixels, before->pixels, static_cast<std::size_t>(target->pitch) * target->h))
      << "refused items draw nothing";

  // Sixteen bits a pixel: the canvas is asked about the format alone, before any drawing.
  SdlSurface rgb565(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 16, SDL_PIXELFORMAT_RGB565));
  EXPECT_FALSE(SoftwareCanvas::CanDrawOn(*rgb565->format));
}

// What lies under an item that covers a band need not be drawn; only opaque
// pixels over every pixel of it cover it.
TEST(SoftwareCanvas, TellsWhatCoversARectangle) {
  SdlSurface target = Background(SDL_PIXELFORMAT_RGB888);
  // The format belongs to the surface, so target must live as long as this reference is used.
  const SDL_PixelFormat& format = *target->format;
  SoftwareCanvas canvas;
  auto* solid = reinterpret_cast<SDL_Texture*>(0x1000);
  auto* holed = reinterpret_cast<SDL_Texture*>(0x2000);
  canvas.Keep(solid, Image::Blank(8, 8, {1, 0, 0, 1}));
  canvas.Keep(holed, Picture(8, 8));
  const Rect band{0, 16, 160, 16};
  EXPECT_TRUE(canvas.Covers(Fill({0, 0, 160, 100}, {1, 2, 3, 255}), band, format));
  EXPECT_FALSE(canvas.Covers(Fill({0, 0, 160, 100}, {1, 2, 3, 254}), band, format)) << "translucent";
  // Starting at column 1 leaves column 0 of the band bare, and one bare column is enough for a no.
  EXPECT_FALSE(canvas.Covers(Fill({1, 0, 160, 100}, {1, 2, 3, 255}), band, format)) << "a column short";
  DrawItem clipped = Fill({0, 0, 160, 100}, {1, 2, 3, 255});
  // The clip ends at row 20 while the band runs to row 31, so rows 20 to 31 stay uncovered
  // although the fill itself reaches them.
  clipped.clip = {0, 0, 160, 20};
  EXPECT_FALSE(canvas.Covers(clipped, band, format)) << "cut short by its clip";
  // Rows 10 to 39 hold the whole band and the picture is opaque, so only the lack of a stretched
  // copy makes the first answer no. Draw makes that copy, and the same question then gets a yes.
  const DrawItem picture = Copy(solid, {0, 10, 160, 30}, {255, 255, 255, 255});
  EXPECT_FALSE(canvas.Covers(picture, band, format)) << "not yet stretched to that size";
  ASSERT_TRUE(canvas.Draw(picture, picture.clip, *target));
  EXPECT_TRUE(canvas.Covers(picture, band, format));
  // The copy for this size exists by now, so the alpha of 200 alone decides.
  EXPECT_FALSE(canvas.Covers(Copy(solid, {0, 10, 160, 30}, {255, 255, 255, 200}), band, format)) << "faded";
  const DrawItem seeThrough = Copy(holed, {0, 10, 160, 30}, {255, 255, 255, 255});
  // Drawn first so that the stretched copy exists; the no that follows then comes from its pixels
  // and not from a missing size.
  ASSERT_TRUE(canvas.Draw(seeThrough, seeThrough.clip, *target));
  EXPECT_FALSE(canvas.Covers(seeThrough, band, format)) << "pixels that are not opaque";
}

// Once a frame has spent its time stretching, a picture at a new size is drawn
// from the nearest size there is, inside its place only, and the place is
// listed to be drawn again; without a budget every size is made.
TEST(SoftwareCanvas, AFrameOutOfStretchingTimeDrawsAStandInAndSaysWhere) {
  SdlSurface target = Background(SDL_PIXELFORMAT_RGB888);
  SdlSurface exact = Background(SDL_PIXELFORMAT_RGB888);
  SoftwareCanvas canvas;
  auto* texture = reinterpret_cast<SDL_Texture*>(0x1000);
  canvas.Keep(texture, Picture(16, 16));
  const auto at = [](int size) {
    DrawItem item = Copy(reinterpret_cast<SDL_Texture*>(0x1000),
                         {10, 10, static_cast<float>(size), static_cast<float>(size)}, {255, 255, 255, 255});
    return item;
  };
  // A budget of 1 is used up by the first stretch, so the next new size finds no time left.
  canvas.BeginFrame(1);
  ASSERT_TRUE(canvas.Draw(at(30), at(30).clip, *target)) << "the first size is made whatever the budget";
  EXPECT_TRUE(canvas.TakeProvisional().empty());
  const DrawItem bigger = at(34);
  ASSERT_TRUE(canvas.Draw(bigger, bigger.clip, *target));
  const auto provisional = canvas.TakeProvisional();
  ASSERT_EQ(provisional.size(), 1u);
  EXPECT_EQ(provisional[0].x, 10);
  EXPECT_EQ(provisional[0].y, 10);
  EXPECT_EQ(provisional[0].w, 34);
  EXPECT_EQ(provisional[0].h, 34);
  // Only the 30 by 30 copy is held, at four bytes a pixel: 3600 bytes.
  EXPECT_EQ(canvas.ScaledBytes(), 30u * 30u * 4u) << "no copy made for the stand-in's size";

  // Zero lifts the budget. Size 30 is already there, so only 34 is added: (900 + 1156) * 4 = 8224
  // bytes.
  canvas.BeginFrame(0);
  ASSERT_TRUE(canvas.Draw(at(30), at(30).clip, *exact));
  ASSERT_TRUE(canvas.Draw(bigger, bigger.clip, *exact));
  EXPECT_TRUE(canvas.TakeProvisional().empty());
  EXPECT_EQ(canvas.ScaledBytes(), (30u * 30u + 34u * 34u) * 4u);
}

// Stretched copies a frame no longer draws are let go, not kept for ever.
TEST(SoftwareCanvas, DropsStretchedCopiesNoLongerDrawn) {
  SdlSurface target = Background(SDL_PIXELFORMAT_RGB888);
  SoftwareCanvas canvas;
  auto* texture = reinterpret_cast<SDL_Texture*>(0x1000);
  canvas.Keep(texture, Picture(16, 16));
  // Twenty sizes of one picture, 20 to 39, each asking for a stretched copy of its own.
  for (int size = 20; size < 40; ++size) {
    const DrawItem item =
        Copy(texture, {0, 0, static_cast<float>(size), static_cast<float>(size)}, {255, 255, 255, 255});
    ASSERT_TRUE(canvas.Draw(item, item.clip, *target));
  }
  // Makes sure there is something to let go; otherwise the zero below would prove nothing.
  EXPECT_GT(canvas.ScaledBytes(), 0u);
  // Frames that end without any draw let the copies age until they are dropped.
  for (int frame = 0; frame < 400; ++frame) canvas.EndFrame();
  EXPECT_EQ(canvas.ScaledBytes(), 0u);
  canvas.Keep(texture, Picture(16, 16));
  const DrawItem item = Copy(texture, {0, 0, 30, 30}, {255, 255, 255, 255});
  ASSERT_TRUE(canvas.Draw(item, item.clip, *target));
  // Forget has to drop the stretched copies with the picture at once, with no EndFrame between.
  canvas.Forget(texture);
  EXPECT_EQ(canvas.ScaledBytes(), 0u);
}

}  // namespace
}  // namespace dp
