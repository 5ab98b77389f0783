/*
 * Looks up localized text where needed and hands it to the ads gateway, logging a failed call.
 */
#include "platform/toast.h"

#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "services/l10n/localization.h"

namespace dp {

void Toast::Show(const std::string& term) { ShowText(Localization::Instance().Get(term)); }

void Toast::ShowText(const std::string& text) { AskAds("toast", ApiAds::ShowToast(text)); }

}  // namespace dp
