#include "app/app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <SDL.h>

#include "app/headless_loop.h"
#include "app/host_components.h"
#include "app/input_router.h"
#include "app/input_wait.h"
#include "app/key_input.h"
#include "app/midi_hand_off.h"
#include "app/screens.h"
#include "app/script_runner.h"
#include "app/signal_exit.h"
#include "app/window.h"
#include "app/window_scale.h"
#include "board/drum_item.h"
#include "editing/file_drop.h"
#include "host/media_player/desktop_media_player.h"
#include "kits/app_utils.h"
#include "kits/kit_history.h"
#include "kits/mirror_setting.h"
#include "kits/packaged_folder.h"
#include "platform/api_ads.h"
#include "platform/cross_promo_controller.h"
#include "platform/packaged_content.h"
#include "platform/prefs.h"
#include "platform/toast.h"
#include "services/audio/audio_drivers.h"
#include "services/audio/audio_format.h"
#include "services/audio/mixer.h"
#include "services/audio/paced_device.h"
#include "services/bridge/bridge.h"
#include "services/bridge/bridge_messages.h"
#include "services/bridge/bridge_registry.h"
#include "services/device/app_version.h"
#include "services/device/back_key.h"
#include "services/device/device.h"
#include "services/device/scripted_file_picker.h"
#include "services/device/scripted_share_sheet.h"
#include "services/engine/engine.h"
#include "services/files/app_paths.h"
#include "services/files/files.h"
#include "services/image/image.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/store/settings_store.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/ui_input.h"
#include "services/web/web_client.h"

namespace dp {
namespace {

using Clock = std::chrono::steady_clock;

// A stalled window frame counts as at most this much engine time.
constexpr double kMaxFrameSeconds = 1.0 / 3.0;
// A board that drew nothing for this many frames in a row is at rest.
constexpr int kQuietFramesToRest = 25;
// Slack for comparing engine time with --seconds after many 20 ms steps.
constexpr double kTimeSlack = 5e-7;

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// The stored window scale as the user wrote it: a float, an int or a text
// of a number; NaN for a value that is none of them (refused later).
std::optional<double> StoredScale(const SettingsStore& store) {
  const std::string key = WindowScale::kSettingKey;
  if (!store.Has(key)) return {};
  const float asFloat = store.GetFloat(key, std::numeric_limits<float>::quiet_NaN());
  if (!std::isnan(asFloat)) return asFloat;
  constexpr int kNone = std::numeric_limits<int>::min();
  if (const int asInt = store.GetInt(key, kNone); asInt != kNone) return asInt;
  const std::string text = store.GetText(key);
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() ? parsed : std::numeric_limits<double>::quiet_NaN();
}

std::string ProgramFolder() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ".";
  return exe.parent_path().string();
}

}  // namespace

App::App(ProgramOptions options) : options_(std::move(options)) {}

App::~App() {
  midi_.reset();
  script_.reset();
  router_.reset();
  ui_.reset();
  engine_.reset();
  Bridge::SetCurrent(nullptr);
  BridgeMessages::SetSink(nullptr);
  Mixer::SetCurrent(nullptr);
  paced_.reset();
  mixer_.reset();
  window_.reset();
  CrossPromoController::SetStoredIntReader(nullptr);
  Prefs::SetCurrent(nullptr);
  store_.reset();
  Log::CloseFile();
}

