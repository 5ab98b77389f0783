/*
 * Turns a tree of nodes into a flat draw list and paints chosen areas of that list. Build stores
 * the view and walks the tree depth first; the Add methods place each node's picture, text, scroll
 * thumb and caret in output pixels and append them in painting order. DrawArea paints later from
 * the list alone, without looking at the nodes. It goes through the SDL renderer, or band by band
 * through SoftwareCanvas when it is given a surface the canvas can draw on. An item's bounds
 * decide whether it is painted at all, and its clip decides where it is cut. Draw does both steps
 * for a whole output.
 */
#include "app/node_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/sdl_backend.h"
#include "services/ui/image_view.h"
#include "services/ui/pointer_target.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_input.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// The clamp comes first, since a tint above 1 would otherwise wrap round in the byte: 1.2 gives
// 255, not 50. 0.5 becomes 127.5 and rounds to 128.
Uint8 ToByte(float channel) { return static_cast<Uint8>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255)); }

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

ByteColor ToColor(Color color) { return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)}; }

// Rounds outward, so a partly touched pixel counts as touched: x 10.2 with width 5.5 runs from 10
// to 16, six pixels wide. A negative width or height comes out as 0.
Rect ToPixels(const CanvasRect& rect) {
  const int left = static_cast<int>(std::floor(rect.x));
  const int top = static_cast<int>(std::floor(rect.y));
  const int right = static_cast<int>(std::ceil(rect.x + rect.width));
  const int bottom = static_cast<int>(std::ceil(rect.y + rect.height));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The pixels a destination may touch, a pixel of filtering either side, and
// when turned the box around its turned corners.
Rect Reach(const FRect& destination, double angle, FPoint centre) {
  // The edges of the unturned box; a turn replaces all four below.
  float left = destination.x;
  float top = destination.y;
  float right = destination.x + destination.w;
  float bottom = destination.y + destination.h;
  if (angle != 0) {
    // With y pointing down a positive angle turns clockwise, as in SDL_RenderCopyExF: at 90
    // degrees a corner right of the centre moves below it.
    const double radians = angle * M_PI / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double originX = destination.x + centre.x;
    const double originY = destination.y + centre.y;
    // Starts inside out, so that the first corner sets all four edges.
    left = top = 1e9f;
    right = bottom = -1e9f;
    for (const auto& [x, y] :
         {std::pair{destination.x, destination.y}, std::pair{destination.x + destination.w, destination.y},
          std::pair{destination.x, destination.y + destination.h},
          std::pair{destination.x + destination.w, destination.y + destination.h}}) {
      const double dx = x - originX;
      const double dy = y - originY;
      const auto turnedX = static_cast<float>(originX + dx * c - dy * s);
      const auto turnedY = static_cast<float>(originY + dx * s + dy * c);
      left = std::min(left, turnedX);
      right = std::max(right, turnedX);
      top = std::min(top, turnedY);
      bottom = std::max(bottom, turnedY);
    }
  }
  // One pixel is added on each side before rounding outward: left 10 with width 5 gives 9 to 16.
  const Rect reach = ToPixels(CanvasRect{left - 1, top - 1, right - left + 2, bottom - top + 2});
  return reach;
}

// Where a text of width × height goes inside rect for the alignment.
FRect Place(const CanvasRect& rect, float width, float height, TextAlignment alignment) {
  // Relies on the alignments being numbered in reading order, three to a row: 5 gives column 2 and
  // row 1, which is right and middle.
  const int index = static_cast<int>(alignment);
  const int column = index % 3;  // left, centre, right
  const int row = index / 3;     // top, middle, bottom
  const float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - width) / 2 : rect.x + rect.width - width;
  const float y = row == 0 ? rect.y : row == 1 ? rect.y + (rect.height - height) / 2 : rect.y + rect.height - height;
  // Whole pixels keep a text texture from being blurred between two pixels. A text wider than its
  // rectangle gets a start outside it: 120 wide centred in 100 starts at -10, and AddText's clip
  // cuts both ends.
  return {std::round(x), std::round(y), width, height};
}

