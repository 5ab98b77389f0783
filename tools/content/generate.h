#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "services/result.h"

namespace dp::content {

// The program's icon for the desktop's application menu, in the packaged
// content folder; the install puts it with the desktop's icons instead.
inline constexpr const char* kDesktopIcon = "desktop/drumpads.png";

// The installable tree: one top-level folder per destination ("KitDefault",
// "drum", "edm drum", "crash", "tambourine", "Dangdut1", "songs").
Status GenerateInstallable(const std::filesystem::path& staging);
// The read-only resources of the packaged content folder (paths of
// platform/packaged_content.h): template kit, silent sound, skins, numbers, icons,
// localization table, song names, ad placeholders, the MIDI map, the desktop icon.
Status GenerateResources(const std::filesystem::path& content);
// The folders behind the server's archives, under scratch: "kits/" + kit path,
// "sound_pack/" + archive stem, "midis/" + archive stem; and the kit icons
// and kit list straight into server.
// The kit list's addresses are relative to the mirror, so the tree works on any
// host, port or file:// root; with publicBase (the address the tree will be
// published at) every other kit gets absolute ones on it instead.
Status GenerateServerFolders(const std::filesystem::path& scratch, const std::filesystem::path& server,
                             const std::string& publicBase = "");
// The archive and icon addresses of the index-th server kit.
std::pair<std::string, std::string> ServerKitAddresses(const std::string& kitPath, std::size_t index,
                                                       const std::string& publicBase);

// Removes and recreates a folder the generator owns.
Status ResetFolder(const std::filesystem::path& folder);

}  // namespace dp::content
