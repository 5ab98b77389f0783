#pragma once

#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/canvas_view.h"
#include "app/text_cache.h"
#include "app/texture_cache.h"
#include "services/engine/node.h"

namespace dp {

// Draws the live node tree with an SDL renderer: the roots in order (the
// screen, then the persistent objects over it), every node before its children
// and earlier siblings before later ones. Images are multiplied by their tint
// and by the pressed / disabled tint of the element, turned about their pivot;
// texts are laid out in their rectangle; the rows of a scroll list are cut to
// the list's rectangle. Main thread only.
class NodeRenderer {
 public:
  NodeRenderer(SDL_Renderer* renderer, std::string contentDir);

  // Clears the output, fills the canvas black and draws the roots through view.
  void Draw(const std::vector<Node*>& roots, const CanvasView& view);

 private:
  void DrawNode(const Node& node);
  void DrawImage(const Node& node);
  void DrawText(const Node& node);
  void PushClip(const SDL_Rect& rect);
  void PopClip();

  SDL_Renderer* renderer_;
  TextureCache textures_;
  TextCache texts_;
  CanvasView view_;
  std::vector<SDL_Rect> clips_;
};

}  // namespace dp
