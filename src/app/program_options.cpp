/*
 * Reads the command line into a ProgramOptions and holds the help text for it. Parse walks the
 * arguments once and returns an error at the first flag or value it cannot accept, so a caller
 * gets either a complete set of options or one message. Values with rules of their own go through
 * the small Parse and Check helpers, whose messages name the flag and mostly quote the text that
 * was given. Flags are only recorded here, --help and --version included; acting on them is left
 * to the caller. Usage is written by hand, so a flag added to Parse must be added there too.
 */
#include "app/program_options.h"

#include <charconv>
#include <cmath>

#include "app/window_scale.h"
#include "kits/mirror_setting.h"
#include "services/audio/audio_drivers.h"
#include "services/audio/audio_format.h"
#include "services/audio/master_bus.h"

namespace dp {
namespace {

// from_chars ignores the locale, so the decimal sign is a point everywhere, and it skips no
// leading space and takes no plus sign.
Result<double> ParseSeconds(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be the end of the text: "1.5s" reads 1.5, stops at the s and is refused. isfinite
  // is needed because from_chars also reads "inf" and "nan" as numbers.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
    return Fail("--seconds wants a number of seconds of zero or more, not \"" + text + "\"");
  }
  return value;
}

// "WIDTHxHEIGHT", each from 320 to 7680.
Result<std::pair<int, int>> ParseWindowSize(const std::string& text) {
  // One message for every way the size can be wrong, so each check below only has to return it.
  const auto bad = [&text]() -> Result<std::pair<int, int>> {
    return Fail("--window wants WIDTHxHEIGHT in points (320x180 up to 7680x4320), not \"" + text + "\"");
  };
  // Splits at the first small x; a capital X is not found and the size is refused. In "1280x720"
  // it is at 4, so the width is read from 0 to 4 and the height from 5 on.
  const auto cross = text.find('x');
  if (cross == std::string::npos) return bad();
  int width = 0;
  int height = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [afterWidth, widthError] = std::from_chars(begin, begin + cross, width);
  auto [afterHeight, heightError] = std::from_chars(begin + cross + 1, end, height);
  // Both numbers must fill their part completely. "x720" and "1280x" fail because from_chars
  // reports an error on an empty range, and "1280x720x2" because the height stops at the second x.
  if (widthError != std::errc() || heightError != std::errc() || afterWidth != begin + cross || afterHeight != end)
    return bad();
  // The limits belong to each side and both ends are allowed: 320x180 passes, while 180x320 is
  // refused for its width.
  if (width < 320 || height < 180 || width > 7680 || height > 4320) return bad();
  return std::pair{width, height};
}

Result<double> ParseScale(const std::string& text) {
  // WindowScale decides what a valid scale is and names the range in the message, so the limits
  // are not repeated here.
  auto scale = WindowScale::Parse(text);
  if (!scale) {
    return Fail("--scale wants a number from " + WindowScale::RangeText() + " (pixels a point), not \"" + text + "\"");
  }
  return *scale;
}

// Whole frames only: "512.5" stops at the point and is refused. A number too large for int is
// reported by from_chars as an error and leaves value at 0, so it never reaches the options.
Result<int> ParseBuffer(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < AudioFormat::kMinBufferFrames ||
      value > AudioFormat::kMaxBufferFrames) {
    // The limits in the message come from the constants that were just checked, so the two cannot
    // drift apart.
    return Fail("--audio-buffer wants a number of frames from " + std::to_string(AudioFormat::kMinBufferFrames) +
                " to " + std::to_string(AudioFormat::kMaxBufferFrames) + ", not \"" + text + "\"");
  }
  return value;
}

// Puts the flag's name before the reason CheckRoot gives, as that reason is not written for the
// command line.
Status CheckMirror(const std::string& url) {
  if (auto ok = MirrorSetting::CheckRoot(url); !ok) return Fail("--mirror " + ok.error().message);
  return {};
}

}  // namespace