// The scroll thumb and the caret, in canvas units.
constexpr float kThumbWidth = 10;
constexpr float kThumbInset = 6;
// Keeps the thumb visible in a very long list, where its true share of the height would be tiny.
constexpr float kThumbMinHeight = 48;
constexpr float kCaretWidth = 4;
const ByteColor kThumbColor{255, 255, 255, 110};

// Items that are no node's own picture or text take their component's
// address as identity, so they never collide with the node's own items.
const Node* IdentityOf(const void* component) { return static_cast<const Node*>(component); }

// A steady clock never goes back, so the length of a piece of drawing cannot come out negative
// when the system time is changed.
std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

namespace {

// Null unless the renderer draws a window and is SDL's software one. A null canvas sends every
// later drawing through the SDL renderer; a failed info query ends the same way.
std::unique_ptr<SoftwareCanvas> CanvasFor(SDL_Renderer* renderer, bool ownsWindow) {
  if (!ownsWindow) return nullptr;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0) return nullptr;
  return std::make_unique<SoftwareCanvas>();
}

}  // namespace

// The caches take a bare pointer to the canvas, so canvas_ must stay declared before textures_ and
// texts_: members are made in that order and destroyed in reverse.
NodeRenderer::NodeRenderer(SDL_Renderer* renderer, std::string contentDir, bool ownsWindow)
    : renderer_(renderer),
      canvas_(CanvasFor(renderer, ownsWindow)),
      textures_(renderer, std::move(contentDir), canvas_.get()),
      texts_(renderer, canvas_.get()) {}

DrawList NodeRenderer::Build(const std::vector<Node*>& roots, const CanvasView& view, int width, int height,
                             bool waitsForFiles) {
  view_ = view;
  textures_.SetWaitsForFiles(waitsForFiles);
  DrawList list;
  list.outputWidth = width;
  list.outputHeight = height;
  // Nothing is drawn outside the canvas, even by a node that hangs over its edge: this first clip
  // is the canvas in output pixels, cut to the output, and clips further down can only narrow it.
  const Rect canvas =
      Intersect(ToPixels(view_.ToOutput(CanvasRect{0, 0, kCanvasWidth, kCanvasHeight})), Rect{0, 0, width, height});
  for (Node* root : roots) {
    if (root != nullptr) AddNode(*root, list, canvas);
  }
  // The caches close the frame only after the whole walk, when everything the list shows has been
  // asked for. Done earlier, this could drop a texture that an item still points to.
  texts_.EndFrame();
  textures_.Sweep();
  if (canvas_) canvas_->EndFrame();
  return list;
}

// The order of the calls is the painting order: picture, text, children, thumb, caret. An inactive
// node returns at once and so hides everything under it.
void NodeRenderer::AddNode(const Node& node, DrawList& list, const Rect& clip) {
  if (!node.IsActiveSelf()) return;
  if (const auto* view = node.Get<ImageView>()) AddImage(node, *view, list, clip);
  if (const auto* label = node.Get<TextLabel>()) AddText(node, *label, list, clip);
  // Only the children and the thumb are cut to the list's box; the node's own picture keeps the
  // outer clip. A list inside a list is cut to both.
  const Rect inner = node.Get<ScrollList>() != nullptr
                         ? Intersect(clip, ToPixels(view_.ToOutput(RectTransform::CanvasRectOf(node))))
                         : clip;
  for (std::size_t i = 0; i < node.ChildCount(); ++i) AddNode(node.Child(i), list, inner);
  if (const auto* scroll = node.Get<ScrollList>()) AddScrollBar(node, *scroll, list, inner);
  // Comes after the children because AddCaret looks in the list for the text item its label has
  // just added.
  if (const auto* input = node.Get<TextInput>(); input && input->IsFocused()) AddCaret(node, *input, list, clip);
}

