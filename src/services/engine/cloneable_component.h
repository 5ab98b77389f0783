#pragma once

#include <memory>

#include "services/engine/component.h"

namespace dp {

// Supplies Clone through the copy constructor, for components that are plain
// data or whose links are relative paths inside their own subtree (every UI
// component). Main thread only.
//
//   class TextLabel : public CloneableComponent<TextLabel> { ... };
template <class Derived, class Base = Component>
class CloneableComponent : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace dp