// args must not hold the program's own name: reading starts at index 0, and a word that is no flag
// ends in "unknown flag". A flag given twice keeps its last value, except --mirror, which collects
// them. Parsing goes on after --help, so a bad flag behind it is still an error.
Result<ProgramOptions> ProgramOptions::Parse(const std::vector<std::string>& args) {
  ProgramOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Takes the next argument and moves i onto it, so the loop's own step lands on the following
    // flag: for "--seconds 5" at index 0, i becomes 1 and the loop goes on at 2. flag still refers
    // to the flag itself, as it was bound before i moved. A missing or empty value is an error;
    // any other is taken as it is, even one that begins with dashes.
    auto value = [&]() -> Result<std::string> {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Fail(flag + " wants a value");
      return args[++i];
    };
    // For flags whose value needs no check of its own. The option is written only once a value was
    // found, and a failure comes back as a status for the test at the end of the loop.
    auto text = [&](std::optional<std::string>& into) -> Status {
      auto got = value();
      if (!got) return std::unexpected(got.error());
      into = *got;
      return {};
    };
    // Starts as success, so a flag without a value passes the test at the end of the loop
    // untouched.
    Status status;
    if (flag == "--data-dir") {
      status = text(options.dataDir);
    } else if (flag == "--settings") {
      status = text(options.settingsFile);
    } else if (flag == "--content-dir") {
      status = text(options.contentDir);
    } else if (flag == "--mirror") {
      auto got = value();
      if (!got) return std::unexpected(got.error());
      // Each root is checked before it is stored, and the order they were given in is kept.
      if (auto ok = CheckMirror(*got); !ok) return std::unexpected(ok.error());
      options.mirrors.push_back(*got);
    } else if (flag == "--preview") {
      options.preview = true;
    } else if (flag == "--headless") {
      options.headless = true;
    } else if (flag == "--seconds") {
      auto got = value();
      if (!got) return std::unexpected(got.error());
      auto seconds = ParseSeconds(*got);
      if (!seconds) return std::unexpected(seconds.error());
      options.seconds = *seconds;
    } else if (flag == "--window") {
      auto got = value();
      if (!got) return std::unexpected(got.error());
      auto size = ParseWindowSize(*got);
      if (!size) return std::unexpected(size.error());
      options.windowSize = *size;
    } else if (flag == "--scale") {
      auto got = value();
      if (!got) return std::unexpected(got.error());
      auto scale = ParseScale(*got);
      if (!scale) return std::unexpected(scale.error());
      options.scale = *scale;
    } else if (flag == "--renderer") {
      auto got = value();
      if (!got) return std::unexpected(got.error());
      // Only these exact words pass; case counts, so "OpenGL" is refused.
      if (*got != "auto" && *got != "opengl" && *got != "software")
        return Fail("--renderer wants auto, opengl or software, not \"" + *got + "\"");
      options.renderer = *got;
    } else if (flag == "--audio-capture") {
      status = text(options.audioCapture);
    } else if (flag == "--soundfont") {
      status = text(options.soundfont);
    } else if (flag == "--audio-device") {
      status = text(options.audioDevice);
    } else if (flag == "--audio-buffer") {
      auto got = value();
      if (!got) return std::unexpected(got.error());
      auto frames = ParseBuffer(*got);
      if (!frames) return std::unexpected(frames.error());
      options.audioBuffer = *frames;
    } else if (flag == "--audio-driver") {
      status = text(options.audioDriver);
      // The status is tested first because audioDriver may hold nothing when the value was
      // missing, and reading an empty optional is undefined.
      if (status && !AudioDrivers::IsKnown(*options.audioDriver)) {
        std::string known;
        // The separator goes before every name but the first, so the list ends without a comma.
        for (const std::string& name : AudioDrivers::Names()) known += (known.empty() ? "" : ", ") + name;
        return Fail("unknown audio driver \"" + *options.audioDriver + "\" (" + known + ")");
      }
    } else if (flag == "--no-auto-connect") {
      options.noAutoConnect = true;
    } else if (flag == "--audio-devices") {
      options.listAudioDevices = true;
    } else if (flag == "--screenshot") {
      status = text(options.screenshot);
    } else if (flag == "--script") {
      status = text(options.script);
    } else if (flag == "--start-screen") {
      status = text(options.startScreen);
    } else if (flag == "--midi-list") {
      options.midiList = true;
    } else if (flag == "--midi-input") {
      status = text(options.midiInput);
    } else if (flag == "--midi-map") {
      status = text(options.midiMap);
    } else if (flag == "--no-midi") {
      options.noMidi = true;
    } else if (flag == "--help" || flag == "-h") {
      options.help = true;
    } else if (flag == "--version") {
      options.version = true;
    } else {
      return Fail("unknown flag \"" + flag + "\" (see --help)");
    }
    // The one place where a failure from text() ends the parse; the branches that call value()
    // themselves have already returned theirs.
    if (!status) return std::unexpected(status.error());
  }
  // Counted after the loop, so an unknown flag further on is reported before a third mirror is.
  if (options.mirrors.size() > 2) return Fail("--mirror may be given at most twice");
  return options;
}

