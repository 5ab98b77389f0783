/*
 * Plans a kit's document and file names first, then converts the samples on the worker pool and
 * corrects the document to match the files that came out. The runners share one WriteState and
 * claim conversions from its counter. The last runner to end also does the finishing step and
 * hands the result to the main thread through the work ticket. Pads and files are tied together by
 * name alone, so the names given in the plan must be the ones looked up at the end.
 */
#include "kits/foreign_kit_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "board/pad.h"
#include "services/audio/sample_converter.h"
#include "services/engine/main_thread_queue.h"
#include "services/engine/worker_pool.h"
#include "services/files/files.h"

namespace dp {
namespace {

// Enough to keep the pool's threads busy; the queue stays free for others.
constexpr int kRunners = 4;

std::string CombinedId(std::size_t index) {
  const std::string_view group = index < kPadCount ? kPadsGroup1 : kPadsGroup2;
  return std::string(group) + "_" + std::string(PadName(static_cast<Pad>(index % kPadCount)));
}

// Creates the pad's group when it is absent, so merely asking for a slot can add an empty group to
// the document.
std::optional<JsonItemPad>& Slot(JsonData& document, std::size_t index) {
  if (index < kPadCount) {
    if (!document.pads_1) document.pads_1.emplace();
    return document.pads_1->At(static_cast<Pad>(index));
  }
  if (!document.pads_2) document.pads_2.emplace();
  return document.pads_2->At(static_cast<Pad>(index - kPadCount));
}

// The loudest layer: the highest top of range, then the highest bottom.
std::size_t Loudest(const std::vector<ForeignLayer>& layers) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < layers.size(); ++i) {
    // Strict comparisons keep the earlier of two equal layers. With ranges 0 to 0.5, 0.5 to 1 and
    // 0 to 1, the second wins: it beats the first on its top and the third on its bottom.
    if (layers[i].max > layers[best].max || (layers[i].max == layers[best].max && layers[i].min > layers[best].min))
      best = i;
  }
  return best;
}

bool IsPlain(const ForeignLayer& layer) { return layer.min <= 0.0 && layer.max >= 1.0 && layer.gain == 1.0; }

template <class F>
void ForEachPad(JsonData& document, F f) {
  for (std::size_t i = 0; i < 2 * kPadCount; ++i) {
    // Slot would create a missing group, so absent ones are skipped before it is called.
    if (i < kPadCount ? !document.pads_1 : !document.pads_2) continue;
    std::optional<JsonItemPad>& slot = Slot(document, i);
    if (slot) f(slot);
  }
}

// What one write shares between its runners.
struct WriteState {
  ForeignKitWriter::Plan plan;
  std::string folder;
  std::shared_ptr<ImportProgress> progress;
  // Index of the next unclaimed conversion; it runs past the end as the runners find nothing left.
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::atomic<int> runnersLeft{0};
  std::mutex notesMutex;
  // Guarded by notesMutex while runners convert; Finish reads it without the lock because the
  // other runners have ended by then.
  std::vector<std::string> failures;
  WorkTicket ticket;
  std::function<void(Result<ForeignKitWriter::Written>)> onDone;
};

void Convert(WriteState& state, std::size_t index) {
  const ForeignKitWriter::Conversion& conversion = state.plan.conversions[index];
  const std::string first = state.folder + conversion.files.front();
  Status converted = SampleConverter::ToKitWav(conversion.source, first);
  for (std::size_t i = 1; converted && i < conversion.files.size(); ++i)
    converted = Files::Copy(first, state.folder + conversion.files[i]);
  if (!converted) {
    // One failed copy gives up the whole conversion, including files already written, so the pads
    // sharing the sample all find theirs missing in Finish.
    for (const std::string& file : conversion.files) (void)Files::Delete(state.folder + file);
    std::lock_guard lock(state.notesMutex);
    state.failures.push_back("sample " + conversion.source + " left out: " + converted.error().message);
  }
}

// Runs conversions until none is left or the import is cancelled.
void RunConversions(WriteState& state) {
  const std::size_t total = state.plan.conversions.size();
  while (!state.progress->cancelled.load()) {
    // fetch_add hands each index to a single runner, so no two write the same files.
    const std::size_t index = state.next.fetch_add(1);
    if (index >= total) break;
    Convert(state, index);
    // Failed conversions count as finished too. With 8 conversions, the second to end stores 0.25.
    const std::size_t finished = state.done.fetch_add(1) + 1;
    state.progress->fraction.store(static_cast<double>(finished) / static_cast<double>(total));
  }
}

void RemovePlanned(const WriteState& state) {
  for (const auto& conversion : state.plan.conversions) {
    for (const std::string& file : conversion.files) (void)Files::Delete(state.folder + file);
  }
}

