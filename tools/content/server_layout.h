#pragma once

#include <string_view>

namespace dp::content {

// Absolute addresses in the server kit list point at this origin. The content
// server tool puts its own address in their place when it serves a list file,
// so they work whatever port it listens on.
inline constexpr std::string_view kLocalOrigin = "http://127.0.0.1:8631/";

}  // namespace dp::content
