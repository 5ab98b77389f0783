#pragma once

#include <string_view>

namespace dp::content {

// The local origin a tree may be built for (server_content_builder --base-url);
// the content server tool puts its own address in its place when it serves a
// list file, so such addresses work whatever port it listens on.
inline constexpr std::string_view kLocalOrigin = "http://127.0.0.1:8631/";

}  // namespace dp::content
