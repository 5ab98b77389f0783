// Serves a content-server tree on loopback:
//   content_server --root DIR [--port N]
// prints the port it listens on, then serves until interrupted.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "content_server/content_server.h"

namespace {

// A handler may interrupt the program anywhere, so it only sets this flag; the shutdown itself
// happens in main.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  int port = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--root") {
      root = argv[i + 1];
    } else if (flag == "--port") {
      try {
        port = std::stoi(argv[i + 1]);
      } catch (const std::exception&) {
        // Text that is no number, or one too big for int, becomes -1 and is turned away by the
        // range check below.
        port = -1;
      }
    } else {
      // An unknown flag empties root, which leads to the usage message.
      root.clear();
      break;
    }
  }
  if (root.empty() || argc % 2 == 0 || port < 0 || port > 65535) {
    std::fprintf(stderr, "usage: content_server --root DIR [--port N]\n");
    return 2;
  }
  auto server = dp::content::ContentServer::Start(root, port);
  if (!server) {
    std::fprintf(stderr, "content_server: %s\n", server.error().message.c_str());
    return 1;
  }
  std::printf("%d\n", (*server)->Port());
  // Standard output is buffered when piped, so without the flush a script waiting for the port
  // would see nothing while the server runs.
  std::fflush(stdout);
  std::fprintf(stderr, "serving %s at %s (use --mirror %s)\n", root.c_str(), (*server)->Origin().c_str(),
               (*server)->Origin().c_str());
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!stopRequested) pause();
  (*server)->Stop();
  return 0;
}
