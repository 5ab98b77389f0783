// Generates the packaged content at build time: the installable tree, the
// packaged folder with its install list, and the read-only resources.
//   content_generator --staging DIR --content DIR
#include <chrono>
#include <cstdio>
#include <string>

#include "content/art.h"
#include "content/generate.h"
#include "content/install_list.h"

namespace {

// The result doubles as the exit code: 2 for a bad command line, against 1 for a failed
// generation.
int Usage() {
  std::fprintf(stderr, "usage: content_generator --staging DIR --content DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string staging, content;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--staging")
      staging = argv[i + 1];
    else if (flag == "--content")
      content = argv[i + 1];
    else
      return Usage();
  }
  // The program name plus whole flag/value pairs makes argc odd. An even count means a trailing
  // flag without its value, which the loop above never looks at.
  if (staging.empty() || content.empty() || argc % 2 == 0) return Usage();
  auto started = std::chrono::steady_clock::now();
  // Each step runs only if the one before succeeded, so status keeps the first failure. The
  // install list comes last because it is given both folders after they are filled.
  dp::Status status = dp::content::ResetFolder(staging);
  if (status) status = dp::content::ResetFolder(content);
  if (status) status = dp::content::GenerateInstallable(staging);
  if (status) status = dp::content::GenerateResources(content);
  if (status) status = dp::content::BuildInstallList(staging, content);
  // Runs after a failed step too, before either return.
  dp::content::ShutdownText();
  if (!status) {
    std::fprintf(stderr, "content_generator: %s\n", status.error().message.c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("content generated in %.2f s\n", seconds);
  return 0;
}