void NodeRenderer::AddScrollBar(const Node& node, const ScrollList& scroll, DrawList& list, const Rect& clip) {
  const float viewport = scroll.ViewportHeight();
  const float range = scroll.MaxScroll();
  // Less than half a unit of travel counts as nothing to scroll. This also keeps the divisions
  // below away from zero.
  if (range < 0.5f || viewport <= 0) return;
  const CanvasRect box = RectTransform::CanvasRectOf(node);
  // The thumb takes the share of the box that the viewport takes of the content: viewport 400 and
  // range 1200 give 400 * 400 / 1600 = 100. At scroll position 600 it then stands half way down
  // its free 300, at box.y + 150. The clamp holds it at an end when the position runs past the
  // range.
  const float thumb = std::max(kThumbMinHeight, viewport * viewport / (viewport + range));
  const float top = box.y + (viewport - thumb) * std::clamp(scroll.ScrollPosition() / range, 0.0f, 1.0f);
  const CanvasRect out =
      view_.ToOutput(CanvasRect{box.x + box.width - kThumbInset - kThumbWidth, top, kThumbWidth, thumb});
  DrawItem item;
  item.kind = DrawItem::Kind::Fill;
  item.node = IdentityOf(&scroll);
  item.clip = clip;
  item.color = kThumbColor;
  item.destination = {out.x, out.y, out.width, out.height};
  item.bounds = Intersect(Reach(item.destination, 0, {}), clip);
  if (item.bounds.w > 0 && item.bounds.h > 0) list.items.push_back(std::move(item));
}

void NodeRenderer::AddCaret(const Node& node, const TextInput& input, DrawList& list, const Rect& clip) {
  const Node* labelNode = input.TextLabelNode();
  const TextLabel* label = labelNode != nullptr ? labelNode->Get<TextLabel>() : nullptr;
  if (label == nullptr || !labelNode->IsActiveInHierarchy()) return;
  const CanvasRect field = view_.ToOutput(RectTransform::CanvasRectOf(node));
  const CanvasRect box = view_.ToOutput(RectTransform::CanvasRectOf(*labelNode));
  // An estimate used only when the label has no text item, as in an empty field: the font's size
  // in output pixels and 15 % more.
  const float lineHeight = label->fontSize * std::abs(RectTransform::CanvasScaleOf(*labelNode).y) * view_.scale * 1.15f;
  // Typing goes at the end of the text: the caret stands right after it.
  const int column = static_cast<int>(label->alignment) % 3;
  // Without a text the caret stands where the first letter would go for the alignment.
  float x = column == 0 ? box.x : column == 1 ? box.x + box.width / 2 : box.x + box.width;
  float y = box.y + (box.height - lineHeight) / 2;
  float height = lineHeight;
  // Searches from the end, as the label's item was added shortly before. The kind is checked too,
  // since a picture on the same node carries the same identity.
  for (auto item = list.items.rbegin(); item != list.items.rend(); ++item) {
    if (item->node != labelNode || item->kind != DrawItem::Kind::Text) continue;
    x = item->destination.x + item->destination.w;
    y = item->destination.y;
    height = item->destination.h;
    break;
  }
  // Rounding half the width and doubling it keeps the width even, so half of it is a whole number
  // of pixels: scale 0.75 gives round(1.5) * 2 = 4. Small scales stop at 2 pixels.
  const float width = std::max(2.0f, std::round(kCaretWidth / 2 * view_.scale) * 2);
  // Holds the caret at the label's right edge when the text runs past it: with the edge at 300 and
  // width 4, a text ending at 340 gives x 296, drawn from 298 to 302.
  x = std::min(x, box.x + box.width - width);
  DrawItem item;
  item.kind = DrawItem::Kind::Fill;
  item.node = IdentityOf(&input);
  // Cut to the field and not to the label's box, since the caret may stand a little past the
  // label's edge.
  item.clip = Intersect(clip, ToPixels(field));
  item.color = ToColor(label->color);
  item.destination = {std::round(x + width / 2), std::round(y), width, std::round(height)};
  item.bounds = Intersect(Reach(item.destination, 0, {}), item.clip);
  if (item.bounds.w > 0 && item.bounds.h > 0 && item.color.a > 0) list.items.push_back(std::move(item));
}

