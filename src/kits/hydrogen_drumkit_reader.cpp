/*
 * Turns a drumkit document into a ForeignKit. Read finds the document on disk, loads its text and
 * passes it with its folder to FromXml, which parses it and sends the instruments one by one
 * through ReadInstrument and ReadLayer. Those helpers share one Reading, so notes and choke
 * numbers build up in document order. Bad numbers fall back to defaults and unusable samples or
 * instruments become notes or log lines, while a result without pads is an error.
 */
#include "kits/hydrogen_drumkit_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>

#include "services/files/files.h"
#include "services/log/log.h"
#include "services/xml/xml_document.h"
#include "services/zip/zip_archive.h"

namespace dp {
namespace {

// Reads the named child as a number. A missing child, empty text, trailing characters as in
// "0.5dB", or a value out of range gives fallback, so callers need no error path.
double Number(const XmlElement& element, std::string_view name, double fallback) {
  const XmlElement* child = element.Child(name);
  if (!child) return fallback;
  // from_chars does not skip leading blanks, and the end check below would refuse trailing ones,
  // so both are trimmed first.
  std::string_view text = child->text;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan" as numbers; isfinite keeps them out of the clamps and
  // products of the callers.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return fallback;
  return value;
}

// The older form gives each side's level (1, 1 is the centre); the newer
// one a single value, -1 (left) … 1 (right).
std::int32_t Pan(const XmlElement& instrument) {
  double pan = 0.0;
  // One of the two sides is enough to choose this form; the absent side counts as 1.
  if (instrument.Child("pan_L") || instrument.Child("pan_R")) {
    const double left = std::clamp(Number(instrument, "pan_L", 1.0), 0.0, 1.0);
    const double right = std::clamp(Number(instrument, "pan_R", 1.0), 0.0, 1.0);
    // The quieter side is divided by the louder, so the divisor is above 0. Left 1 and right 0.5
    // give -0.5, returned as -50; left 0.25 and right 1 give 0.75, returned as 75. Equal sides,
    // even 0 and 0, stay at the centre.
    if (left > right) {
      pan = right / left - 1.0;
    } else if (right > left) {
      pan = 1.0 - left / right;
    }
  } else {
    pan = std::clamp(Number(instrument, "pan", 0.0), -1.0, 1.0);
  }
  return static_cast<std::int32_t>(std::lround(pan * 100.0));
}

// What one document's reading gathers. folder ends with "/", so a file name can be appended
// directly; chokeOfGroup maps the document's mute group numbers to the choke numbers given out so
// far.
struct Reading {
  std::string folder;
  ForeignKit kit;
  std::map<long, std::int32_t> chokeOfGroup;
};

// Appends one layer to pad, or a note saying why not. loudestMax and loudestPitch carry over from
// call to call within an instrument, and only accepted layers change them.
void ReadLayer(Reading& reading, const XmlElement& layer, const std::string& label, ForeignPad& pad, double& loudestMax,
               double& loudestPitch) {
  const std::string file = layer.ChildText("filename");
  if (pad.layers.size() >= HydrogenDrumkitReader::kMaxLayers) {
    reading.kit.notes.push_back("sample " + file + " of instrument " + label + " left out: more than " +
                                std::to_string(HydrogenDrumkitReader::kMaxLayers) + " layers");
    return;
  }
  // The name is checked before it is joined to the folder, so a refused name never reaches the
  // file system. An empty reason means accepted.
  if (std::string why = ZipArchive::CheckEntryName(file); !why.empty()) {
    reading.kit.notes.push_back("sample \"" + file + "\" of instrument " + label + " left out: " + why);
    return;
  }
  const std::string path = reading.folder + file;
  if (!Files::IsFile(path)) {
    reading.kit.notes.push_back("sample " + file + " of instrument " + label + " missing");
    return;
  }
  ForeignLayer read;
  read.samplePath = path;
  read.min = std::clamp(Number(layer, "min", 0.0), 0.0, 1.0);
  read.max = std::clamp(Number(layer, "max", 1.0), 0.0, 1.0);
  read.gain = std::max(Number(layer, "gain", 1.0), 0.0);
  // With >= the later of two equally loud layers wins: if both have max 1 and pitches 0 and 2, the
  // pitch becomes 2.
  if (read.max >= loudestMax) {
    loudestMax = read.max;
    loudestPitch = Number(layer, "pitch", 0.0);
  }
  pad.layers.push_back(std::move(read));
}

// Builds one pad from whichever of the three layouts the instrument uses, and adds it to the kit
// only if at least one layer was accepted.
void ReadInstrument(Reading& reading, const XmlElement& instrument) {
  ForeignPad pad;
  pad.label = instrument.ChildText("name");
  if (pad.label.empty()) pad.label = "Instrument " + instrument.ChildText("id");
  const std::string& label = pad.label;
  // The product may pass 1 here; it is capped only after the component's gain is in. Volume 0.8,
  // gain 1.5 and component gain 0.5 give 0.6, where an early cap would give 0.5.
  double volume = std::max(Number(instrument, "volume", 1.0), 0.0) * std::max(Number(instrument, "gain", 1.0), 0.0);
  pad.pan = Pan(instrument);

  // Lies below every clamped max, so the first accepted layer sets the pitch even if its max is 0.
  double loudestMax = -1.0;
  double loudestPitch = 0.0;
  const auto components = instrument.ChildrenNamed("instrumentComponent");
  bool namesASample = false;
  if (!components.empty()) {
    bool isPlayed = false;
    for (const XmlElement* component : components) {
      const auto layers = component->ChildrenNamed("layer");
      if (layers.empty()) continue;
      namesASample = true;
      // A component with layers counts as the played one even when all its samples were left out;
      // a later component does not take its place.
      if (isPlayed) {
        reading.kit.notes.push_back("instrument " + label + ": only its first component is played");
        break;
      }
      isPlayed = true;
      volume *= std::max(Number(*component, "gain", 1.0), 0.0);
      for (const XmlElement* layer : layers) ReadLayer(reading, *layer, label, pad, loudestMax, loudestPitch);
    }
  } else if (const auto layers = instrument.ChildrenNamed("layer"); !layers.empty()) {
    namesASample = true;
    for (const XmlElement* layer : layers) ReadLayer(reading, *layer, label, pad, loudestMax, loudestPitch);
  } else if (instrument.Child("filename")) {
    // The oldest form: one sample for every strength.
    namesASample = true;
    // The instrument itself stands in for the layer, as its "filename" is a direct child.
    ReadLayer(reading, instrument, label, pad, loudestMax, loudestPitch);
  }
  if (pad.layers.empty()) {
    // Many drumkits keep empty instruments as placeholders: nothing of them
    // is lost, so only the log says so, not the toast of what was left out.
    if (namesASample) {
      reading.kit.notes.push_back("instrument " + label + " left out: it has no sample");
    } else {
      Log::Info("Drumkit instrument " + label + " left out: it names no sample");
    }
    return;
  }
  pad.volume = std::min(volume, 1.0);
  pad.pitch = Number(instrument, "pitchOffset", 0.0) + loudestPitch;

  // Reached only by pads with layers, so a dropped instrument uses up no choke number. A negative
  // or missing group means none; 0 is a group like the others.
  const double group = Number(instrument, "muteGroup", -1.0);
  if (group >= 0.0) {
    const long key = std::lround(group);
    if (auto found = reading.chokeOfGroup.find(key); found != reading.chokeOfGroup.end()) {
      pad.choke = found->second;
    } else if (static_cast<std::int32_t>(reading.chokeOfGroup.size()) < HydrogenDrumkitReader::kMaxChokeGroups) {
      // The size is taken before the insert, so numbers start at 1: groups 5, 0, 5 become chokes
      // 1, 2, 1.
      pad.choke = static_cast<std::int32_t>(reading.chokeOfGroup.size()) + 1;
      reading.chokeOfGroup.emplace(key, pad.choke);
    } else {
      // Only the choke is lost here; the pad itself is still added.
      reading.kit.notes.push_back("mute group " + std::to_string(key) + " of instrument " + label +
                                  " left out: at most " + std::to_string(HydrogenDrumkitReader::kMaxChokeGroups) +
                                  " groups");
    }
  }
  // label refers into pad, so it must not be used after this move.
  reading.kit.pads.push_back(std::move(pad));
}

// The folder holding the document, ending with "/".
Result<std::string> DocumentOf(const std::string& path) {
  namespace fs = std::filesystem;
  // Returns the document's path, trying the path itself, then the folder, then its direct
  // sub-folders. Deeper folders are not searched.
  if (Files::IsFile(path)) return path;
  const std::string inside = Files::Join(path, HydrogenDrumkitReader::kDocumentName);
  if (Files::IsFile(inside)) return inside;
  auto folders = Files::ListFolders(path);
  if (!folders) return std::unexpected(folders.error());
  std::vector<std::string> found;
  for (const std::string& folder : *folders) {
    const std::string candidate = Files::Join(folder, HydrogenDrumkitReader::kDocumentName);
    if (Files::IsFile(candidate)) found.push_back(candidate);
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) return Fail(path + " holds no " + HydrogenDrumkitReader::kDocumentName);
  return Fail(path + " holds " + std::to_string(found.size()) + " drumkits; one is imported at a time");
}

}  // namespace

Result<ForeignKit> HydrogenDrumkitReader::FromXml(std::string_view text, const std::string& folder,
                                                  const std::string& where) {
  auto root = XmlDocument::Parse(text, where);
  if (!root) return std::unexpected(root.error());
  if (root->name != "drumkit_info") return Fail(where + " is no drumkit: its root is <" + root->name + ">");
  Reading reading;
  reading.folder = folder.ends_with('/') ? folder : folder + "/";
  reading.kit.name = root->ChildText("name");
  reading.kit.author = root->ChildText("author");
  const XmlElement* list = root->Child("instrumentList");
  // These pointers refer into the parsed tree, so root has to outlive the loop below.
  const auto instruments = list ? list->ChildrenNamed("instrument") : std::vector<const XmlElement*>{};
  if (instruments.empty()) return Fail(where + " is no drumkit: it has no instrument");
  for (std::size_t i = 0; i < instruments.size() && i < kMaxInstruments; ++i) ReadInstrument(reading, *instruments[i]);
  if (instruments.size() > kMaxInstruments)
    reading.kit.notes.push_back(std::to_string(instruments.size() - kMaxInstruments) + " instruments past " +
                                std::to_string(kMaxInstruments) + " not read");
  if (reading.kit.pads.empty()) return Fail(where + ": none of its instruments has a sample that can be read");
  // kit is a member of a local, which a plain return would copy; the move avoids that.
  return std::move(reading.kit);
}

Result<ForeignKit> HydrogenDrumkitReader::Read(const std::string& path) {
  auto document = DocumentOf(path);
  if (!document) return std::unexpected(document.error());
  auto text = Files::ReadText(*document, XmlDocument::kMaxBytes);
  if (!text) return std::unexpected(text.error());
  return FromXml(*text, std::filesystem::path(*document).parent_path().string(), *document);
}

}  // namespace dp