RunPaths App::ResolvePaths(const ProgramOptions& options) {
  const std::string home = EnvOr("HOME", ".");
  RunPaths paths;
  paths.dataDir = options.dataDir.value_or(EnvOr("XDG_DATA_HOME", home + "/.local/share") + "/drumpads");
  paths.settingsFile =
      options.settingsFile.value_or(EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/drumpads/settings.sqlite3");
  // Beside the program in a build folder; under share/ once installed to a prefix.
  const std::string beside = ProgramFolder() + "/content";
  const std::string installed = ProgramFolder() + "/../share/drumpads/content";
  paths.contentDir =
      options.contentDir.value_or(!Files::IsFolder(beside) && Files::IsFolder(installed) ? installed : beside);
  for (const std::string& server : {ProgramFolder() + "/server", ProgramFolder() + "/../share/drumpads/server"}) {
    if (!Files::IsFolder(server)) continue;
    paths.serverDir = std::filesystem::absolute(server).lexically_normal().string();
    break;
  }
  return paths;
}

Status App::Setup() {
  paths_ = ResolvePaths(options_);
  if (auto made = Files::CreateFolders(paths_.dataDir); !made) {
    return Fail("Data folder " + paths_.dataDir + " not made: " + made.error().message);
  }
  if (!Log::OpenFile(paths_.dataDir + "/" + std::string(AppUtils::kLogFileName)))
    Log::Warning("No log file in " + paths_.dataDir);
  AppPaths::SetPersistentDataPath(paths_.dataDir);
  // The old versions undo can bring back live for one run.
  if (auto swept = KitHistory::Current().SetScratchFolder(paths_.dataDir + "/data/undo"); !swept)
    Log::Warning(swept.error().message + "; kit changes cannot be undone");
  if (!Files::IsFolder(paths_.contentDir)) Log::Warning("No packaged content folder at " + paths_.contentDir);
  PackagedFolder::SetPath(paths_.contentDir);

  auto store = SettingsStore::Open(paths_.settingsFile);
  if (!store) return Fail("Settings " + paths_.settingsFile + " not opened: " + store.error().message);
  store_ = std::move(*store);
  Prefs::SetCurrent(store_.get());
  CrossPromoController::SetStoredIntReader(
      [](const std::string& key, int fallback) { return Prefs::Current().GetInt(key, fallback); });

  std::vector<std::string> readable = {paths_.contentDir, paths_.dataDir};
  // --mirror, else the Mirror setting, else the tree shipped beside the
  // program, so every kit and pack downloads with no server and no network.
  const MirrorSetting mirrors = MirrorSetting::Resolve(options_.mirrors, *store_, paths_.serverDir);
  mirrors.Apply();
  // A file:// mirror the user names is theirs to read.
  for (const std::string& folder : mirrors.LocalFolders()) readable.push_back(folder);
  WebClient::Instance().SetAllowedRoots(readable);

  WindowScale::Sources scale;
  scale.flag = options_.scale;
  scale.stored = StoredScale(*store_);
  auto window =
      Window::Create(options_.headless, paths_.contentDir, options_.windowSize ? options_.windowSize->first : 0,
                     options_.windowSize ? options_.windowSize->second : 0, options_.renderer, scale);
  if (!window) {
    return Fail(window.error().message + (options_.headless ? "" : " (without a display, run with --headless)"));
  }
  window_ = std::move(*window);

  Device& device = Device::Instance();
  device.DetectFromSystem();
  DeviceFacts facts = device.Facts();
  facts.appVersion = kAppVersion;
  facts.packageId = kPackageId;
  facts.runMode = options_.preview ? RunMode::Preview : RunMode::Device;
  if (options_.headless || facts.screenWidth <= 0 || facts.screenHeight <= 0) {
    facts.screenWidth = static_cast<int>(kCanvasWidth);
    facts.screenHeight = static_cast<int>(kCanvasHeight);
  }
  device.SetFacts(facts);

  const std::string terms = paths_.contentDir + "/" + std::string(packaged::kLocalizationTable);
  if (auto loaded = Localization::Instance().LoadFile(terms); !loaded) {
    Log::Warning("Localization not loaded " + terms + ": " + loaded.error().message);
  }

  // Headless runs pull the mixer one frame at a time, so time is counted in samples.
  const std::string driver = options_.audioDriver.value_or(AudioDrivers::kDefault);
  mixer_ = std::make_unique<Mixer>(
      MixerConfig{.sampleRate = kSampleRate,
                  .bufferFrames = options_.audioBuffer.value_or(AudioFormat::kDefaultBufferFrames)},
      AudioDrivers::Make(driver, !options_.noAutoConnect));
  if (!options_.headless) {
    const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
    if (driver == AudioDrivers::kDefault && sdlDriver != nullptr && std::string(sdlDriver) == "dummy") {
      // SDL's dummy card keeps no time; this one does.
      paced_ = std::make_unique<PacedDevice>(*mixer_);
    } else if (auto opened = mixer_->OpenDevice(options_.audioDevice.value_or("")); !opened) {
      // The run goes on silently; the player hears nothing, so the screen says
      // why as well as the log.
      audioFailure_ = "No sound: " + AudioDrivers::Label(driver) + " output, device " +
                      (options_.audioDevice ? "\"" + *options_.audioDevice + "\"" : std::string("default")) +
                      ", did not start (" + opened.error().message + ")";
      Log::Warning(audioFailure_);
    }
  }
  Mixer::SetCurrent(mixer_.get());
  if (options_.audioCapture) {
    if (auto started = mixer_->StartCapture(*options_.audioCapture); !started) {
      return Fail("Audio capture " + *options_.audioCapture + ": " + started.error().message);
    }
  }
  if (paced_) paced_->Start();

  engine_ =
      std::make_unique<Engine>(EngineOptions{.isHeadless = options_.headless, .targetFrameRate = kHeadlessFrameRate});
  BridgeMessages::SetSink([](const std::string& objectName, const std::string& method, const std::string& text) {
    Engine::SendMessage(objectName, method, text);
  });
  // Preview mode makes no native call at all, so there is no bridge to serve them.
  if (!options_.preview) {
    auto registry = std::make_shared<BridgeRegistry>();
    if (options_.soundfont) DesktopMediaPlayer::soundfontPath = *options_.soundfont;
    RegisterHostComponents(*registry);
    Bridge::SetCurrent(registry);
  }

  ui_ = std::make_unique<UiInput>(*engine_);
  router_ = std::make_unique<InputRouter>(*ui_, KeyInput::Instance());
  BackKey::Reset();
  Device::Instance().ClearQuitRequest();
  StartMidi();

  if (options_.script) {
    auto script = AutomationScript::Load(*options_.script);
    if (!script) return Fail(script.error().message);
    picker_ = std::make_shared<ScriptedFilePicker>();
    FilePicker::SetCurrent(picker_);
    shareSheet_ = std::make_shared<ScriptedShareSheet>();
    ShareSheet::SetCurrent(shareSheet_);
    ScriptHost host;
    host.key = [this](const std::string& name, bool isDown) { return KeyFromScript(name, isDown); };
    host.screenshot = [this](const std::string& path) -> Status {
      if (options_.headless) return window_->SaveScreenshot(engine_->Roots(), path);
      // What the player sees: the window's own picture, brought up to date.
      window_->Present(engine_->Roots());
      auto picture = window_->ReadOutput();
      if (!picture) return Fail(picture.error().message);
      auto png = EncodePng(*picture);
      if (!png) return Fail(png.error().message);
      return Files::WriteBytes(path, *png);
    };
    host.redraw = [this]() -> Status {
      if (!options_.headless) window_->Present(engine_->Roots(), {}, true);
      return {};
    };
    if (paced_) {
      host.soundClock = [this](std::int64_t mixerNs) {
        return static_cast<double>(mixerNs - paced_->OriginNs()) / 1e9;
      };
    } else if (mixer_->HasDevice() && options_.audioDriver == "jack") {
      // The output keeps a clock of its own (a JACK server's frames): taps are
      // logged on it, so what another client records can be set beside them.
      host.soundClock = [this](std::int64_t mixerNs) { return mixer_->DeviceSecondsAt(mixerNs); };
    }
    host.resize = [this](int width, int height) -> Status {
      window_->Resize(width, height);
      // The router follows at once, so a click right after lands where the new size puts it.
      int pointsWide = 0;
      int pointsHigh = 0;
      window_->PointSize(pointsWide, pointsHigh);
      router_->SetWindowSize(pointsWide, pointsHigh);
      return {};
    };
    host.mouse = [this](float x, float y, bool isDown) -> Status {
      SDL_Event event{};
      event.type = isDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = isDown ? SDL_PRESSED : SDL_RELEASED;
      event.button.x = static_cast<int>(std::lround(x));
      event.button.y = static_cast<int>(std::lround(y));
      router_->Dispatch(event);
      return {};
    };
    host.drop = [this](const std::string& path, std::optional<Vec2> point) -> Status {
      HandleDrop(path, point);
      return {};
    };
    host.picker = picker_;
    host.shareSheet = shareSheet_;
    host.midi = [this](int note, int velocity) -> Status {
      if (!midi_) return Fail("MIDI is off in this run");
      // Channel 10, where controllers send drums.
      midi_->Inject({static_cast<std::uint8_t>(velocity > 0 ? 0x99 : 0x89), static_cast<std::uint8_t>(note),
                     static_cast<std::uint8_t>(velocity > 0 ? velocity : 64)});
      return {};
    };
    script_ = std::make_unique<ScriptRunner>(std::move(*script), *engine_, *ui_, std::move(host));
  }

  RegisterScreens(*engine_);
  if (auto loaded = engine_->LoadScreen(options_.startScreen.value_or(StartScreen())); !loaded)
    return Fail(loaded.error().message);
  Log::Info(std::string("drumpads ") + kAppVersion + (options_.headless ? " headless" : "") +
            (options_.preview ? " preview" : "") + ": data " + paths_.dataDir + ", content " + paths_.contentDir);
  return {};
}

Status App::KeyFromScript(const std::string& name, bool isDown) {
  // A chord ("Ctrl+Shift+z"): its modifiers go down before the key and up after it.
  std::vector<SDL_Keycode> keys;
  std::size_t start = 0;
  for (std::size_t plus; (plus = name.find('+', start + 1)) != std::string::npos && plus + 1 < name.size();
       start = plus + 1) {
    const std::string modifier = name.substr(start, plus - start);
    const SDL_Keycode key = modifier == "Ctrl"    ? SDLK_LCTRL
                            : modifier == "Shift" ? SDLK_LSHIFT
                            : modifier == "Alt"   ? SDLK_LALT
                                                  : SDLK_UNKNOWN;
    if (key == SDLK_UNKNOWN)
      return Fail("unknown modifier \"" + modifier + "\" in \"" + name + "\" (Ctrl, Shift, Alt)");
    keys.push_back(key);
  }
  const SDL_Keycode last = InputRouter::KeyFromName(name.substr(start));
  if (last == SDLK_UNKNOWN) return Fail("unknown key \"" + name + "\"");
  keys.push_back(last);
  if (!isDown) std::reverse(keys.begin(), keys.end());
  for (const SDL_Keycode key : keys) {
    // The same road as a key of the keyboard.
    SDL_Event event{};
    event.type = isDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = isDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    router_->Dispatch(event);
  }
  return {};
}

void App::StartMidi() {
  if (options_.noMidi) return;
  MidiSetup setup;
  setup.only = options_.midiInput;
  // A headless run is a test or a picture: a controller on the desk stays out of it.
  setup.useSystemInputs = !options_.headless;
  setup.mapFile = options_.midiMap.value_or(
      (std::filesystem::path(paths_.settingsFile).parent_path() / std::string(packaged::kMidiMap)).string());
  setup.packagedMap = paths_.contentDir + "/" + std::string(packaged::kMidiMap);
  // Notes are stamped on the mixer's clock, so they land where a touch would.
  setup.clock = [mixer = mixer_.get()] { return mixer->NowNs(); };
  midi_ = MidiHandOff::Start(std::move(setup));
}

void App::HandleEvent(const void* sdlEvent, bool& isRunning) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
  if (midi_ && midi_->Dispatch(event)) return;
  if (router_->Dispatch(event)) return;
  switch (event.type) {
    case SDL_QUIT:
      isRunning = false;
      break;
    case SDL_DROPFILE: {
      // SDL tells no place: the drop lands where the pointer is.
      const std::string path = event.drop.file != nullptr ? event.drop.file : "";
      SDL_free(event.drop.file);
      float x = 0;
      float y = 0;
      window_->PointerPosition(x, y);
      if (!path.empty()) HandleDrop(path, router_->ToCanvas(x, y));
      break;
    }
    case SDL_APP_LOWMEMORY:
      Device::Instance().NotifyLowMemory();
      break;
    case SDL_WINDOWEVENT:
      // Losing the focus counts as going to the background: the music holds.
      if (event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        Device::Instance().NotifyPause();
      if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        Device::Instance().NotifyResume();
      // The window system lost the picture: it is drawn whole again.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) window_->Invalidate();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int width = 0;
        int height = 0;
        window_->PointSize(width, height);
        router_->SetWindowSize(width, height);
      }
      break;
    default:
      break;
  }
}

