/*
 * Turns a kit document into a drumkit folder. WriteFolder copies the sound files and then writes
 * the text ToXml builds as an element tree. Both walk the pads with ForEachPad and choose files
 * with LayersOf, so the files copied and the files named in the document follow the same rules.
 * Folder arguments must end with "/", because file names are appended directly.
 */
#include "kits/hydrogen_drumkit_writer.h"

#include <cstdio>
#include <set>

#include "board/pad.h"
#include "services/files/files.h"
#include "services/xml/xml_document.h"

namespace dp {
namespace {

// Makes an element with text and no children, the shape of nearly all the values below.
XmlElement Leaf(std::string name, std::string text) { return {std::move(name), std::move(text), {}}; }

// Numbers as the format writes them: no exponent, no trailing zeros.
std::string Number(double value) {
  char text[32];
  // The fixed six decimals guarantee a point, which stops the loop below from eating the zeros of
  // a whole number: "100.000000" becomes "100." and then "100", and "0.850000" becomes "0.85".
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  // A tiny negative value such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0".
  return out == "-0" ? "0" : out;
}

// The pad's layers, or its own sound for every strength; files that are not
// there are left out.
std::vector<JsonPadLayer> LayersOf(const JsonItemPad& pad, const std::string& kitFolder) {
  // A copy, since the filter below removes entries and the kit document must stay as it is.
  std::vector<JsonPadLayer> layers = pad.layers;
  // pad.id has to be the place-based id that ForEachPad sets, as it forms the file name.
  if (layers.empty()) layers.push_back({pad.id + ".wav", 0.0, 1.0, 1.0});
  // The name test comes first, so a name that is not a plain file name is not looked up on disk.
  std::erase_if(layers, [&](const JsonPadLayer& layer) {
    return !JsonItemPad::IsPlainFileName(layer.sound) || !Files::IsFile(kitFolder + layer.sound);
  });
  return layers;
}

// Calls f with a copy of each pad present, group 1 before group 2 and by position within a group.
// This order decides the instrument ids in ToXml.
template <class F>
void ForEachPad(const JsonData& document, F f) {
  for (int group = 0; group < 2; ++group) {
    const PadGroup* pads = group == 0 ? static_cast<const PadGroup*>(document.pads_1 ? &*document.pads_1 : nullptr)
                                      : static_cast<const PadGroup*>(document.pads_2 ? &*document.pads_2 : nullptr);
    // A kit may lack either group; the other is still visited.
    if (!pads) continue;
    for (int i = 0; i < kPadCount; ++i) {
      const Pad position = static_cast<Pad>(i);
      if (const auto& pad = pads->At(position)) {
        JsonItemPad entry = *pad;
        // The file names go by the pad's place, whatever its id field holds.
        entry.id = std::string(group == 0 ? kPadsGroup1 : kPadsGroup2) + "_" + std::string(PadName(position));
        f(entry);
      }
    }
  }
}

// Builds one instrument with a single component holding all its layers. Values the kit has no
// field for are written as constants.
XmlElement Instrument(int id, const JsonItemPad& pad, const std::vector<JsonPadLayer>& layers) {
  XmlElement instrument{"instrument", {}, {}};
  auto& out = instrument.children;
  out.push_back(Leaf("id", std::to_string(id)));
  out.push_back(Leaf("name", pad.text.empty() ? pad.id : pad.text));
  // 80 becomes 0.8 and a negative volume becomes 0; values above 100 pass through as more than 1.
  out.push_back(Leaf("volume", Number(std::max(pad.vol, 0) / 100.0)));
  out.push_back(Leaf("isMuted", "false"));
  out.push_back(Leaf("isSoloed", "false"));
  // The kit's -100 to 100 becomes -1 to 1, the scale HydrogenDrumkitReader multiplies back by 100:
  // -50 is written as -0.5.
  out.push_back(Leaf("pan", Number(std::clamp(pad.pan, -100, 100) / 100.0)));
  out.push_back(Leaf("pitchOffset", Number(pad.pitch)));
  out.push_back(Leaf("randomPitchFactor", "0"));
  out.push_back(Leaf("gain", "1"));
  out.push_back(Leaf("applyVelocity", "true"));
  out.push_back(Leaf("filterActive", "false"));
  out.push_back(Leaf("filterCutoff", "1"));
  out.push_back(Leaf("filterResonance", "0"));
  out.push_back(Leaf("Attack", "0"));
  out.push_back(Leaf("Decay", "0"));
  out.push_back(Leaf("Sustain", "1"));
  out.push_back(Leaf("Release", "1000"));
  // A choke of 0 or less is written as -1, which the reader takes as no group.
  out.push_back(Leaf("muteGroup", std::to_string(pad.choke > 0 ? pad.choke : -1)));
  out.push_back(Leaf("midiOutChannel", "-1"));
  // Gives each instrument its own note: id 0 gets 36, id 5 gets 41.
  out.push_back(Leaf("midiOutNote", std::to_string(36 + id)));
  out.push_back(Leaf("isStopNote", "false"));
  out.push_back(Leaf("sampleSelectionAlgo", "VELOCITY"));
  out.push_back(Leaf("isHihat", "-1"));
  out.push_back(Leaf("lower_cc", "0"));
  out.push_back(Leaf("higher_cc", "127"));
  // component_id 0 refers to the one drumkitComponent that ToXml declares with id 0.
  XmlElement component{"instrumentComponent", {}, {Leaf("component_id", "0"), Leaf("gain", "1")}};
  for (const JsonPadLayer& layer : layers) {
    component.children.push_back(
        {"layer",
         {},
         {Leaf("filename", layer.sound), Leaf("min", Number(layer.min)), Leaf("max", Number(layer.max)),
          Leaf("gain", Number(layer.gain)), Leaf("pitch", "0")}});
  }
  out.push_back(std::move(component));
  return instrument;
}

}  // namespace

std::string HydrogenDrumkitWriter::ToXml(const JsonData& document, const std::string& kitFolder) {
  XmlElement root{"drumkit_info", {}, {}};
  root.children.push_back(Leaf("name", document.name));
  root.children.push_back(Leaf("author", document.author));
  root.children.push_back(Leaf("info", ""));
  root.children.push_back(Leaf("license", ""));
  root.children.push_back(Leaf("image", ""));
  root.children.push_back(Leaf("imageLicense", ""));
  root.children.push_back(
      {"componentList", {}, {{"drumkitComponent", {}, {Leaf("id", "0"), Leaf("name", "Main"), Leaf("volume", "1")}}}});
  XmlElement instruments{"instrumentList", {}, {}};
  int id = 0;
  ForEachPad(document, [&](const JsonItemPad& pad) {
    const std::vector<JsonPadLayer> layers = LayersOf(pad, kitFolder);
    // id grows only when an instrument is added, so a skipped pad leaves no gap in the numbers.
    if (!layers.empty()) instruments.children.push_back(Instrument(id++, pad, layers));
  });
  root.children.push_back(std::move(instruments));
  return XmlDocument::Write(root, kNameSpace);
}

Status HydrogenDrumkitWriter::WriteFolder(const JsonData& document, const std::string& kitFolder,
                                          const std::string& target) {
  if (auto created = Files::CreateFolders(target); !created) return created;
  // Several layers or pads may name the same file; the set lets each name be copied once.
  std::set<std::string> copied;
  bool anyPad = false;
  Status status;
  ForEachPad(document, [&](const JsonItemPad& pad) {
    for (const JsonPadLayer& layer : LayersOf(pad, kitFolder)) {
      anyPad = true;
      // ForEachPad cannot be stopped early, so after the first failed copy the remaining layers
      // are passed over and that first error is kept.
      if (!status || !copied.insert(layer.sound).second) continue;
      status = Files::Copy(kitFolder + layer.sound, target + layer.sound);
    }
  });
  if (!status) return status;
  if (!anyPad) return Fail("the kit in " + kitFolder + " has no pad with a sound");
  // Written last: a failed copy or a kit without sounds returns before this call writes a
  // document.
  return Files::WriteText(target + "drumkit.xml", ToXml(document, kitFolder));
}

}  // namespace dp