// After the conversions: a pad whose own sound could not be made takes its
// loudest layer that could, layers of missing files go, and a pad with no
// sound at all goes.
Result<ForeignKitWriter::Written> Finish(WriteState& state) {
  if (state.progress->cancelled.load()) {
    RemovePlanned(state);
    return Fail("Import cancelled");
  }
  // Runners fail in no fixed order; sorting makes the notes come out the same from run to run.
  std::ranges::sort(state.failures);
  // Moves out the document and notes but leaves plan.conversions, which RemovePlanned still needs
  // below.
  ForeignKitWriter::Written written{std::move(state.plan.document), std::move(state.plan.notes)};
  written.notes.insert(written.notes.end(), state.failures.begin(), state.failures.end());
  const auto isThere = [&](const std::string& file) { return Files::IsFile(state.folder + file); };
  bool anyPad = false;
  ForEachPad(written.document, [&](std::optional<JsonItemPad>& pad) {
    const std::string own = pad->id + ".wav";
    // The layers of samples that could not be read go first, the own
    // sound's among them, so no layer is left naming the file it is
    // replaced by.
    std::erase_if(pad->layers, [&](const JsonPadLayer& layer) { return !isThere(layer.sound); });
    if (!isThere(own)) {
      const auto loudest = std::ranges::max_element(
          pad->layers, [](const JsonPadLayer& a, const JsonPadLayer& b) { return a.max < b.max; });
      // The list may be empty by now, in which case max_element returns end() and there is nothing
      // to move.
      if (loudest != pad->layers.end() && Files::Move(state.folder + loudest->sound, state.folder + own)) {
        // A copy, not a reference: the loop rewrites loudest->sound itself, and later layers
        // sharing that file would no longer match.
        const std::string file = loudest->sound;
        for (JsonPadLayer& layer : pad->layers) {
          if (layer.sound == file) layer.sound = own;
        }
      }
    }
    // A single full-range layer at gain 1 plays just what the pad's own file plays, so the list is
    // dropped.
    if (pad->layers.size() == 1 && pad->layers[0].min <= 0.0 && pad->layers[0].max >= 1.0 && pad->layers[0].gain == 1.0)
      pad->layers.clear();
    // Checked again because there may have been no layer to promote, or the move may have failed.
    if (!isThere(own)) {
      written.notes.push_back("instrument " + pad->text + " left out: none of its samples could be read");
      pad.reset();
      return;
    }
    anyPad = true;
  });
  // A kit whose plan held no pads ends here as well.
  if (!anyPad) {
    RemovePlanned(state);
    return Fail("none of the kit's samples could be read");
  }
  return written;
}

}  // namespace

