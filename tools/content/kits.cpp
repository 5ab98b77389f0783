/*
 * Defines the kits the content tool produces and turns a kit into a folder of files. A kit pairs
 * two groups of fifteen pads with names and icon settings, and each pad carries a render function
 * that is called here only inside a queued job. KitDocument puts the text side of a kit into JSON,
 * while AddKitJobs queues that document, the icon and the pad sounds as separate jobs. Pad index,
 * position name and file name all hang on one table, which keeps document ids and sound files in
 * step.
 */
#include "content/kits.h"

#include "content/art.h"
#include "content/writers.h"

namespace dp::content {
namespace {

// Indexed by pad: the row letter follows i / 5 and the column digit is i % 5, so pad 7 is "b2".
// The order has to match the order of pads in a PadGroup.
constexpr std::array<const char*, 15> kPositions = {"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2",
                                                    "b3", "b4", "c0", "c1", "c2", "c3", "c4"};

nlohmann::ordered_json GroupDocument(const PadGroup& group, int groupNumber) {
  nlohmann::ordered_json pads = nlohmann::ordered_json::object();
  for (size_t i = 0; i < group.size(); ++i) {
    nlohmann::ordered_json pad;
    // Same pattern as the file name in AddKitJobs without ".wav", such as "pads_1_b2"; change both
    // together.
    pad["id"] = "pads_" + std::to_string(groupNumber) + "_" + kPositions[i];
    pad["color"] = group[i].color;
    pad["vol"] = group[i].volume;
    pad["loop"] = group[i].loop;
    pad["text"] = group[i].label;
    pads[kPositions[i]] = std::move(pad);
  }
  return pads;
}

}  // namespace

KitDefinition DefaultKit() {
  DrumStyle style;
  style.seed = 1000;
  // Here path differs from id, while ServerKits uses one string for both.
  KitDefinition kit{.id = "DefaultKit", .name = "Belvaro", .author = "Admin", .path = "KitDefault"};
  kit.group1 = DrumGroup(style);
  kit.group2 = IndonesianGroup(style);
  kit.iconHue = 210;
  kit.iconText = "DP";
  return kit;
}

std::vector<KitDefinition> ServerKits() {
  std::vector<KitDefinition> kits;
  auto add = [&](std::string id, std::string name, std::string author, PadGroup group1, PadGroup group2, double hue,
                 std::string text) {
    // id fills two fields, so it is copied; moving it into the first would leave path to be built
    // from a moved-from string.
    KitDefinition kit{.id = id, .name = std::move(name), .author = std::move(author), .path = id};
    kit.group1 = std::move(group1);
    kit.group2 = std::move(group2);
    kit.iconHue = hue;
    kit.iconText = std::move(text);
    kits.push_back(std::move(kit));
  };
  // Fields left out of a style keep the defaults of DrumStyle, here hatBand 9000 and hand 1.0. The
  // seeds lie a thousand apart from kit to kit, beginning with 1000 in DefaultKit.
  DrumStyle rock{.kick = 48,
                 .kickDecay = 0.4,
                 .kickDrive = 2.6,
                 .snare = 175,
                 .snareDecay = 0.22,
                 .snareBand = 3200,
                 .hat = 0.92,
                 .tom = 110,
                 .cymbal = 0.9,
                 .cymbalDecay = 1.2,
                 .drive = 2.2,
                 .bpm = 120,
                 .seed = 2000};
  add("KitBatuCadas", "Batu Cadas", "Studio Drumpads", DrumGroup(rock), DrumExtrasGroup(rock), 0, "BC");

  DrumStyle electro{.kick = 50,
                    .kickDecay = 0.45,
                    .kickDrive = 1.4,
                    .snare = 230,
                    .snareDecay = 0.12,
                    .snareBand = 5000,
                    .hat = 1.25,
                    .hatBand = 10500,
                    .tom = 160,
                    .cymbal = 1.3,
                    .cymbalDecay = 0.7,
                    .drive = 1.8,
                    .bpm = 120,
                    .seed = 3000};
  add("KitListrikMalam", "Listrik Malam", "Studio Drumpads", DrumGroup(electro), ElectronicGroup(electro), 280, "LM");

  DrumStyle latin{.kick = 56,
                  .kickDecay = 0.28,
                  .snare = 210,
                  .snareDecay = 0.14,
                  .tom = 170,
                  .cymbal = 1.1,
                  .hand = 1.05,
                  .bpm = 120,
                  .seed = 4000};
  add("KitFiestaLatina", "Fiesta Latina", "Studio Drumpads", DrumGroup(latin), LatinGroup(latin), 30, "FL");

  DrumStyle gamelan{.kick = 54, .snare = 200, .tom = 150, .cymbal = 0.95, .hand = 0.95, .bpm = 120, .seed = 5000};
  add("KitGamelanPesisir", "Gamelan Pesisir", "Studio Drumpads", IndonesianGroup(gamelan), GamelanGroup(gamelan), 50,
      "GP");

  DrumStyle jazz{.kick = 60,
                 .kickDecay = 0.25,
                 .kickDrive = 1.0,
                 .snare = 220,
                 .snareDecay = 0.28,
                 .snareBand = 2800,
                 .hat = 0.85,
                 .hatBand = 8000,
                 .tom = 180,
                 .cymbal = 0.75,
                 .cymbalDecay = 1.4,
                 .drive = 0.9,
                 .hand = 1.1,
                 .bpm = 120,
                 .seed = 6000};
  add("KitJazzKafe", "Jazz Kafe", "Studio Drumpads", DrumGroup(jazz), LatinGroup(jazz), 160, "JK");

  DrumStyle koplo{.kick = 50,
                  .kickDecay = 0.38,
                  .kickDrive = 2.0,
                  .snare = 200,
                  .tom = 130,
                  .hand = 1.08,
                  .bpm = 120,
                  .seed = 7000};
  add("KitKoploPantura", "Koplo Pantura", "Studio Drumpads", IndonesianGroup(koplo), DrumExtrasGroup(koplo), 330, "KP");
  return kits;
}

// Keys come out in the order they are assigned, because ordered_json keeps insertion order. The
// path and icon fields stay out of the document.
nlohmann::ordered_json KitDocument(const KitDefinition& kit) {
  nlohmann::ordered_json doc;
  doc["id"] = kit.id;
  doc["name"] = kit.name;
  doc["author"] = kit.author;
  doc["youtube"] = kit.youtube;
  doc["facebook"] = kit.facebook;
  doc["pads_1"] = GroupDocument(kit.group1, 1);
  doc["pads_2"] = GroupDocument(kit.group2, 2);
  return doc;
}

nlohmann::ordered_json TemplateKitDocument() {
  KitDefinition kit{.id = "TemplateKit", .name = "New Kit", .author = "User"};
  // Colours run along the rows so an empty kit still reads as a grid.
  for (size_t i = 0; i < kit.group1.size(); ++i) {
    // Integer division gives one colour per row: group 1 gets 0, 1, 2 and group 2 gets 3, 4, 5, so
    // pad 7 has 1 and 4. The render functions are empty and calling one would throw, so this kit
    // may go to KitDocument but not to AddKitJobs.
    kit.group1[i] = PadSound{"", static_cast<int>(i / 5), false, 100, nullptr};
    kit.group2[i] = PadSound{"", static_cast<int>(3 + i / 5), false, 100, nullptr};
  }
  return KitDocument(kit);
}

void AddKitJobs(const KitDefinition& kit, const std::filesystem::path& folder, Jobs& jobs) {
  // The jobs capture kit and folder by value, so they do not depend on the caller's objects when
  // they run.
  jobs.Add([kit, folder] { return WriteText(folder / "kit.txt", KitDocument(kit).dump()); });
  jobs.Add([kit, folder] {
    return WritePng(folder / "icon.png", kIconSize, kIconSize, KitIcon(kit.iconHue, kit.iconText));
  });
  for (int group = 1; group <= 2; ++group) {
    const PadGroup& pads = group == 1 ? kit.group1 : kit.group2;
    for (size_t i = 0; i < pads.size(); ++i) {
      auto path = folder / ("pads_" + std::to_string(group) + "_" + kPositions[i] + ".wav");
      // Takes only this pad's render function instead of a copy of the whole kit. The sound is
      // made inside the job, not while queuing it.
      jobs.Add([render = pads[i].render, path] { return WriteWav(path, render()); });
    }
  }
}

}  // namespace dp::content
