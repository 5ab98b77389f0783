/*
 * Runs ffmpeg once per source and gathers the results in one JsonData document and one Report.
 * MakeKit drives the steps: SourceFiles fixes the order, Convert writes a wav into the scratch
 * folder, and Slot and PadEntry record it in the document. report.pads is both the count of pads
 * made and the index of the next free one. AddShaping has to follow the pad loop, since it changes
 * only entries that exist. The kit document and the index come next, and the rename of the scratch
 * folder is last, so a failure before it leaves no kit folder.
 */
#include "kit_maker/kit_maker.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "board/json_data.h"
#include "host/converter/ffmpeg_process.h"
#include "services/files/files.h"

namespace dp::kit_maker {
namespace {

namespace fs = std::filesystem;

// The order matters: PadIds builds names from this table while Slot casts the same index to Pad.
// Index 7 has to mean b2 in both, or an entry lands under another pad's position.
constexpr const char* kPositions[] = {"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2",
                                      "b3", "b4", "c0", "c1", "c2", "c3", "c4"};

// Every regular file of the folder and its sub-folders, by folder then name;
// hidden files and folders are left out.
Result<std::vector<std::pair<std::string, std::string>>> SourceFiles(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code error;
  fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
  if (error) return Fail("Cannot read the source folder " + root.string() + ": " + error.message());
  for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) return Fail("Cannot read the source folder " + root.string() + ": " + error.message());
    const std::string name = it->path().filename().string();
    if (name.starts_with(".")) {
      // Skipping the entry alone would still let the walk descend into a hidden folder and pick up
      // the files inside it.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const std::string folder = fs::relative(it->path().parent_path(), root).generic_string();
    // A file directly in the root has the relative folder ".", which is stored as "" to match
    // Sound::folder.
    files.emplace_back(folder == "." ? "" : folder, name);
  }
  // Directory walks come in no fixed order, so the sort is what makes pad numbering repeatable.
  // Names compare by character code: "10.wav" sorts before "2.wav".
  std::sort(files.begin(), files.end());
  return files;
}

// Keeps only the last line once trailing line ends and spaces are gone: "a\nb\n" gives "b". Blank
// text gives an empty string, which makes Convert report the exit code instead.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const auto lastLine = text.rfind('\n');
  return lastLine == std::string::npos ? text : text.substr(lastLine + 1);
}

// One source through ffmpeg into a pad file; the error names the source.
Status Convert(const std::string& ffmpeg, const fs::path& source, const fs::path& pad) {
  FfmpegProcess process;
  // "file:" keeps every name a local file, never a protocol or an option.
  auto outcome = process.Run(ffmpeg, {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-protocol_whitelist",
                                      "file", "-i", "file:" + source.string(), "-map", "0:a:0", "-acodec", "pcm_s16le",
                                      "-ac", "1", "-ar", "44100", "file:" + pad.string()});
  if (!outcome) return Fail(outcome.error().message);
  if (outcome->exitCode != 0) {
    // A failed run can leave a partial wav, and whatever stays in the scratch folder becomes part
    // of the kit. The removal has its own error code, so a pad that was never made does not hide
    // ffmpeg's message.
    std::error_code ignored;
    fs::remove(pad, ignored);
    // ffmpeg names the file as it was handed over; the user knows it without the prefix.
    std::string message = Trimmed(outcome->errorText);
    const std::string handed = "file:" + source.string();
    for (auto at = message.find(handed); at != std::string::npos; at = message.find(handed, at)) {
      // Five is the length of "file:". The path now starts at the same offset, and the search goes
      // on from there to later mentions.
      message.erase(at, 5);
    }
    return Fail(message.empty() ? "ffmpeg failed with exit code " + std::to_string(outcome->exitCode) : message);
  }
  std::error_code error;
  // 44 bytes is a plain PCM WAV header, so a file no larger holds no samples. file_size returns
  // the largest possible value on failure, so a missing pad is caught by the error test and not by
  // the size.
  if (fs::file_size(pad, error) <= 44 || error) {
    fs::remove(pad, error);
    return Fail("no audio in it");
  }
  return {};
}