ForeignKitWriter::Plan ForeignKitWriter::MakePlan(const ForeignKit& kit) {
  Plan plan;
  plan.notes = kit.notes;
  plan.document.name = kit.name;
  plan.document.author = kit.author;
  // Spans all pads, mapping a sample to its place in plan.conversions, so a sample shared between
  // instruments is converted once and gains one more file name.
  std::map<std::string, std::size_t> bySource;
  const auto fileFor = [&](const std::string& source, const std::string& file) {
    auto [at, isNew] = bySource.try_emplace(source, plan.conversions.size());
    if (isNew) plan.conversions.push_back({source, {}});
    plan.conversions[at->second].files.push_back(file);
  };
  // Counts placed pads, not instruments read, so one without samples leaves no gap on the board.
  std::size_t index = 0;
  std::size_t dropped = 0;
  for (const ForeignPad& foreign : kit.pads) {
    if (foreign.layers.empty()) {
      plan.notes.push_back("instrument " + foreign.label + " left out: it has no sample");
      continue;
    }
    if (index >= kMaxPads) {
      ++dropped;
      continue;
    }
    const std::string id = CombinedId(index);
    std::vector<ForeignLayer> layers = foreign.layers;
    if (layers.size() > JsonItemPad::kMaxLayers) {
      // The loudest stays, as the pad's own sound; the others in their order.
      const std::size_t loudest = Loudest(layers);
      std::vector<ForeignLayer> kept;
      for (std::size_t i = 0; i < layers.size(); ++i) {
        // Holds one place free until the loudest has been reached. If the limit were 4, six layers
        // with the loudest last would keep 0, 1, 2 and 5; with the loudest first, 0 to 3.
        if (i == loudest || kept.size() + (i < loudest ? 1 : 0) < JsonItemPad::kMaxLayers) kept.push_back(layers[i]);
      }
      plan.notes.push_back("instrument " + foreign.label + ": " + std::to_string(layers.size() - kept.size()) +
                           " of its " + std::to_string(layers.size()) + " layers left out (at most " +
                           std::to_string(JsonItemPad::kMaxLayers) + ")");
      layers = std::move(kept);
    }
    // Searched anew, since trimming shifts the positions.
    const std::size_t top = Loudest(layers);

    JsonItemPad pad;
    pad.id = id;
    pad.color = static_cast<std::int32_t>(index % 8);
    // Rounded, not truncated: 0.29 * 100 falls just under 29 in floating point and would become
    // 28.
    pad.vol = static_cast<std::int32_t>(std::lround(std::clamp(foreign.volume, 0.0, 1.0) * 100.0));
    pad.text = foreign.label;
    pad.choke = std::clamp(foreign.choke, 0, JsonItemPad::kMaxChoke);
    pad.pitch = std::clamp(foreign.pitch, -JsonItemPad::kMaxPitch, JsonItemPad::kMaxPitch);
    pad.pan = std::clamp(foreign.pan, -JsonItemPad::kMaxPan, JsonItemPad::kMaxPan);
    // Cuts are stored per pad, so the loudest layer's apply and those of the other layers are not
    // carried over.
    pad.startMs = std::clamp(layers[top].startMs, 0, JsonItemPad::kMaxMs);
    pad.endMs = std::clamp(layers[top].endMs, 0, JsonItemPad::kMaxMs);
    // Numbering of extra files starts at 2. For samples A, B and C with B loudest, B gets id.wav,
    // A gets id_2.wav and C gets id_3.wav.
    int n = 1;
    std::map<std::string, std::string> fileOfSample;  // one file a sample within the pad
    fileOfSample[layers[top].samplePath] = id + ".wav";
    fileFor(layers[top].samplePath, id + ".wav");
    for (std::size_t i = 0; i < layers.size(); ++i) {
      if (fileOfSample.contains(layers[i].samplePath)) continue;
      const std::string file = id + "_" + std::to_string(++n) + ".wav";
      fileOfSample[layers[i].samplePath] = file;
      fileFor(layers[i].samplePath, file);
    }
    // A lone layer with a narrower range or another gain is still listed, as the pad has no other
    // field taking them from it.
    if (layers.size() > 1 || !IsPlain(layers[top])) {
      for (const ForeignLayer& layer : layers)
        pad.layers.push_back({fileOfSample[layer.samplePath], std::clamp(layer.min, 0.0, 1.0),
                              std::clamp(layer.max, 0.0, 1.0), std::clamp(layer.gain, 0.0, 4.0)});
    }
    Slot(plan.document, index) = std::move(pad);
    ++index;
  }
  if (dropped > 0)
    plan.notes.push_back(std::to_string(dropped) + " instruments left out: a kit has at most " +
                         std::to_string(kMaxPads) + " pads");
  return plan;
}

void ForeignKitWriter::Start(ForeignKit kit, std::string folder, std::shared_ptr<ImportProgress> progress,
                             std::function<void(Result<Written>)> onDone) {
  // Each posted task holds a reference, and so does the final callback, so the state outlives this
  // call until onDone has run.
  auto state = std::make_shared<WriteState>();
  state->plan = MakePlan(kit);
  state->folder = std::move(folder);
  state->progress = progress ? std::move(progress) : std::make_shared<ImportProgress>();
  state->onDone = std::move(onDone);
  state->ticket = MainThreadQueue::Instance().StartWork();
  // Set to the full count before the first Post; counting up inside the loop could let a quick
  // runner take itself for the last.
  state->runnersLeft.store(kRunners);
  for (int i = 0; i < kRunners; ++i) {
    WorkerPool::Instance().Post([state] {
      RunConversions(*state);
      // fetch_sub returns the value before the subtraction, so the four runners see 4, 3, 2 and 1,
      // and the one that sees 1 finishes the import.
      if (state->runnersLeft.fetch_sub(1) != 1) return;
      auto result = std::make_shared<Result<Written>>(Finish(*state));
      state->ticket.Complete([state, result] { state->onDone(std::move(*result)); });
    });
  }
}

AwaitRequest<Result<ForeignKitWriter::Written>> ForeignKitWriter::Write(ForeignKit kit, std::string folder,
                                                                        std::shared_ptr<ImportProgress> progress) {
  return AwaitRequest<Result<Written>>(
      [kit = std::move(kit), folder = std::move(folder), progress = std::move(progress)](auto done) mutable {
        // Moves the captured kit, folder and progress out, so the request can start its work once.
        Start(std::move(kit), std::move(folder), std::move(progress), std::move(done));
      });
}

}  // namespace dp
