/*
 * Binds the shared kit list reader and writer to KitDef records, passing a refusal's error on
 * unchanged.
 */
#include "kits/list_kit_default.h"

#include <utility>

#include "kits/kit_list_json.h"

namespace dp {

Result<ListKitDefault> ListKitDefault::Parse(std::string_view text) {
  auto kits = ParseKitList<KitDef>(text, "ListKitDefault");
  if (!kits) return std::unexpected(kits.error());
  return ListKitDefault{std::move(*kits)};
}

std::string ListKitDefault::ToJson() const { return WriteKitList(kits); }

}  // namespace dp
