#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/device/device_facts.h"
#include "services/result.h"

namespace dp {

// Facts about the machine, the app's life notices (low memory, pause, resume,
// quit) and opening an address in the system's browser. The program fills the
// facts at start-up (DetectFromSystem, then its own version, package id and
// run mode); tests set them whole. Main thread only.
class Device {
 public:
  using Listener = std::function<void()>;
  using ListenerId = int;
  // Opens an address that has passed the checks; the desktop one runs
  // xdg-open. Tests install their own to see what would be opened.
  using UrlOpener = std::function<Status(const std::string& url)>;

  static Device& Instance();

  // Network, language, memory and (when SDL video is up) the screen.
  void DetectFromSystem();
  const DeviceFacts& Facts() const { return facts_; }
  void SetFacts(DeviceFacts facts) { facts_ = std::move(facts); }

  bool IsNetworkReachable() const { return facts_.networkReachable; }
  const std::string& SystemLanguage() const { return facts_.systemLanguage; }
  int TotalMemoryMB() const { return facts_.totalMemoryMB; }
  int ScreenWidth() const { return facts_.screenWidth; }
  int ScreenHeight() const { return facts_.screenHeight; }
  float Dpi() const { return facts_.dpi; }
  const std::string& AppVersion() const { return facts_.appVersion; }
  const std::string& PackageId() const { return facts_.packageId; }
  RunMode Mode() const { return facts_.runMode; }
  bool IsPreview() const { return facts_.runMode == RunMode::Preview; }

  ListenerId OnLowMemory(Listener listener) { return Add(lowMemory_, std::move(listener)); }
  ListenerId OnPause(Listener listener) { return Add(pause_, std::move(listener)); }
  ListenerId OnResume(Listener listener) { return Add(resume_, std::move(listener)); }
  ListenerId OnQuit(Listener listener) { return Add(quit_, std::move(listener)); }
  void RemoveListener(ListenerId id);

  // The window loop (or a test) reports what happened to the app.
  void NotifyLowMemory() { Notify(lowMemory_); }
  void NotifyPause() { Notify(pause_); }
  void NotifyResume() { Notify(resume_); }
  void NotifyQuit() { Notify(quit_); }

  // The app asks to be closed (its exit button); the window loop ends the run
  // after the frame, saving the settings on its way out as on any other exit.
  void RequestQuit() { isQuitRequested_ = true; }
  bool IsQuitRequested() const { return isQuitRequested_; }
  void ClearQuitRequest() { isQuitRequested_ = false; }

  // Only http and https addresses and store links (market:) are passed on;
  // anything else is refused with a log line, since an address can come from
  // the content server.
  Status OpenUrl(const std::string& url);
  void SetUrlOpener(UrlOpener opener);

  // The language name of a locale code ("id_ID.UTF-8" → "Indonesian").
  static std::string LanguageOfLocale(const std::string& locale);

 private:
  Device();
  struct Entry {
    ListenerId id;
    Listener listener;
  };
  ListenerId Add(std::vector<Entry>& list, Listener listener);
  void Notify(const std::vector<Entry>& list);

  DeviceFacts facts_;
  UrlOpener opener_;
  ListenerId nextId_ = 1;
  bool isQuitRequested_ = false;
  std::vector<Entry> lowMemory_, pause_, resume_, quit_;
};

}  // namespace dp