// The buffer sizes and the look-ahead are taken from the audio constants, so the help follows when
// they change. Everything else is plain text, including the scale range 0.5 to 4, which ParseScale
// takes from WindowScale, and the window limits, which appear only in the error message. A change
// to flags, defaults, script steps or exit codes has to be carried over here by hand.
std::string ProgramOptions::Usage() {
  // Neighbouring literals are joined by the compiler before any + is applied, so each number must
  // stand between two + signs, and the first + already has a std::string on one side.
  return "usage: drumpads [flags]\n"
         "  --data-dir DIR         the data folder (default ~/.local/share/drumpads)\n"
         "  --settings FILE        the settings store (default ~/.config/drumpads/settings.sqlite3)\n"
         "  --content-dir DIR      the packaged content folder (default: beside the program)\n"
         "  --mirror URL           a content-server root; give it twice for both mirrors\n"
         "  --preview              preview mode: no native calls, sounds through engine sources\n"
         "  --headless             no window; fixed 20 ms frames as fast as possible\n"
         "  --seconds S            quit after S seconds of engine time\n"
         "  --window WxH           the window's size in points (default: fits the screen)\n"
         "  --scale S              pixels a point, 0.5 to 4 (default: the setting WindowScale,\n"
         "                         else the desktop's: GDK_SCALE, QT_SCALE_FACTOR or the\n"
         "                         display's density); headless, the picture's size is\n"
         "                         1920x1080 times S\n"
         "  --renderer WHICH       auto, opengl or software (default auto: OpenGL unless it is a\n"
         "                         software rasteriser such as llvmpipe, where SDL's software\n"
         "                         renderer animates the board at 10 strikes a second for about\n"
         "                         7 % of a core against about 105 %); the log names the one in use\n"
         "  --audio-capture FILE   write everything the mixer plays to a WAV file\n"
         "  --soundfont FILE       the General MIDI soundfont for MIDI songs\n"
         "                         (default /usr/share/sounds/sf2/default-GM.sf2)\n"
         "  --audio-driver NAME    the audio back end: default, jack, pipewire, pulseaudio or alsa\n"
         "                         (jack: ports drumpads:out_l and out_r, also under PipeWire)\n"
         "  --audio-devices        list the audio output devices of each driver (or of the\n"
         "                         one --audio-driver names) and exit\n"
         "  --audio-device NAME    play through that output device (default: the system's;\n"
         "                         for jack, the client whose playback ports to connect to)\n"
         "  --no-auto-connect      jack: leave drumpads' ports unconnected\n"
         "  --audio-buffer FRAMES  frames per audio buffer, " +
         std::to_string(AudioFormat::kMinBufferFrames) + " to " + std::to_string(AudioFormat::kMaxBufferFrames) +
         " (default " + std::to_string(AudioFormat::kDefaultBufferFrames) +
         "); the\n"
         "                         delay from a tap to its sound is this plus " +
         std::to_string(MasterBus::kLookAheadFrames) +
         " frames\n"
         "  --screenshot FILE      write the screen to a PNG file at exit\n"
         "  --script FILE          run an automation script; the run ends when it is done,\n"
         "                         or with --seconds at that time (unfinished steps fail)\n"
         "  --start-screen NAME    open that screen instead of the installer (development)\n"
         "  --midi-list            list the MIDI inputs and quit\n"
         "  --midi-input NAME      open only this MIDI input: its address (20:0) or part of its name\n"
         "                         (default: every input, also those plugged in later)\n"
         "  --midi-map FILE        the note-to-pad map (default midi_map.txt beside the settings)\n"
         "  --no-midi              open no MIDI input\n"
         "  --help                 this text\n"
         "  --version              the program's version\n"
         "\n"
         "script steps, one a line, '#' starts a comment line:\n"
         "  wait SECONDS | tap NODE | down NODE | up NODE | drag NODE DX DY (canvas pixels)\n"
         "  tap NODE FX FY | down NODE FX FY   (at fractions 0..1 of the node's box from its\n"
         "                                     left and top edge; without them its centre)\n"
         "  key NAME (Escape, Back, q, Tab, F1...)\n"
         "  window WIDTH HEIGHT (resize, in points) | click X Y (the mouse at a window point)\n"
         "  midi on NOTE VELOCITY | midi off NOTE   (a note as if a controller sent it)\n"
         "  type TEXT | pick PATH | pick cancel | share PATH | share cancel\n"
         "  screenshot FILE | dump FILE | send OBJECT METHOD [TEXT]   (a message to a named object)\n"
         "  expect NODE PROPERTY VALUE   (active, activeInHierarchy, text, interactable, tint, isOn, value)\n"
         "NODE is a path of names from the screen's root (a/b/c) or a name unique on the screen.\n"
         "\n"
         "exit codes: 0 done, 1 a script step failed or the run could not start,\n"
         "            2 bad flags (an unknown audio driver or device included)\n";
}

}  // namespace dp
