/*
 * Holds the field's UTF-8 text and mirrors it to a label node and a placeholder node. Type and
 * Backspace build the whole new string and hand it to SetText, which cuts it to the limit, stores
 * it, refreshes both nodes and then runs onValueChanged if the result differs.
 */
#include "services/ui/text_input.h"

#include <utility>

#include "services/log/log.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx. Skipping them counts code points: C3 A9 is one
// character.
bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::size_t CountCharacters(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) count += IsContinuationByte(byte) ? 0 : 1;
  return count;
}

// The longest prefix of text with at most limit characters, cut between characters.
std::string_view CutToCharacters(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(text[i])) continue;
    // For bytes 61 C3 A9 62 and limit 2, this is reached at i = 3, keeping the first three bytes.
    if (characters == limit) return text.substr(0, i);
    ++characters;
  }
  return text;
}

}  // namespace

void TextInput::SetText(std::string text) {
  // Compared after the cut, so input that is cut back to the same text notifies nobody.
  const std::string before = text_;
  SetTextWithoutNotify(std::move(text));
  if (text_ != before) onValueChanged.Invoke(text_);
}

void TextInput::SetTextWithoutNotify(std::string text) {
  if (characterLimit_ > 0) text = std::string(CutToCharacters(text, characterLimit_));
  text_ = std::move(text);
  ShowText();
}

void TextInput::SetCharacterLimit(std::size_t limit) {
  characterLimit_ = limit;
  SetText(text_);
}

void TextInput::EndEdit() {
  if (!isFocused_) return;
  // Cleared before the listeners run, so one that calls EndEdit again doesn't start a second
  // round.
  isFocused_ = false;
  onEndEdit.Invoke(text_);
}

void TextInput::Type(std::string_view utf8) {
  std::string typed;
  for (char byte : utf8) {
    const auto code = static_cast<unsigned char>(byte);
    // Bytes from 0x80 up pass, which keeps multi-byte characters whole.
    if (code < 0x20 || code == 0x7F) continue;
    typed.push_back(byte);
  }
  if (characterLimit_ > 0) {
    const std::size_t have = CountCharacters(text_);
    // Also keeps the unsigned subtraction below from wrapping.
    if (have >= characterLimit_) return;
    typed = std::string(CutToCharacters(typed, characterLimit_ - have));
  }
  if (typed.empty()) return;
  SetText(text_ + typed);
}

void TextInput::Backspace() {
  if (text_.empty()) return;
  // Moves back to the character's lead byte: 61 C3 A9 goes from end 2 to 1, leaving 61.
  std::size_t end = text_.size() - 1;
  while (end > 0 && IsContinuationByte(text_[end])) --end;
  SetText(text_.substr(0, end));
}

void TextInput::SetTextLabel(Node& label) {
  // A rejected node also switches off a label set earlier.
  hasLabel_ = AdoptPart(label, labelPath_, "Text label");
  ShowText();
}

Node* TextInput::TextLabelNode() const { return hasLabel_ ? GetNode().Find(labelPath_) : nullptr; }

void TextInput::SetPlaceholder(Node& placeholder) {
  hasPlaceholder_ = AdoptPart(placeholder, placeholderPath_, "Placeholder");
  ShowText();
}

void TextInput::ShowText() {
  if (Node* label = hasLabel_ ? GetNode().Find(labelPath_) : nullptr) {
    if (auto* text = label->Get<TextLabel>()) text->text = text_;
  }
  if (Node* placeholder = hasPlaceholder_ ? GetNode().Find(placeholderPath_) : nullptr) {
    placeholder->SetActive(text_.empty());
  }
}

bool TextInput::AdoptPart(Node& part, std::string& path, const char* what) {
  if (!part.IsDescendantOf(GetNode())) {
    Log::Error(std::string(what) + " '" + part.FullPath() + "' is not inside text input '" + GetNode().FullPath() +
               "'");
    return false;
  }
  path = part.PathFrom(GetNode());
  return true;
}

}  // namespace dp