void NodeRenderer::AddImage(const Node& node, const ImageView& view, DrawList& list, const Rect& clip) {
  Color tint = view.color;
  if (const auto* target = node.Get<PointerTarget>()) tint = Multiply(tint, target->TransitionTint());
  if (tint.a <= 0) return;

  DrawItem item;
  item.node = &node;
  item.clip = clip;
  item.color = ToColor(tint);
  // A tint can be above zero and still round to a clear byte: 0.001 becomes 0.
  if (item.color.a == 0) return;
  bool isLoading = false;
  // An image set on the view goes before its resource name. Only the resource can still be
  // loading.
  SDL_Texture* texture = view.image ? textures_.ForImage(view.image) : textures_.ForResource(view.resource, isLoading);
  // Must come before the null check below, or a picture still being read would show as a plain
  // block of its tint.
  if (isLoading) return;
  if (view.image && texture != nullptr) item.image = view.image;
  CanvasRect rect = RectTransform::CanvasRectOf(node);
  const auto* transform = node.Get<RectTransform>();
  const bool isTurned = transform != nullptr && transform->rotation != 0;
  if (texture == nullptr && !isTurned) {
    // A plain fill, not a stretched texture: the software renderer loses a
    // stretched texture that its clip cuts to less than one source pixel.
    const CanvasRect out = view_.ToOutput(rect);
    item.kind = DrawItem::Kind::Fill;
    item.destination = {out.x, out.y, out.width, out.height};
  } else {
    if (texture == nullptr) {
      // A plain fill that is turned: SDL's rectangle fill takes no angle, so a white texture is
      // tinted and turned instead.
      texture = textures_.White();
    } else if (view.preserveAspect) {
      int width = 0;
      int height = 0;
      SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
      // A failed query leaves both sizes at 0; the picture then fills the whole rectangle and
      // nothing is divided by zero.
      if (width > 0 && height > 0) {
        // The smaller ratio makes the whole picture fit: 50x50 in 200x100 gives min(4, 2) = 2, so
        // it is drawn 100x100 with 50 free on either side.
        const float fit = std::min(rect.width / static_cast<float>(width), rect.height / static_cast<float>(height));
        const float drawnWidth = static_cast<float>(width) * fit;
        const float drawnHeight = static_cast<float>(height) * fit;
        rect = {rect.x + (rect.width - drawnWidth) / 2, rect.y + (rect.height - drawnHeight) / 2, drawnWidth,
                drawnHeight};
      }
    }
    if (texture == nullptr) return;
    const CanvasRect out = view_.ToOutput(rect);
    if (out.width <= 0 || out.height <= 0) return;
    item.kind = DrawItem::Kind::Copy;
    item.texture = texture;
    item.destination = {out.x, out.y, out.width, out.height};
    if (isTurned) {
      // The pivot is given with y up; SDL turns clockwise with y down.
      item.angle = -transform->rotation;
      // Measured from the destination's top left corner, as SDL wants it: pivot y 0 at height 80
      // becomes 80, the bottom edge.
      item.centre = {transform->pivot.x * out.width, (1 - transform->pivot.y) * out.height};
    }
  }
  item.bounds = Intersect(Reach(item.destination, item.angle, item.centre), clip);
  if (item.bounds.w <= 0 || item.bounds.h <= 0) return;
  list.items.push_back(std::move(item));
}

