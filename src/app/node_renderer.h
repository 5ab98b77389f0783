#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/canvas_view.h"
#include "app/draw_list.h"
#include "app/software_canvas.h"
#include "app/text_cache.h"
#include "app/texture_cache.h"
#include "services/engine/node.h"

namespace dp {

class ImageView;
class ScrollList;
class TextInput;
class TextLabel;

// Draws the live node tree with an SDL renderer: the roots in order (the
// screen, then the persistent objects over it), every node before its children
// and earlier siblings before later ones. Images are multiplied by their tint
// and by the pressed / disabled tint of the element, turned about their pivot;
// texts are laid out in their rectangle; the rows of a scroll list are cut to
// the list's rectangle, and a list longer than its rectangle shows a thumb
// at its right edge for where it is; a focused text field shows its caret
// after its text, where typing goes.
//
// The tree is first turned into a draw list (what each node shows, placed in
// output pixels), so a frame can be compared with the last one and only the
// areas that changed drawn again. With SDL's software renderer the output's
// pixels are drawn by SoftwareCanvas, band by band, whenever DrawArea is given
// them. Main thread only.
class NodeRenderer {
 public:
  // ownsWindow: the renderer draws a window shown to the player (not only
  // screenshots); with the software renderer its pixels are then drawn by
  // SoftwareCanvas, which keeps every picture's pixels for it.
  NodeRenderer(Renderer* renderer, std::string contentDir, bool ownsWindow = false);

  // What the roots look like through view on an output of width × height
  // pixels; textures and texts are made as they are first needed. Once a frame:
  // textures and texts nobody used for a while are dropped here.
  // waitsForFiles false: a picture whose file is still being read is left
  // out of this frame (drawn once it is there) rather than waited for.
  DrawList Build(const std::vector<Node*>& roots, const CanvasView& view, int width, int height,
                 bool waitsForFiles = true);
  // Draws area of the output afresh: black, then every item that touches it,
  // cut to it. Between pieces of drawing (about every kPieceNs) the work so far
  // is handed to the renderer and betweenPieces runs, so that input waits on no
  // more than one piece. output: the software renderer's own pixels (the
  // window's surface), drawn by the program itself; null: by the renderer.
  void DrawArea(const DrawList& list, const Rect& area, const std::function<void()>& betweenPieces = {},
                Surface* output = nullptr);
  // The software canvas's budget for stretching pictures this frame, and the
  // places it drew from stand-ins (see SoftwareCanvas::BeginFrame).
  void BeginCanvasFrame(std::int64_t copyBudgetNs) {
    if (canvas_) canvas_->BeginFrame(copyBudgetNs);
  }
  std::vector<Rect> TakeProvisional() { return canvas_ ? canvas_->TakeProvisional() : std::vector<Rect>{}; }
  // Clears the output and draws the roots through view, all of it.
  void Draw(const std::vector<Node*>& roots, const CanvasView& view);

  static constexpr std::int64_t kPieceNs = 250'000;
  // Rows of the output drawn at once by the software canvas: every item over
  // a band is drawn while the band's pixels sit in the cache.
  static constexpr int kBandRows = 16;

 private:
  void AddNode(const Node& node, DrawList& list, const Rect& clip);
  void AddImage(const Node& node, const ImageView& view, DrawList& list, const Rect& clip);
  void AddText(const Node& node, const TextLabel& label, DrawList& list, const Rect& clip);
  void AddScrollBar(const Node& node, const ScrollList& scroll, DrawList& list, const Rect& clip);
  void AddCaret(const Node& node, const TextInput& input, DrawList& list, const Rect& clip);
  void DrawItemIn(const DrawItem& item, const Rect& area);
  void DrawBands(const DrawList& list, const Rect& area, const std::function<void()>& betweenPieces, Surface& output);

  Renderer* renderer_;
  std::unique_ptr<SoftwareCanvas> canvas_;  // with the software renderer only
  TextureCache textures_;
  TextCache texts_;
  CanvasView view_;
};

}  // namespace dp
