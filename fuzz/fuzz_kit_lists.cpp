// The lists read from the server, the settings and the packaged content: the
// server kit list and the user kit list ({"kits": [...]}), and the install
// list. The first byte picks the reader; what is read writes back as a list
// that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kits/file_data_app.h"
#include "kits/list_kit_default.h"
#include "kits/list_kit_user.h"

namespace {

template <class List>
void RoundTrip(std::string_view text) {
  auto list = List::Parse(text);
  if (!list) return;
  const std::string written = list->ToJson();
  auto again = List::Parse(written);
  if (!again || again->ToJson() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      RoundTrip<dp::ListKitDefault>(text);
      break;
    case 1:
      RoundTrip<dp::ListKitUser>(text);
      break;
    default: {
      auto list = dp::FileDataApp::ParseList(text);
      if (list) {
        for (const auto& entry : *list) {
          if (entry.source.empty() || entry.dest.empty()) std::abort();
        }
      }
      break;
    }
  }
  return 0;
}
