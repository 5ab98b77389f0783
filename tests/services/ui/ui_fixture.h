#pragma once

#include <gtest/gtest.h>

#include <string>

#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/ui/rect_transform.h"
#include "services/ui/ui_input.h"

namespace dp::testing {

// An engine with an empty screen and a UiInput over it; Element adds a node
// with its rectangle given as canvas x, y (top-left, y down), width, height.
class UiFixture : public ::testing::Test {
 protected:
  Node& Element(Node& parent, std::string name, CanvasRect at) {
    Node& node = parent.AddChild(std::move(name));
    const CanvasRect parentRect = RectTransform::CanvasRectOf(parent);
    auto& rect = node.Add<RectTransform>();
    rect.anchor = {0, 1};
    rect.pivot = {0, 1};
    rect.size = {at.width, at.height};
    rect.localPosition = {at.x - parentRect.x, -(at.y - parentRect.y)};
    return node;
  }
  Node& Element(std::string name, CanvasRect at) { return Element(engine.Screen(), std::move(name), at); }
  void Tap(Vec2 point, int pointer = 0) {
    input.PointerDown(pointer, point);
    input.PointerUp(pointer, point);
  }

  Engine engine{EngineOptions{.isHeadless = true}};
  UiInput input{engine};
};

}  // namespace dp::testing
