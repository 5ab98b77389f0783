// Turns a folder of source sounds into a kit folder the program loads.
//   kit_maker --sources DIR --kit DIR [--name NAME] [--author NAME] [--ffmpeg PROGRAM] [--index FILE]
//             [--shaping FILE]
// A source that does not decode is named on stderr and skipped; the exit code
// is 0 when a kit was made (1 when some sources failed too, 2 on no kit).
#include <cstdio>
#include <string>

#include "kit_maker/kit_maker.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kit_maker --sources DIR --kit DIR [--name NAME] [--author NAME] [--ffmpeg PROGRAM] "
               "[--index FILE] [--shaping FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  dp::kit_maker::Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--sources") {
      options.sources = value;
    } else if (flag == "--kit") {
      options.kit = value;
    } else if (flag == "--name") {
      options.name = value;
    } else if (flag == "--author") {
      options.author = value;
    } else if (flag == "--ffmpeg") {
      options.ffmpeg = value;
    } else if (flag == "--index") {
      options.index = value;
    } else if (flag == "--shaping") {
      options.shaping = value;
    } else {
      return Usage();
    }
  }
  if (argc % 2 == 0 || options.sources.empty() || options.kit.empty()) return Usage();
  auto report = dp::kit_maker::MakeKit(options);
  if (!report) {
    std::fprintf(stderr, "kit_maker: %s\n", report.error().message.c_str());
    return 2;
  }
  int failed = 0;
  for (const auto& sound : report->sounds) {
    const std::string path = sound.folder.empty() ? sound.file : sound.folder + "/" + sound.file;
    if (!sound.error.empty()) {
      std::fprintf(stderr, "kit_maker: cannot decode %s: %s\n", path.c_str(), sound.error.c_str());
      ++failed;
    } else if (!sound.pad.empty()) {
      std::printf("%s <- %s\n", sound.pad.c_str(), path.c_str());
    }
  }
  std::printf("kit %s: %d pads\n", options.kit.c_str(), report->pads);
  return failed ? 1 : 0;
}
