#include "app/node_renderer.h"

#include <algorithm>
#include <cmath>

#include "services/ui/image_view.h"
#include "services/ui/pointer_target.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

Uint8 ToByte(float channel) { return static_cast<Uint8>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255)); }

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SDL_Rect ToPixels(const CanvasRect& rect) {
  const int left = static_cast<int>(std::floor(rect.x));
  const int top = static_cast<int>(std::floor(rect.y));
  const int right = static_cast<int>(std::ceil(rect.x + rect.width));
  const int bottom = static_cast<int>(std::ceil(rect.y + rect.height));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect result{};
  if (!SDL_IntersectRect(&a, &b, &result)) return {a.x, a.y, 0, 0};
  return result;
}

// Where a text of width × height goes inside rect for the alignment.
SDL_FRect Place(const CanvasRect& rect, float width, float height, TextAlignment alignment) {
  const int index = static_cast<int>(alignment);
  const int column = index % 3;  // left, centre, right
  const int row = index / 3;     // top, middle, bottom
  const float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - width) / 2 : rect.x + rect.width - width;
  const float y = row == 0 ? rect.y : row == 1 ? rect.y + (rect.height - height) / 2 : rect.y + rect.height - height;
  return {std::round(x), std::round(y), width, height};
}

}  // namespace

NodeRenderer::NodeRenderer(SDL_Renderer* renderer, std::string contentDir)
    : renderer_(renderer), textures_(renderer, std::move(contentDir)), texts_(renderer) {}

void NodeRenderer::Draw(const std::vector<Node*>& roots, const CanvasView& view) {
  view_ = view;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderClear(renderer_);
  clips_.clear();
  PushClip(ToPixels(view_.ToOutput(CanvasRect{0, 0, kCanvasWidth, kCanvasHeight})));
  for (Node* root : roots) {
    if (root != nullptr) DrawNode(*root);
  }
  PopClip();
  texts_.EndFrame();
  textures_.Sweep();
}

void NodeRenderer::PushClip(const SDL_Rect& rect) {
  const SDL_Rect clip = clips_.empty() ? rect : Intersect(clips_.back(), rect);
  clips_.push_back(clip);
  SDL_RenderSetClipRect(renderer_, &clip);
}

void NodeRenderer::PopClip() {
  clips_.pop_back();
  if (clips_.empty()) {
    SDL_RenderSetClipRect(renderer_, nullptr);
  } else {
    SDL_RenderSetClipRect(renderer_, &clips_.back());
  }
}

void NodeRenderer::DrawNode(const Node& node) {
  if (!node.IsActiveSelf()) return;
  if (node.Get<ImageView>() != nullptr) DrawImage(node);
  if (node.Get<TextLabel>() != nullptr) DrawText(node);
  const bool clips = node.Get<ScrollList>() != nullptr;
  if (clips) PushClip(ToPixels(view_.ToOutput(RectTransform::CanvasRectOf(node))));
  for (Node* child : node.Children()) DrawNode(*child);
  if (clips) PopClip();
}

void NodeRenderer::DrawImage(const Node& node) {
  const ImageView& view = *node.Get<ImageView>();
  Color tint = view.color;
  if (const auto* target = node.Get<PointerTarget>()) tint = Multiply(tint, target->TransitionTint());
  if (tint.a <= 0) return;

  SDL_Texture* texture = view.image ? textures_.ForImage(view.image) : textures_.ForResource(view.resource);
  CanvasRect rect = RectTransform::CanvasRectOf(node);
  const auto* transform = node.Get<RectTransform>();
  const bool isTurned = transform != nullptr && transform->rotation != 0;
  if (texture == nullptr && !isTurned) {
    // A plain fill, not a stretched texture: the software renderer loses a
    // stretched texture that its clip cuts to less than one source pixel.
    const CanvasRect out = view_.ToOutput(rect);
    const SDL_FRect fill{out.x, out.y, out.width, out.height};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), ToByte(tint.a));
    SDL_RenderFillRectF(renderer_, &fill);
    return;
  }
  if (texture == nullptr) {
    texture = textures_.White();
  } else if (view.preserveAspect) {
    int width = 0;
    int height = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
    if (width > 0 && height > 0) {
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

  SDL_SetTextureColorMod(texture, ToByte(tint.r), ToByte(tint.g), ToByte(tint.b));
  SDL_SetTextureAlphaMod(texture, ToByte(tint.a));
  const SDL_FRect destination{out.x, out.y, out.width, out.height};
  if (isTurned) {
    // The pivot is given with y up; SDL turns clockwise with y down.
    const SDL_FPoint centre{transform->pivot.x * out.width, (1 - transform->pivot.y) * out.height};
    SDL_RenderCopyExF(renderer_, texture, nullptr, &destination, -transform->rotation, &centre, SDL_FLIP_NONE);
  } else {
    SDL_RenderCopyF(renderer_, texture, nullptr, &destination);
  }
}

void NodeRenderer::DrawText(const Node& node) {
  const TextLabel& label = *node.Get<TextLabel>();
  if (label.text.empty() || label.color.a <= 0) return;
  const CanvasRect out = view_.ToOutput(RectTransform::CanvasRectOf(node));
  const Vec2 scale = RectTransform::CanvasScaleOf(node);
  const int pixelSize = static_cast<int>(std::lround(label.fontSize * std::abs(scale.y) * view_.scale));
  const int wrapWidth = label.wraps ? std::max(1, static_cast<int>(std::floor(out.width))) : 0;
  const auto rendered = texts_.Get(label.text, label.isBold, pixelSize, wrapWidth, label.alignment);
  if (rendered.texture == nullptr) return;

  SDL_SetTextureColorMod(rendered.texture, ToByte(label.color.r), ToByte(label.color.g), ToByte(label.color.b));
  SDL_SetTextureAlphaMod(rendered.texture, ToByte(label.color.a));
  const SDL_FRect destination =
      Place(out, static_cast<float>(rendered.width), static_cast<float>(rendered.height), label.alignment);
  // A text longer than its rectangle is cut at the rectangle's edges.
  PushClip(ToPixels(out));
  SDL_RenderCopyF(renderer_, rendered.texture, nullptr, &destination);
  PopClip();
}

}  // namespace dp
