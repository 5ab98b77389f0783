#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "services/result.h"

struct sqlite3;

namespace dp {

// The key/value settings of the user: int, float and text values in one
// SQLite file (table prefs(key, kind, value), kind "int", "float" or "text",
// so the sqlite3 tool can inspect it). Main thread only.
//
// Changes stay in memory until Flush, which writes all of them in one
// transaction; a crash loses the unflushed changes and keeps the flushed
// ones. Nothing is flushed implicitly, not even when the store is destroyed.
//
// A key holds one kind at a time: setting it with another kind replaces it.
// Reading a key with a getter of another kind than it holds gives the
// default, as for a missing key.
class SettingsStore {
 public:
  // Opens or creates the file (and its folder). A file that is not a usable
  // settings database is moved aside as path + ".corrupt-" + a time stamp,
  // with a log line, and a fresh store is started in its place.
  static Result<std::unique_ptr<SettingsStore>> Open(const std::string& path);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0.0f) const;
  std::string GetText(const std::string& key, const std::string& fallback = {}) const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetText(const std::string& key, const std::string& value);

  bool Has(const std::string& key) const;
  void Delete(const std::string& key);
  // Writes every change since the last flush. On failure nothing of it is
  // written and the changes stay pending, to be flushed again.
  Status Flush();

  const std::string& Path() const { return path_; }

 private:
  using Value = std::variant<int, float, std::string>;
  struct Closer {
    void operator()(sqlite3* db) const;
  };

  SettingsStore(std::string path, std::unique_ptr<sqlite3, Closer> db, std::map<std::string, Value> values);
  const Value* Find(const std::string& key) const;

  std::string path_;
  std::unique_ptr<sqlite3, Closer> db_;
  std::map<std::string, Value> values_;                  // the state as read and changed
  std::map<std::string, std::optional<Value>> pending_;  // changes since the flush; nothing = deleted
};

}  // namespace dp
