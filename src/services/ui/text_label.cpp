/*
 * Chooses the string to draw, keeping the last translation until the text or the localization
 * revision changes.
 */
#include "services/ui/text_label.h"

#include "services/l10n/localization.h"

namespace dp {

const std::string& TextLabel::Shown() const {
  if (!isTerm) return text;
  const Localization& localization = Localization::Instance();
  if (text != cachedSource_ || localization.Revision() != cachedRevision_ || !hasCache_) {
    cachedSource_ = text;
    cachedRevision_ = localization.Revision();
    // Text without a caption is shown as written.
    cachedShown_ = localization.Caption(text).value_or(text);
    hasCache_ = true;
  }
  return cachedShown_;
}

}  // namespace dp