void App::HandleDrop(const std::string& path, std::optional<Vec2> point) {
  DrumItem* pad = nullptr;
  if (point) {
    for (Node* node = ui_->HitTest(*point); node != nullptr && pad == nullptr; node = node->Parent())
      pad = node->Get<DrumItem>();
  }
  FileDrop* drop = FileDrop::Current();
  if (drop == nullptr) {
    Log::Warning("Drop " + path + ": no board is up to take it");
    return;
  }
  drop->Drop(path, pad);
}

Result<bool> App::AfterFrame() {
  if (engine_->ScreenName() != shownScreen_) {
    shownScreen_ = engine_->ScreenName();
    Log::Info("Screen " + shownScreen_ + " up at " + std::to_string(engine_->RealTime()) + " s");
  }
  // The toast waits for the platform layer, which the first screen starts.
  if (!audioFailure_.empty() && ApiAds::isInit()) {
    Toast::ShowText(audioFailure_);
    audioFailure_.clear();
  }
  if (script_) {
    if (auto ran = script_->RunDue(); !ran) return Fail(ran.error().message);
  }
  // The app's exit button: the run ends as when the window is closed.
  if (Device::Instance().IsQuitRequested()) {
    if (script_ && !script_->IsDone()) return Fail(script_->Where() + ": the program quit before the script ended");
    return false;
  }
  const bool isTimeUp = options_.seconds && engine_->Time() + kTimeSlack >= *options_.seconds;
  if (isTimeUp && script_ && !script_->IsDone()) {
    return Fail(script_->Where() + ": the run ended (--seconds) before the script did");
  }
  if (isTimeUp) return false;
  // Without --seconds a script ends the run when it is done.
  if (script_ && script_->IsDone() && !options_.seconds) return false;
  return true;
}

