#pragma once

// Content servers on loopback for the tests of server kits.
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/files/files.h"

namespace dp {

// The content-server tree the build makes (target "content").
inline std::string BuiltServerTree() { return std::string(DRUMPADS_BINARY_DIR) + "/server"; }

// Every file and folder below root with its content ("<dir>" for folders).
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(entry.path(), root).string();
    tree[name] = entry.is_directory() ? "<dir>" : Files::ReadText(entry.path().string()).value_or("<unreadable>");
  }
  return tree;
}

// A content server on loopback whose kit archives the test can break: an
// answer of 500 for the next few requests, a body cut off half-way (the
// server gone mid-transfer), a body held half-way until released, or other
// bytes in place of an archive.
class FlakyKitServer {
 public:
  FlakyKitServer() {
    server_.Get(R"(/midis/kits/pads/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
      std::string name = request.matches[1];
      std::unique_lock lock(mutex_);
      hits_.push_back(name);
      if (name == "Data_Kits_Tovrin2.txt") {
        response.set_content(list_, "text/plain");
        return;
      }
      // Icons are always served; only the archives break.
      bool isArchive = name.ends_with(".zip");
      if (isArchive && failures_ > 0) {
        --failures_;
        response.status = 500;
        return;
      }
      auto replaced = replaced_.find(name);
      std::string body = replaced != replaced_.end()
                             ? replaced->second
                             : Files::ReadText(BuiltServerTree() + "/midis/kits/pads/" + name).value_or("");
      if (body.empty()) {
        response.status = 404;
        return;
      }
      if (!isArchive || (!isCut_ && !isHeld_)) {
        response.set_content(body, "application/zip");
        return;
      }
      bool hold = isHeld_;
      lock.unlock();
      auto shared = std::make_shared<std::string>(std::move(body));
      response.set_content_provider(shared->size(), "application/zip",
                                    [this, shared, hold](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      std::size_t half = shared->size() / 2;
                                      if (offset < half) {
                                        sink.write(shared->data() + offset, half - offset);
                                        return true;
                                      }
                                      if (!hold) return false;  // the connection drops
                                      std::unique_lock wait(mutex_);
                                      released_.wait(wait, [this] { return isReleased_; });
                                      sink.write(shared->data() + offset, shared->size() - offset);
                                      return true;
                                    });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would be lost, and the join would wait for ever.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~FlakyKitServer() {
    Release();
    server_.stop();
    thread_.join();
  }

  std::string Root() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void ServeList(std::string list) {
    std::lock_guard lock(mutex_);
    list_ = std::move(list);
  }
  // The built tree's kit list, its absolute addresses pointing here.
  void ServeBuiltList() {
    std::string list = Files::ReadText(BuiltServerTree() + "/midis/kits/pads/Data_Kits_Tovrin2.txt").value_or("");
    const std::string origin = "http://127.0.0.1:8631/";
    for (std::size_t at = list.find(origin); at != std::string::npos; at = list.find(origin, at + 1)) {
      list.replace(at, origin.size(), Root());
    }
    std::lock_guard lock(mutex_);
    list_ = std::move(list);
  }
  void FailNext(int count) {
    std::lock_guard lock(mutex_);
    failures_ = count;
  }
  void CutBodies(bool cut) {
    std::lock_guard lock(mutex_);
    isCut_ = cut;
  }
  void HoldBodies() {
    std::lock_guard lock(mutex_);
    isHeld_ = true;
    isReleased_ = false;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    isReleased_ = true;
    released_.notify_all();
  }
  void Replace(const std::string& name, std::string bytes) {
    std::lock_guard lock(mutex_);
    replaced_[name] = std::move(bytes);
  }
  int Hits(const std::string& name) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(hits_.begin(), hits_.end(), name));
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  std::string list_;
  std::vector<std::string> hits_;
  std::map<std::string, std::string> replaced_;
  int failures_ = 0;
  bool isCut_ = false;
  bool isHeld_ = false;
  bool isReleased_ = false;
};

}  // namespace dp
