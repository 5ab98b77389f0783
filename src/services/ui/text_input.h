#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/engine/cloneable_component.h"
#include "services/engine/node.h"
#include "services/ui/event.h"
#include "services/ui/pointer_target.h"

namespace dp {

// A one-line text field. A click focuses it (UiInput); typed text goes to the
// focused field; Enter, or a press anywhere else, ends the edit and runs
// onEndEdit with the text. The character limit counts characters (UTF-8 code
// points), 0 meaning none. The text is shown by a TextLabel on a node inside
// the field, and the placeholder node is shown while the text is empty.
// Main thread only.
class TextInput : public CloneableComponent<TextInput, PointerTarget> {
 public:
  const std::string& Text() const { return text_; }
  // Cut to the character limit; onValueChanged runs when the text changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  std::size_t CharacterLimit() const { return characterLimit_; }
  void SetCharacterLimit(std::size_t limit);

  bool IsFocused() const { return isFocused_; }
  void BeginEdit() { isFocused_ = true; }
  // Runs onEndEdit when the field was focused.
  void EndEdit();
  // Appends typed text; control characters are dropped and what passes the
  // limit is cut.
  void Type(std::string_view utf8);
  void Backspace();

  void SetTextLabel(Node& label);
  // The node whose label shows the text; null when none was set.
  Node* TextLabelNode() const;
  void SetPlaceholder(Node& placeholder);

  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

 private:
  void ShowText();
  bool AdoptPart(Node& part, std::string& path, const char* what);

  std::string text_;
  std::size_t characterLimit_ = 0;
  bool isFocused_ = false;
  std::string labelPath_;
  std::string placeholderPath_;
  bool hasLabel_ = false;
  bool hasPlaceholder_ = false;
};

}  // namespace dp