Status App::RunHeadless() {
  HeadlessLoop loop(*engine_, *mixer_);
  int width = 0;
  int height = 0;
  window_->PointSize(width, height);
  router_->SetWindowSize(width, height);
  for (bool isRunning = true; isRunning;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(&event, isRunning);
    if (!isRunning) break;
    loop.StepFrame();
    auto goOn = AfterFrame();
    if (!goOn) return Fail(goOn.error().message);
    isRunning = *goOn;
  }
  return {};
}

Status App::RunWindowed() {
  int width = 0;
  int height = 0;
  window_->PointSize(width, height);
  router_->SetWindowSize(width, height);
  SDL_StartTextInput();
  InputWait wait;
  bool isRunning = true;
  bool hadInput = false;
  // Every event that has arrived is handled before anything else is done:
  // before a frame, after it, and between pieces of its drawing.
  const auto handleInput = [this, &isRunning, &hadInput] {
    SDL_Event event;
    while (isRunning && SDL_PollEvent(&event)) {
      HandleEvent(&event, isRunning);
      hadInput = true;
    }
  };
  // Frames in a row that drew nothing. A board at rest compares its picture
  // every other frame only, and at once after any input: a change that no
  // input made (a toast, a light of a recording played back) shows at most
  // one frame later, and every frame still runs the engine, so the sound
  // keeps its time.
  int quietFrames = 0;
  std::uint64_t frame = 0;
  auto last = Clock::now();
  auto due = last;
  while (isRunning) {
    handleInput();
    if (!isRunning) break;
    const auto now = Clock::now();
    if (now < due) {
      // Asleep until input comes or the next frame is due.
      SDL_Event event;
      if (wait.Next(event, due)) {
        HandleEvent(&event, isRunning);
        hadInput = true;
      }
      continue;
    }
    const double seconds = std::min(std::chrono::duration<double>(now - last).count(), kMaxFrameSeconds);
    last = now;
    engine_->Step(seconds);
    BackKey::EndFrame();
    mixer_->Update();
    auto goOn = AfterFrame();
    if (!goOn) return Fail(goOn.error().message);
    isRunning = *goOn;
    if (!isRunning) break;
    handleInput();
    // Only what changed is drawn; an idle board draws nothing at all.
    const bool isResting = quietFrames >= kQuietFramesToRest && !hadInput && (++frame % 2) != 0;
    if (!isResting) {
      hadInput = false;
      quietFrames = window_->Present(engine_->Roots(), handleInput) == 0 ? quietFrames + 1 : 0;
    }

    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(1, engine_->TargetFrameRate())));
    due += period;
    // A frame that overran is not caught up with a burst of frames.
    if (due < Clock::now()) due = Clock::now() + period;
  }
  SDL_StopTextInput();
  return {};
}

Status App::Finish() {
  Status result;
  Device::Instance().NotifyQuit();
  if (options_.screenshot) {
    if (auto saved = window_->SaveScreenshot(engine_->Roots(), *options_.screenshot); !saved) result = saved;
  }
  if (auto flushed = store_->Flush(); !flushed) Log::Error("Settings not saved: " + flushed.error().message);
  if (auto stopped = mixer_->StopCapture(); !stopped && result) result = stopped;
  return result;
}

int App::Run() {
  if (auto ready = Setup(); !ready) {
    Log::Error(ready.error().message);
    return 1;
  }
  Status ran = options_.headless ? RunHeadless() : RunWindowed();
  SignalExit::NoteLoopEnded();
  if (!ran) Log::Error(ran.error().message);
  Status finished = Finish();
  if (!finished) Log::Error(finished.error().message);
  WebClient::Instance().Shutdown();
  return ran && finished ? 0 : 1;
}

}  // namespace dp
