/*
 * Binds the shared kit list reader and writer to KitUser records; a refused text yields no partial
 * list.
 */
#include "kits/list_kit_user.h"

#include <utility>

#include "kits/kit_list_json.h"

namespace dp {

Result<ListKitUser> ListKitUser::Parse(std::string_view text) {
  auto kits = ParseKitList<KitUser>(text, "ListKitUser");
  if (!kits) return std::unexpected(kits.error());
  return ListKitUser{std::move(*kits)};
}

std::string ListKitUser::ToJson() const { return WriteKitList(kits); }

}  // namespace dp
