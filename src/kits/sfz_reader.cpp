/*
 * Turns the text of an instrument into a kit of pads and finds the instrument file in an unpacked
 * folder. Read loads the file and hands it to FromText, which parses it, logs what was ignored and
 * runs a Mapper made for that one text. The Mapper first makes each parsed region into a Region or
 * a note saying why not, then numbers the chokes over all of them, and only then builds one pad
 * per key. A refused region does not stop the others; the mapping fails only when none is left.
 */
#include "kits/sfz_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "board/json_item_pad.h"
#include "kits/sample_rate_probe.h"
#include "kits/sfz_text.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

// NumberChokes hands out 1 up to this number; a set of groups past it gets 0, no choke.
constexpr int kMaxChokeGroups = JsonItemPad::kMaxChoke;

// Reads the whole text as one finite number or gives nothing: "12dB" and "nan" both come back
// empty. So does an absent opcode, which is why Value looks for the name first.
std::optional<double> Number(const std::map<std::string, std::string>& opcodes, const std::string& name) {
  const auto found = opcodes.find(name);
  if (found == opcodes.end()) return std::nullopt;
  const std::string& text = found->second;
  double value = 0;
  // from_chars takes a minus sign but no plus, so a leading one is stepped over: "+3" reads as 3.
  const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Compares two texts without regard to case. The characters go through unsigned char because
// tolower is undefined for the negative values a plain char can hold.
bool IsLower(std::string a, std::string b) {
  std::ranges::transform(a, a.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::ranges::transform(b, b.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return a == b;
}

// Compares whole path components without touching the disk, so inner ".." steps must be resolved
// beforehand. "/kit/a.wav" against "/kit" gives "a.wav" and is inside; "/kit2/a.wav" gives
// "../kit2/a.wav" and is not, though the texts start alike. An empty result means that no relative
// path exists.
bool IsInside(const fs::path& path, const fs::path& root) {
  auto rest = path.lexically_relative(root);
  return !rest.empty() && *rest.begin() != "..";
}

// One region as a pad of ours can hold it.
struct Region {
  int line = 0;
  // The lowest key of the region's span; regions with the same key become layers of one pad.
  int key = 0;
  int lovel = 0;
  int hivel = 127;
  int seq = 1;
  // 0 is the default group; an offBy of 0 means that no group cuts the region.
  int group = 0;
  int offBy = 0;
  ForeignLayer layer;
  double pitch = 0;
  int pan = 0;
};

// Holds the state of one mapping. Map moves the finished kit out at its end, so an instance serves
// one call.
class Mapper {
 public:
  Mapper(std::string name, fs::path folder, fs::path root) : name_(std::move(name)), folder_(folder), root_(root) {}

  Result<ForeignKit> Map(const SfzText& text) {
    for (const SfzText::Region& region : text.regions) {
      if (auto made = MakeRegion(region)) regions_.push_back(std::move(*made));
    }
    if (regions_.empty()) {
      std::string why = name_ + ": no region with a sample that can be played";
      if (!kit_.notes.empty()) why += " (" + kit_.notes.front() + ")";
      return Fail(why);
    }
    // Needs every region in place: a late one could join two sets that have their numbers already.
    NumberChokes();
    // The pointers lead into regions_, which must not grow from here on. The map's order is what
    // puts the pads in ascending keys.
    std::map<int, std::vector<const Region*>> byKey;
    for (const Region& region : regions_) byKey[region.key].push_back(&region);
    for (auto& [key, regions] : byKey) kit_.pads.push_back(MakePad(key, regions));
    kit_.name = fs::path(name_).stem().string();
    return std::move(kit_);
  }

 private:
  void Note(int line, const std::string& what) {
    kit_.notes.push_back(name_ + " line " + std::to_string(line) + ": " + what);
  }

  // Gives fallback when the opcode is absent and nothing when it is there but unreadable, which
  // costs the region its place. The optional keeps the two apart, since a fallback may itself be
  // -1.
  std::optional<int> Key(const SfzText::Region& region, const char* name, int fallback) {
    const auto found = region.opcodes.find(name);
    if (found == region.opcodes.end()) return fallback;
    const int key = SfzReader::ParseKey(found->second);
    if (key < 0) {
      Note(region.line, std::string(name) + " \"" + found->second + "\" is no key; the region is left out");
      return std::nullopt;
    }
    return key;
  }

  // A value that does not read is left out with a note; the region stays.
  double Value(const SfzText::Region& region, const char* name, double fallback, double low, double high) {
    if (!region.opcodes.contains(name)) return fallback;
    const std::optional<double> value = Number(region.opcodes, name);
    if (!value) {
      Note(region.line, std::string(name) + " \"" + region.opcodes.at(name) + "\" is no number; left out");
      return fallback;
    }
    return std::clamp(*value, low, high);
  }

  std::optional<fs::path> SamplePath(const SfzText::Region& region) {
    const auto found = region.opcodes.find("sample");
    if (found == region.opcodes.end() || found->second.empty()) {
      Note(region.line, "the region has no sample; left out");
      return std::nullopt;
    }
    // default_path is put in front as plain text, not as a folder: "Kit/snare_" and "01.wav" give
    // "Kit/snare_01.wav".
    std::string written = region.defaultPath + found->second;
    // The star is looked for in the opcode's own value, because a default path in front would hide
    // it.
    if (found->second.starts_with('*')) {
      Note(region.line, "the generated sound " + found->second + " is no sample; left out");
      return std::nullopt;
    }
    // Instruments made on another system write their folders with backslashes.
    std::ranges::replace(written, '\\', '/');
    const fs::path relative(written);
    // Joining an absolute path to folder_ would drop folder_ altogether.
    if (relative.is_absolute() || relative.has_root_name()) {
      Note(region.line, "sample " + written + " is an absolute path; left out");
      return std::nullopt;
    }
    // Normalising takes out the inner ".." steps: with root "/kit" and folder "/kit/sfz",
    // "../wav/a.wav" becomes "/kit/wav/a.wav" and passes, while "../../a.wav" becomes "/a.wav" and
    // does not.
    const fs::path path = (folder_ / relative).lexically_normal();
    if (!IsInside(path, root_)) {
      Note(region.line, "sample " + written + " lies outside the instrument's folder; left out");
      return std::nullopt;
    }
    // A link inside may still lead out.
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    // The root is resolved too: if it is itself reached through a link, the real path of every
    // sample would otherwise seem to lie outside it.
    const fs::path realRoot = fs::weakly_canonical(root_, error);
    if (!error && !IsInside(real, realRoot)) {
      Note(region.line, "sample " + written + " leads outside the instrument's folder; left out");
      return std::nullopt;
    }
    if (!Files::IsFile(path.string())) {
      Note(region.line, "sample " + written + " is missing");
      return std::nullopt;
    }
    return path;
  }

  std::optional<Region> MakeRegion(const SfzText::Region& source) {
    Region region;
    region.line = source.line;
    const auto key = Key(source, "key", -1);
    if (!key) return std::nullopt;
    // key sets both ends unless lokey or hikey says otherwise: key=36 alone spans 36 to 36,
    // lokey=40 with hikey=45 sits on 40, and a region with none of the three spans 0 to 127 and
    // sits on key 0.
    const auto low = Key(source, "lokey", *key >= 0 ? *key : 0);
    const auto high = Key(source, "hikey", *key >= 0 ? *key : 127);
    if (!low || !high) return std::nullopt;
    if (*low > *high) {
      Note(source.line, "lokey " + std::to_string(*low) + " is above hikey " + std::to_string(*high) + "; left out");
      return std::nullopt;
    }
    region.key = *low;
    region.lovel = static_cast<int>(Value(source, "lovel", 0, 0, 127));
    region.hivel = static_cast<int>(Value(source, "hivel", 127, 0, 127));
    if (region.lovel > region.hivel) {
      Note(source.line, "lovel is above hivel; left out");
      return std::nullopt;
    }
    const auto path = SamplePath(source);
    if (!path) return std::nullopt;
    ForeignLayer& layer = region.layer;
    layer.samplePath = path->string();
    // Half a step either side: every velocity strikes its own layer, and a
    // touch between two velocities strikes one of the two.
    layer.min = region.lovel <= 1 ? 0.0 : (region.lovel - 0.5) / 127.0;
    // hivel=63 gives 63.5 / 127 = 0.5 and lovel=64 in the next layer gives the same 0.5, so
    // neighbours meet without a gap.
    layer.max = region.hivel >= 127 ? 1.0 : (region.hivel + 0.5) / 127.0;
    // Decibels to a factor: 0 gives 1, -20 gives 0.1, and the upper limit of 12 gives about 3.98.
    layer.gain = std::pow(10.0, Value(source, "volume", 0, -144, 12) / 20.0);
    region.pan = static_cast<int>(std::lround(Value(source, "pan", 0, -100, 100)));
    // Semitones plus cents: transpose=-1 with tune=50 gives -0.5.
    region.pitch = Value(source, "transpose", 0, -127, 127) + Value(source, "tune", 0, -9600, 9600) / 100.0;
    region.seq = static_cast<int>(Value(source, "seq_position", 1, 1, 100));
    // The bounds fit an int; casting a double beyond its range would be undefined.
    region.group = static_cast<int>(Value(source, "group", 0, -1e9, 1e9));
    region.offBy = static_cast<int>(Value(source, "off_by", 0, -1e9, 1e9));
    const double offset = Value(source, "offset", 0, 0, 1e12);
    const double end = Value(source, "end", 0, -1, 1e12);
    // end falls back to 0 when absent, so its presence is asked for by name; without that, a
    // region with no end would be dropped here. end=-1 drops the region whatever the offset, which
    // is never below 0.
    if (source.opcodes.contains("end") && end <= offset) {
      Note(source.line, "the region ends before it starts; left out");
      return std::nullopt;
    }
    // The sample is probed only when frames have to be turned into time. If the rate cannot be
    // had, the region stays without these two limits.
    if (offset > 0 || source.opcodes.contains("end")) {
      auto rate = SampleRateProbe::Of(layer.samplePath);
      if (!rate) {
        Note(source.line, "offset and end left out: " + rate.error().message);
      } else {
        const double msPerFrame = 1000.0 / *rate;
        // The cap of ten minutes keeps the cast in range: frame numbers up to 1e12 could overflow
        // 32 bits.
        const auto ms = [](double value) { return static_cast<std::int32_t>(std::min(value, 600'000.0)); };
        // The start rounds down and the end rounds up, so no wanted frame is cut: at 44100 Hz
        // offset=1000 is 22.7 ms and starts at 22, while end=2000 is 45.4 ms and ends at 46.
        layer.startMs = ms(std::floor(offset * msPerFrame));
        // end names the last frame played.
        if (source.opcodes.contains("end"))
          layer.endMs = std::max(layer.startMs + 1, ms(std::ceil((end + 1) * msPerFrame)));
      }
    }
    return region;
  }

  // Groups that cut one another (off_by) are joined; each joined set is one
  // choke number. Our chokes cut both ways, so a region of the default group
  // 0 joins the set of what cuts it without pulling every other region of
  // group 0 in with it.
  void NumberChokes() {
    // parent_ links each group towards the root that names its set. Group 1 with off_by 2, then
    // group 2 with off_by 3, end as one set with root 3, so all three share a choke number.
    for (const Region& region : regions_) {
      if (region.offBy == 0 || region.offBy == region.group) continue;
      parent_.try_emplace(region.offBy, region.offBy);
      if (region.group == 0) continue;
      parent_.try_emplace(region.group, region.group);
      // Root is hung on root; moving the group alone would tear it from the set it joined earlier.
      parent_[Find(region.group)] = Find(region.offBy);
    }
    std::vector<const Region*> sorted;
    for (const Region& region : regions_) sorted.push_back(&region);
    std::ranges::stable_sort(sorted, {}, &Region::key);
    int next = 1;
    for (const Region* region : sorted) {
      const std::optional<int> set = SetOf(*region);
      if (!set || chokes_.contains(*set)) continue;
      if (next > kMaxChokeGroups) {
        // The stored 0 marks the set as seen, so its note is written once and ChokeOf gives its
        // regions no choke.
        chokes_[*set] = 0;
        Note(region->line, "more than " + std::to_string(kMaxChokeGroups) + " sets of groups cut one another; group " +
                               std::to_string(region->group) + " cuts nothing");
        continue;
      }
      chokes_[*set] = next++;
    }
  }

  // Follows the links to the root. The contains test comes first because operator[] would add an
  // entry, and SetOf takes an entry as the sign that a group is joined.
  int Find(int group) {
    while (parent_.contains(group) && parent_[group] != group) group = parent_[group];
    return group;
  }

  // The joined set of groups a region's pad chokes with, if any.
  std::optional<int> SetOf(const Region& region) {
    // A region whose off_by names another group has an entry for its own group from NumberChokes,
    // unless that group is 0. So off_by decides only for the default group.
    if (region.group != 0 && parent_.contains(region.group)) return Find(region.group);
    if (region.offBy != 0 && parent_.contains(region.offBy)) return Find(region.offBy);
    return std::nullopt;
  }

  int ChokeOf(const Region& region) {
    const std::optional<int> set = SetOf(region);
    return set && chokes_.contains(*set) ? chokes_[*set] : 0;
  }

  // The list comes by value because it is sorted and cut here. It is never empty: Map creates a
  // key's list together with its first region.
  ForeignPad MakePad(int key, std::vector<const Region*> regions) {
    // Ranges from soft to loud; the turns of one range in their sequence.
    std::ranges::stable_sort(regions, [](const Region* a, const Region* b) {
      if (a->lovel != b->lovel) return a->lovel < b->lovel;
      if (a->hivel != b->hivel) return a->hivel < b->hivel;
      return a->seq < b->seq;
    });
    if (regions.size() > JsonItemPad::kMaxLayers) {
      Note(regions[JsonItemPad::kMaxLayers]->line, "key " + std::to_string(key) + " has " +
                                                       std::to_string(regions.size()) + " regions; the first " +
                                                       std::to_string(JsonItemPad::kMaxLayers) + " are kept");
      // The list runs from soft to loud, so the cut takes the ranges with the highest lovel.
      regions.resize(JsonItemPad::kMaxLayers);
    }
    ForeignPad pad;
    const Region& first = *regions.front();
    pad.pitch = first.pitch;
    pad.pan = first.pan;
    bool isNoted = false;
    for (const Region* region : regions) {
      pad.layers.push_back(region->layer);
      // The first layer with a choke gives it to the whole pad.
      if (pad.choke == 0) pad.choke = ChokeOf(*region);
      if (!isNoted && (region->pitch != first.pitch || region->pan != first.pan)) {
        isNoted = true;
        Note(region->line, "key " + std::to_string(key) + " takes the pitch and pan of its first region");
      }
    }
    pad.label = fs::path(regions.back()->layer.samplePath).stem().string();
    return pad;
  }

  std::string name_;
  // Both paths arrive absolute and normalised from FromText, as IsInside needs them.
  fs::path folder_;
  fs::path root_;
  ForeignKit kit_;
  std::vector<Region> regions_;
  std::map<int, int> parent_;  // group → a group it is joined with
  std::map<int, int> chokes_;  // joined set → choke number, 0: past the eight
};

void LogIgnored(const std::string& name, const std::set<std::string>& ignored) {
  if (ignored.empty()) return;
  std::string line = "SFZ " + name + ": left out";
  bool isFirst = true;
  for (const std::string& what : ignored) {
    line += (isFirst ? " " : ", ") + what;
    isFirst = false;
  }
  Log::Info(line);
}

}  // namespace

// The first character decides between a number and a note name. The whole text must be used up, so
// "36x" and a bare "c" give -1.
int SfzReader::ParseKey(std::string_view text) {
  if (text.empty()) return -1;
  int value = -1;
  if (std::isdigit(static_cast<unsigned char>(text.front())) != 0) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return -1;
    return value >= 0 && value <= 127 ? value : -1;
  }
  // Counted from c, not from a, because octave numbers change at c: a4 is 69 and lies above c4,
  // 60.
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // a … g
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
  if (letter < 'a' || letter > 'g') return -1;
  int semitone = kSemitones[letter - 'a'];
  text.remove_prefix(1);
  if (text.starts_with('#')) {
    ++semitone;
    text.remove_prefix(1);
  } else if (text.starts_with('b')) {
    // The note letter is gone by now, so a b here means flat: "bb3" is 11 - 1 = 10 in octave 3,
    // key 58.
    --semitone;
    text.remove_prefix(1);
  }
  int octave = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), octave);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return -1;
  // Octave -1 starts at key 0: c4 gives 5 * 12 = 60, g9 gives 127, and g#9 gives 128, which is
  // refused.
  value = (octave + 1) * 12 + semitone;
  return value >= 0 && value <= 127 ? value : -1;
}

Result<ForeignKit> SfzReader::FromText(std::string_view text, const std::string& name, const std::string& folder,
                                       const std::string& root) {
  auto parsed = SfzText::Parse(text, kMaxRegions);
  if (!parsed) return Fail(name + ": " + parsed.error().message);
  LogIgnored(name, parsed->ignored);
  const fs::path base = fs::absolute(folder).lexically_normal();
  const fs::path top = root.empty() ? base : fs::absolute(root).lexically_normal();
  return Mapper(name, base, top).Map(*parsed);
}

Result<ForeignKit> SfzReader::Read(const std::string& sfzPath, const std::string& root) {
  auto text = Files::ReadText(sfzPath, kMaxTextBytes);
  if (!text) return std::unexpected(text.error());
  const fs::path path(sfzPath);
  auto kit = FromText(*text, path.filename().string(), path.parent_path().string(), root);
  if (kit) Log::Info("SFZ " + sfzPath + ": " + std::to_string(kit->pads.size()) + " pads");
  return kit;
}

// Looks in the folder itself, then in its direct subfolders by name, and stops at the first that
// holds an instrument. A folder that cannot be listed counts as holding none.
Result<std::string> SfzReader::FindInstrument(const std::string& folder) {
  const auto instrumentsIn = [](const std::string& where) {
    std::vector<std::string> found;
    if (auto files = Files::ListFiles(where)) {
      for (const std::string& file : *files) {
        if (IsLower(fs::path(file).extension().string(), ".sfz")) found.push_back(file);
      }
    }
    // Listing order may differ between systems; sorting keeps the choice the same.
    std::ranges::sort(found);
    return found;
  };
  std::vector<std::string> found = instrumentsIn(folder);
  if (found.empty()) {
    auto folders = Files::ListFolders(folder);
    if (folders) {
      std::ranges::sort(*folders);
      for (const std::string& inner : *folders) {
        found = instrumentsIn(inner);
        if (!found.empty()) break;
      }
    }
  }
  if (found.empty()) return Fail(folder + " holds no .sfz instrument");
  if (found.size() > 1) Log::Info("SFZ: " + found.front() + " is imported, the other instruments beside it are not");
  return found.front();
}

}  // namespace dp