void NodeRenderer::AddText(const Node& node, const TextLabel& label, DrawList& list, const Rect& clip) {
  const std::string& text = label.Shown();
  if (text.empty() || label.color.a <= 0) return;
  const CanvasRect out = view_.ToOutput(RectTransform::CanvasRectOf(node));
  const Vec2 scale = RectTransform::CanvasScaleOf(node);
  // Text is made at its final size in output pixels and never stretched afterwards: font size 40
  // at node scale 1 and view scale 0.5 gives 20. A mirrored node has a negative scale, hence the
  // abs.
  int pixelSize = static_cast<int>(std::lround(label.fontSize * std::abs(scale.y) * view_.scale));
  // 0 means no wrapping, so a very narrow rectangle is held at 1. A label that shrinks to fit is
  // never wrapped.
  const int wrapWidth = label.wraps && !label.shrinksToFit ? std::max(1, static_cast<int>(std::floor(out.width))) : 0;
  auto rendered = texts_.Get(text, label.isBold, pixelSize, wrapWidth, label.alignment);
  if (label.shrinksToFit && rendered.texture != nullptr && rendered.width > out.width) {
    const int smallest = static_cast<int>(std::ceil(pixelSize * TextLabel::kMinShrink));
    // Shrinks in proportion and rounds down: 40 pixels at 200 wide in a box of 150 gives 30. Below
    // the smallest size the text stays too wide and is cut by the clip.
    pixelSize = std::max(smallest, static_cast<int>(std::floor(pixelSize * out.width / rendered.width)));
    rendered = texts_.Get(text, label.isBold, pixelSize, 0, label.alignment);
  }
  if (rendered.texture == nullptr) return;

  DrawItem item;
  item.kind = DrawItem::Kind::Text;
  item.node = &node;
  item.texture = rendered.texture;
  item.color = ToColor(label.color);
  if (item.color.a == 0) return;
  item.destination =
      Place(out, static_cast<float>(rendered.width), static_cast<float>(rendered.height), label.alignment);
  // A text longer than its rectangle is cut at the rectangle's edges.
  item.clip = Intersect(clip, ToPixels(out));
  item.bounds = Intersect(Reach(item.destination, 0, {}), item.clip);
  if (item.bounds.w <= 0 || item.bounds.h <= 0) return;
  item.text = text;
  // Packs what shaped the text besides its letters: bold in bit 0, alignment from bit 1, size from
  // bit 8, wrap width from bit 32. Bold, alignment 4, size 20 and no wrapping give 1 + 8 + 5120 =
  // 5129. With item.text it tells two texts apart whatever their textures are.
  item.textStyle = (label.isBold ? 1u : 0u) | (static_cast<std::uint64_t>(label.alignment) << 1) |
                   (static_cast<std::uint64_t>(static_cast<std::uint16_t>(pixelSize)) << 8) |
                   (static_cast<std::uint64_t>(static_cast<std::uint32_t>(wrapWidth)) << 32);
  list.items.push_back(std::move(item));
}

