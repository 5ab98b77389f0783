/*
 * Serves a folder over HTTP on the loopback address from a background thread. Start checks the
 * folder, installs a handler that sees each request before the mounted folder does, binds the port
 * and only then starts the thread. The handler turns away paths that resolve outside the root and
 * answers the kit list itself, with its addresses rewritten to the port in use; the rest falls
 * through to the mounted files.
 */
#include "content_server/content_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/server_layout.h"
#include "platform/packaged_content.h"

namespace dp::content {
namespace {

// The search resumes after the inserted text, so a replacement that contains or equals from is not
// matched again; on port 8631 both origins are the same and rescanning would never end. from must
// not be empty.
std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

Result<std::unique_ptr<ContentServer>> ContentServer::Start(const std::string& root, int port) {
  if (!std::filesystem::is_directory(root)) return Fail("content root " + root + " is not a folder");
  std::unique_ptr<ContentServer> server(new ContentServer());
  server->root_ = root;
  std::error_code error;
  server->realRoot_ = std::filesystem::canonical(root, error);
  if (error) return Fail("content root " + root + ": " + error.message());
  server->server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  if (!server->server_.set_mount_point("/", root)) return Fail("cannot serve " + root);
  // The kit list names absolute addresses on the default local origin; they
  // must point at this server, whichever port it got.
  std::string listPath = "/" + std::string(packaged::kServerKitsFolder) + std::string(packaged::kServerKitList);
  // The handler keeps a plain pointer: the object stays at its heap address when the unique_ptr
  // moves, and the destructor joins the thread before the members go.
  ContentServer* self = server.get();
  server->server_.set_pre_routing_handler(
      [self, listPath](const httplib::Request& request, httplib::Response& response) {
        if (!self->IsInsideRoot(request.path)) {
          response.status = 404;
          return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method != "GET" || request.path != listPath) return httplib::Server::HandlerResponse::Unhandled;
        std::ifstream in(self->root_ + listPath, std::ios::binary);
        if (!in) return httplib::Server::HandlerResponse::Unhandled;
        std::stringstream text;
        text << in.rdbuf();
        // Origin() is read per request, because the port is not yet known when the handler is
        // installed.
        response.set_content(ReplaceAll(text.str(), kLocalOrigin, self->Origin()), "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      });
  if (port == 0) {
    server->port_ = server->server_.bind_to_any_port("127.0.0.1");
    if (server->port_ <= 0) return Fail("cannot bind a port on 127.0.0.1");
  } else {
    if (!server->server_.bind_to_port("127.0.0.1", port)) return Fail("cannot bind 127.0.0.1:" + std::to_string(port));
    server->port_ = port;
  }
  if (!server->server_.SetBacklog(SOMAXCONN))
    return Fail("cannot queue connections on 127.0.0.1:" + std::to_string(server->port_));
  // listen_after_bind blocks until the server stops, hence its own thread. port_ is set before
  // this, so request threads read it without a lock.
  server->thread_ = std::thread([self] { self->server_.listen_after_bind(); });
  // A stop() before the loop runs is lost and Stop() would wait forever.
  while (!server->server_.is_running()) std::this_thread::yield();
  return server;
}

ContentServer::~ContentServer() { Stop(); }

// Compares whole path components, not characters: with root /srv/tree, "/../tree2/a" resolves to
// /srv/tree2/a and fails at "tree2", though the strings share a prefix. A path such as "//etc"
// leaves an absolute "/etc" after the first slash, which replaces the root and fails too.
bool ContentServer::IsInsideRoot(const std::string& requestPath) const {
  if (!requestPath.starts_with('/')) return false;
  std::error_code error;
  // Links are resolved as far as the path exists; what is missing answers 404 anyway.
  std::filesystem::path real = std::filesystem::weakly_canonical(realRoot_ / requestPath.substr(1), error);
  if (error) return false;
  auto [rootEnd, realAt] = std::mismatch(realRoot_.begin(), realRoot_.end(), real.begin(), real.end());
  return rootEnd == realRoot_.end();
}

std::string ContentServer::Origin() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

// May be called again, as the destructor does: after the first join the thread is no longer
// joinable.
void ContentServer::Stop() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace dp::content