JsonItemPad PadEntry(const std::string& id, int index, const std::string& source) {
  JsonItemPad pad;
  pad.id = id;
  // Colours repeat every eight pads, so index 9 gets colour 1.
  pad.color = index % 8;
  pad.vol = 100;
  pad.loop = false;
  pad.text = fs::path(source).stem().string();
  return pad;
}

// Takes an index from 0 to 29; 17 becomes position 2 of the second group. A group is created on
// first use, so a kit of fifteen sounds or fewer has no pads_2, and AddShaping checks for that.
std::optional<JsonItemPad>& Slot(JsonData& document, int index) {
  if (index < 15) {
    if (!document.pads_1) document.pads_1.emplace();
    return document.pads_1->At(static_cast<Pad>(index));
  }
  if (!document.pads_2) document.pads_2.emplace();
  return document.pads_2->At(static_cast<Pad>(index - 15));
}

std::string IndexJson(const std::string& kitName, const Report& report) {
  nlohmann::ordered_json folders = nlohmann::ordered_json::array();
  // Maps a folder to its place in the array, which keeps folders in the order first met. With
  // sounds from "", "drums" and "drums", the third goes into folders[1].
  std::map<std::string, std::size_t> where;
  for (const Sound& sound : report.sounds) {
    auto [at, isNew] = where.try_emplace(sound.folder, folders.size());
    if (isNew) folders.push_back({{"folder", sound.folder}, {"sounds", nlohmann::ordered_json::array()}});
    nlohmann::ordered_json entry = {{"file", sound.file}, {"pad", sound.pad}};
    // An entry with an empty pad and no error is a sound read after all pads were taken.
    if (!sound.error.empty()) entry["error"] = sound.error;
    folders[at->second]["sounds"].push_back(std::move(entry));
  }
  nlohmann::ordered_json index = {{"kit", kitName}, {"pads", report.pads}, {"folders", std::move(folders)}};
  return index.dump();
}

// A layer's source below folder: relative, and no part of it climbs out.
std::optional<fs::path> LayerSource(const fs::path& folder, const std::string& name) {
  const fs::path relative(name);
  // Joining an absolute path to folder would drop folder altogether, so it is refused before the
  // join.
  if (name.empty() || relative.is_absolute()) return std::nullopt;
  // Compares whole parts: "a..b.wav" passes, while "x/../b.wav" is refused although it stays
  // inside.
  for (const fs::path& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return folder / relative;
}

// Merges the shaping file's entries into the pads made, converting layers.
Status AddShaping(const Options& options, const fs::path& scratch, JsonData& document) {
  if (options.shaping.empty()) return {};
  auto text = Files::ReadText(options.shaping);
  if (!text) return std::unexpected(text.error());
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails the next check too.
  const nlohmann::json object = nlohmann::json::parse(*text, nullptr, false);
  if (!object.is_object()) return Fail("The shaping file is not a JSON object: " + options.shaping);
  const fs::path folder = fs::path(options.shaping).parent_path();
  for (const auto& [id, fields] : object.items()) {
    const bool isGroup1 = id.starts_with("pads_1_");
    // Both group prefixes are seven characters long, so "pads_1_b2" leaves "b2".
    const auto pad = id.size() > 7 ? PadFromName(id.substr(7)) : std::nullopt;
    std::optional<JsonItemPad>* slot = nullptr;
    if (pad && isGroup1 && document.pads_1) slot = &document.pads_1->At(*pad);
    if (pad && id.starts_with("pads_2_") && document.pads_2) slot = &document.pads_2->At(*pad);
    // slot is null for a bad id or an absent group, and *slot is empty for a pad without a sound.
    if (!slot || !*slot || !fields.is_object()) return Fail("The shaping file names no pad of the kit: " + id);
    nlohmann::json layers = fields.value("layers", nlohmann::json::array());
    nlohmann::json merged = fields;
    merged.erase("layers");
    nlohmann::json made = nlohmann::json::array();
    for (std::size_t n = 0; n < layers.size(); ++n) {
      const auto source = LayerSource(folder, layers[n].value("sound", std::string()));
      if (!source) return Fail("A layer of " + id + " is not a file beside the shaping file");
      const std::string name = id + "_layer" + std::to_string(n + 1) + ".wav";
      // Unlike a pad source, a layer that fails to convert ends the whole run.
      if (auto converted = Convert(options.ffmpeg, *source, scratch / name); !converted)
        return Fail("Cannot convert the layer " + source->string() + ": " + converted.error().message);
      nlohmann::json layer = layers[n];
      layer["sound"] = name;
      made.push_back(std::move(layer));
    }
    merged["layers"] = std::move(made);
    JsonItemPad shaped = JsonItemPad::FromJson(merged, id);
    JsonItemPad& entry = **slot;
    // These five values stay as PadEntry set them, so a "vol" in the shaping file has no effect.
    shaped.id = entry.id;
    shaped.color = entry.color;
    shaped.vol = entry.vol;
    shaped.loop = entry.loop;
    shaped.text = entry.text;
    entry = std::move(shaped);
  }
  return {};
}

}  // namespace