void NodeRenderer::DrawArea(const DrawList& list, const Rect& area, const std::function<void()>& betweenPieces,
                            SDL_Surface* output) {
  // Both ways paint black first where needed and then the items in list order. Without a canvas,
  // or with a pixel format it cannot write, the renderer does the work.
  if (output != nullptr && canvas_ && output->format != nullptr && SoftwareCanvas::CanDrawOn(*output->format)) {
    DrawBands(list, area, betweenPieces, *output);
    return;
  }
  const SDL_Rect sdlArea = ToSdl(area);
  SDL_RenderSetClipRect(renderer_, &sdlArea);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderFillRect(renderer_, &sdlArea);
  std::int64_t pieceStart = betweenPieces ? SteadyNs() : 0;
  for (const DrawItem& item : list.items) {
    if (!HasIntersection(item.bounds, area)) continue;
    DrawItemIn(item, area);
    // Time is checked only after an item, so a single slow item is not split. The clock starts
    // again after the callback, whose own time does not count towards the next piece.
    if (betweenPieces && SteadyNs() - pieceStart >= kPieceNs) {
      // A batching renderer would otherwise do all the work at once, later.
      SDL_RenderFlush(renderer_);
      betweenPieces();
      pieceStart = SteadyNs();
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void NodeRenderer::DrawBands(const DrawList& list, const Rect& area, const std::function<void()>& betweenPieces,
                             SDL_Surface& output) {
  // Whatever the renderer still holds lands first.
  SDL_RenderFlush(renderer_);
  // Pointers into the list, kept in painting order, so the bands need not search the whole list
  // each time.
  std::vector<const DrawItem*> items;
  items.reserve(list.items.size());
  for (const DrawItem& item : list.items) {
    if (HasIntersection(item.bounds, area)) items.push_back(&item);
  }
  const bool isLocked = SDL_MUSTLOCK(&output) && SDL_LockSurface(&output) == 0;
  // Without the lock the pixels may not be touched, so the area is left as it was.
  if (SDL_MUSTLOCK(&output) && !isLocked) return;
  std::int64_t pieceStart = betweenPieces ? SteadyNs() : 0;
  for (int top = area.y; top < area.y + area.h; top += kBandRows) {
    // The last band takes what is left: 40 rows are drawn as 16, 16 and 8.
    const Rect band{area.x, top, area.w, std::min(kBandRows, area.y + area.h - top)};
    // Drawing starts at the last item that covers the whole band.
    std::size_t first = items.size();
    while (first > 0 && !canvas_->Covers(*items[first - 1], band, *output.format)) --first;
    // The search stops one past the covering item, so 0 means that none was found and black goes
    // under everything. If item 3 of 5 covers the band, first ends at 4 and steps back to 3; items
    // 0 to 2 would be hidden and are skipped.
    if (first == 0) {
      SoftwareCanvas::Fill(output, band, {0, 0, 0, 255});
    } else {
      --first;
    }
    for (std::size_t i = first; i < items.size(); ++i) {
      const DrawItem* item = items[i];
      // The items were picked for the whole area, and many miss this band.
      if (!HasIntersection(item->bounds, band)) continue;
      if (canvas_->Draw(*item, Intersect(item->clip, band), output)) continue;
      // A turned picture: the renderer draws it, at once, before what lies over it.
      DrawItemIn(*item, band);
      // The canvas writes pixels directly while the renderer may hold its commands back. Without
      // the flush this picture could land on top of items that belong over it.
      SDL_RenderFlush(renderer_);
    }
    if (betweenPieces && SteadyNs() - pieceStart >= kPieceNs) {
      betweenPieces();
      pieceStart = SteadyNs();
    }
  }
  if (isLocked) SDL_UnlockSurface(&output);
  // DrawItemIn may have left its clip set.
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void NodeRenderer::DrawItemIn(const DrawItem& item, const Rect& area) {
  // The area cuts as well as the item's own clip, so a redraw leaves the pixels around the area
  // alone.
  const Rect clip = Intersect(item.clip, area);
  if (clip.w <= 0 || clip.h <= 0) return;
  const SDL_Rect sdlClip = ToSdl(clip);
  SDL_RenderSetClipRect(renderer_, &sdlClip);
  const SDL_FRect destination = ToSdl(item.destination);
  if (item.kind == DrawItem::Kind::Fill) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, item.color.r, item.color.g, item.color.b, item.color.a);
    SDL_RenderFillRectF(renderer_, &destination);
    return;
  }
  // The tint stays on the texture after the copy, and items can share one, so it is set anew for
  // each.
  SDL_SetTextureColorMod(item.texture, item.color.r, item.color.g, item.color.b);
  SDL_SetTextureAlphaMod(item.texture, item.color.a);
  if (item.angle != 0) {
    const SDL_FPoint centre = ToSdl(item.centre);
    SDL_RenderCopyExF(renderer_, item.texture, nullptr, &destination, item.angle, &centre, SDL_FLIP_NONE);
  } else {
    SDL_RenderCopyF(renderer_, item.texture, nullptr, &destination);
  }
}

// Builds with waitsForFiles left true, so pictures are waited for rather than left out, and passes
// DrawArea no surface, so the renderer paints everything, even where a canvas exists.
void NodeRenderer::Draw(const std::vector<Node*>& roots, const CanvasView& view) {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const DrawList list = Build(roots, view, width, height);
  DrawArea(list, Rect{0, 0, width, height});
}

}  // namespace dp
