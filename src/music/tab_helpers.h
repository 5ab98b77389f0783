#pragma once

// Small pieces the music tabs share: list heights, and the check that a name read from storage or an archive
// stays a plain file name in its folder. Main thread only.

#include <string>
#include <string_view>

#include "services/engine/node.h"
#include "services/engine/weak_handle.h"
#include "services/log/log.h"
#include "services/ui/rect_transform.h"
#include "services/ui/scroll_list.h"

namespace dp::music_tab {

// The list's content height, also on the scroll list that shows it (the
// content's parent) when there is one.
inline void SetListHeight(Node& content, float height) {
  RectTransform::Of(content).size.y = height;
  if (Node* view = content.Parent()) {
    if (auto* list = view->Get<ScrollList>()) list->SetContentHeight(height);
  }
}

// A name that can only mean a file directly inside its folder: not empty, no
// separator, not "." or "..", no control character.
inline bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace dp::music_tab