std::vector<std::string> PadIds() {
  std::vector<std::string> ids;
  for (const char* group : {"pads_1", "pads_2"}) {
    for (const char* position : kPositions) ids.push_back(std::string(group) + "_" + position);
  }
  return ids;
}

Result<Report> MakeKit(const Options& options) {
  const fs::path sources(options.sources);
  const fs::path kit(options.kit);
  if (!fs::is_directory(sources)) return Fail("Not a folder: " + options.sources);
  // A path ending in a slash has no file name, and both the scratch name and the document id need
  // one.
  if (kit.filename().empty()) return Fail("No kit folder name in " + options.kit);
  if (fs::exists(kit)) return Fail("The kit folder exists already: " + options.kit);
  auto files = SourceFiles(sources);
  if (!files) return std::unexpected(files.error());

  // A sibling of the target is normally on the same file system, which rename needs. The process
  // id keeps two runs at once apart.
  const fs::path scratch = kit.parent_path() / ("." + kit.filename().string() + ".making-" + std::to_string(getpid()));
  std::error_code error;
  fs::remove_all(scratch, error);
  // create_directories returns false for a folder that already exists, so leftovers that could not
  // be removed stop the run here.
  if (!fs::create_directories(scratch, error) || error) {
    return Fail("Cannot make " + scratch.string() + ": " + error.message());
  }
  auto abandon = [&] { fs::remove_all(scratch, error); };

  const auto padIds = PadIds();
  const std::string kitName = options.name.empty() ? kit.filename().string() : options.name;
  JsonData document;
  document.id = kit.filename().string();
  document.name = kitName;
  document.author = options.author;
  Report report;
  for (const auto& [folder, file] : *files) {
    Sound sound{folder, file, "", ""};
    if (report.pads < int(padIds.size())) {
      const fs::path source = sources / folder / file;
      const std::string& id = padIds[std::size_t(report.pads)];
      if (auto converted = Convert(options.ffmpeg, source, scratch / (id + ".wav")); converted) {
        Slot(document, report.pads) = PadEntry(id, report.pads, file);
        sound.pad = id;
        // Advances only on success: if the second source fails, the third becomes pads_1_a1.
        ++report.pads;
      } else {
        sound.error = converted.error().message;
      }
    }
    report.sounds.push_back(std::move(sound));
  }
  if (report.pads == 0) {
    abandon();
    return Fail("No source in " + options.sources + " decodes to a sound; no kit made");
  }
  if (auto shaped = AddShaping(options, scratch, document); !shaped) {
    abandon();
    return std::unexpected(shaped.error());
  }
  if (auto written = Files::WriteText((scratch / "kit.txt").string(), document.ToJson()); !written) {
    abandon();
    return std::unexpected(written.error());
  }
  // Without a given path the index goes into the scratch folder and moves with the kit.
  const std::string index = options.index.empty() ? (scratch / "sound_index.json").string() : options.index;
  if (auto written = Files::WriteText(index, IndexJson(kitName, report)); !written) {
    abandon();
    return std::unexpected(written.error());
  }
  fs::rename(scratch, kit, error);
  if (error) {
    abandon();
    return Fail("Cannot move the kit into " + options.kit + ": " + error.message());
  }
  return report;
}

}  // namespace dp::kit_maker
