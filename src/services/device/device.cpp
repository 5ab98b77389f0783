/*
 * Gathers facts about the machine, keeps listeners for application events and opens web and store
 * links. DetectFromSystem overwrites a screen, DPI or memory value only when its query succeeds,
 * so earlier values survive a failed one. The listener lists share one id counter, which lets
 * RemoveListener work from an id alone. OpenUrl filters the address before passing it to a
 * replaceable opener, by default xdg-open started through ChildProcess.
 */
#include "services/device/device.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "services/device/child_process.h"
#include "services/log/log.h"

namespace dp {
namespace {

struct IfAddrsFree {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// Reachable when some interface other than loopback is up with an address;
// a real request is the only true test, this only spares a hopeless one.
bool DetectNetwork() {
  ifaddrs* raw = nullptr;
  // When the interfaces cannot be listed the answer is "reachable", so a failed probe does not
  // hold back a request that might succeed.
  if (getifaddrs(&raw) != 0) return true;
  std::unique_ptr<ifaddrs, IfAddrsFree> list(raw);
  for (const ifaddrs* entry = raw; entry; entry = entry->ifa_next) {
    const unsigned flags = entry->ifa_flags;
    // ifa_addr may be null for an interface without an address, hence the test.
    if (entry->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) return true;
  }
  return false;
}

std::string DetectLocale() {
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // Copied into a string before the list is freed, since the language text belongs to SDL's
    // allocation.
    std::string first = locales[0].language ? locales[0].language : "";
    SDL_free(locales);
    if (!first.empty()) return first;
  }
  // The usual precedence of the locale variables: LC_ALL overrides LC_MESSAGES, which overrides
  // LANG. Empty values count as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return {};
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

Status OpenWithXdgOpen(const std::string& url) {
  const std::string program = ChildProcess::FindProgram("xdg-open");
  if (program.empty()) return Fail("Open URL " + url + ": xdg-open is not installed");
  return ChildProcess::Spawn({program, url});
}

}  // namespace

Device& Device::Instance() {
  static Device device;
  return device;
}

Device::Device() : opener_(OpenWithXdgOpen) {}

// Takes the leading letters in lower case and looks them up: "pt_BR.UTF-8" gives "pt" and so
// "Portuguese", "C.UTF-8" gives "c" and so "English". An empty locale or a code not in the table
// gives "Unknown".
std::string Device::LanguageOfLocale(const std::string& locale) {
  std::string code;
  for (char c : locale) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static const std::pair<const char*, const char*> kNames[] = {
      {"en", "English"}, {"id", "Indonesian"}, {"in", "Indonesian"}, {"ms", "Malay"},   {"de", "German"},
      {"fr", "French"},  {"es", "Spanish"},    {"pt", "Portuguese"}, {"it", "Italian"}, {"nl", "Dutch"},
      {"ru", "Russian"}, {"ja", "Japanese"},   {"ko", "Korean"},     {"zh", "Chinese"}, {"ar", "Arabic"},
      {"th", "Thai"},    {"vi", "Vietnamese"}, {"tr", "Turkish"},    {"pl", "Polish"},  {"sv", "Swedish"},
  };
  if (code == "c" || code == "posix") return "English";
  for (const auto& [iso, name] : kNames) {
    if (code == iso) return name;
  }
  return "Unknown";
}

void Device::DetectFromSystem() {
  facts_.networkReachable = DetectNetwork();
  facts_.systemLanguage = LanguageOfLocale(DetectLocale());
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  // Widened before multiplying, as the byte count can exceed a 32-bit long. 4194304 pages of 4096
  // bytes give 16384 MB.
  if (pages > 0 && pageSize > 0) facts_.totalMemoryMB = int((long long)pages * pageSize / (1024 * 1024));
  // The screen is known only once the window side has started SDL video; a
  // headless run without it keeps the values it has.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
      facts_.screenWidth = mode.w;
      facts_.screenHeight = mode.h;
    }
    float ddpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) facts_.dpi = ddpi;
  }
}

void Device::RemoveListener(ListenerId id) {
  for (auto* list : {&lowMemory_, &pause_, &resume_, &quit_}) {
    std::erase_if(*list, [id](const Entry& entry) { return entry.id == id; });
  }
}

Device::ListenerId Device::Add(std::vector<Entry>& list, Listener listener) {
  list.push_back({nextId_, std::move(listener)});
  // Returns the id just stored and then advances the counter, so ids are not reused across lists
  // or after a removal.
  return nextId_++;
}

void Device::Notify(const std::vector<Entry>& list) {
  // A listener may add or remove listeners while we call them.
  const auto copy = list;
  // Walking the copy means a listener removed during this round is still called, while one added
  // waits for the next round.
  for (const auto& entry : copy) {
    if (entry.listener) entry.listener();
  }
}

Status Device::OpenUrl(const std::string& url) {
  const bool web = StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
  const bool store = StartsWithNoCase(url, "market://");
  const bool clean = std::none_of(url.begin(), url.end(),
                                  [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) || c == ' '; });
  if (!(web || store) || !clean) {
    Log::Warning("Open URL refused: " + url);
    return Fail("Open URL refused: " + url);
  }
  Log::Info("Open URL " + url);
  // With the default opener, success means xdg-open was started, not that a page was shown.
  auto opened = opener_ ? opener_(url) : Fail("Open URL " + url + ": no opener");
  if (!opened) Log::Warning(opened.error().message);
  return opened;
}

// An empty function brings back xdg-open.
void Device::SetUrlOpener(UrlOpener opener) { opener_ = opener ? std::move(opener) : UrlOpener(OpenWithXdgOpen); }

}  // namespace dp
