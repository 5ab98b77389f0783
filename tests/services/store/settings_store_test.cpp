/*
 * Checks what a SettingsStore leaves on disk, by closing or killing one store and looking at the
 * file through a second store or through SQLite itself. Setters and Delete act on the open store
 * at once, but only Flush makes them last. The final test plants files the store cannot use and
 * expects each to be set aside unchanged while a new store takes its place. Every test works on
 * the same path inside its own temporary folder.
 */
#include "services/store/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "services/files/files.h"
#include "services/log/log.h"
#include "support/temp_folder.h"

namespace dp {
namespace {
namespace fs = std::filesystem;

// Holds both kinds of quote, a closing bracket and a second statement, so a key pasted into SQL
// text instead of being bound would break the statement or drop the table.
const std::string kHostileKey = "it's \"quoted\"'); DROP TABLE prefs; --";

// A failed ASSERT returns from this helper only, so the calling test carries on after it.
void Sql(const std::string& path, const char* statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class SettingsStoreTest : public testing::Test {
 protected:
  // ASSERT macros need a void function, so a failed open is recorded here and returned as nullptr.
  // Callers must check the pointer before they use it.
  std::unique_ptr<SettingsStore> OpenStore() {
    auto store = SettingsStore::Open(path_);
    EXPECT_TRUE(store) << store.error().message;
    return store ? std::move(*store) : nullptr;
  }

  test::TempFolder temp_{"store_test"};
  // Refers into temp_, and path_ is built from it in turn, so these three members must stay in
  // this order.
  const fs::path& folder_ = temp_.Path();
  std::string path_ = (folder_ / "config" / "settings.sqlite3").string();
};

TEST_F(SettingsStoreTest, FlushedSettingsOutliveTheProcessAndUnflushedOnesAreLost) {
  // A real second process is needed, since only its death drops the store's memory without running
  // any cleanup.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child writes and then dies without closing anything, as in a crash.
    auto store = SettingsStore::Open(path_);
    // The child reports through its exit code: 2 for a failed open, 3 for a failed flush. A gtest
    // failure recorded in the child would never reach the parent.
    if (!store) _exit(2);
    (*store)->SetInt("CountUserKit", 3);
    (*store)->SetFloat("VolumeDrum", 0.75f);
    (*store)->SetText("ActiveKit", "UserKit_3");
    (*store)->SetText(kHostileKey, "value with 'quotes'");
    (*store)->SetInt("Doomed", 1);
    // The line between kept and lost: what comes before this flush must survive, the three changes
    // after it must not.
    if (!(*store)->Flush()) _exit(3);
    (*store)->Delete("Doomed");
    (*store)->SetInt("CountUserKit", 4);
    (*store)->SetText("Unflushed", "gone");
    // _exit skips destructors and exit handlers, so the store gets no chance to write the pending
    // changes on its way out.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WEXITSTATUS means something only after a normal exit, so a child killed by a signal has to
  // fail here first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  auto store = OpenStore();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("CountUserKit"), 3);
  EXPECT_EQ(store->GetFloat("VolumeDrum"), 0.75f);
  EXPECT_EQ(store->GetText("ActiveKit"), "UserKit_3");
  EXPECT_EQ(store->GetText(kHostileKey), "value with 'quotes'");
  // Its delete came after the flush, so the key is back.
  EXPECT_TRUE(store->Has("Doomed"));
  EXPECT_FALSE(store->Has("Unflushed"));
}

TEST_F(SettingsStoreTest, KindsDeletesAndTheStoredTable) {
  {
    auto store = OpenStore();
    ASSERT_TRUE(store);
    store->SetText("Mixed", "text first");
    store->SetInt("Mixed", 7);  // another kind replaces the value
    store->SetInt("Gone", 1);
    store->SetFloat("Float", -2.5f);
    ASSERT_TRUE(store->Flush());
    // The row is already on disk from the first flush, so the second flush has to remove it there
    // and not just forget it in memory.
    store->Delete("Gone");
    EXPECT_FALSE(store->Has("Gone"));
    EXPECT_EQ(store->GetInt("Gone", 42), 42);
    ASSERT_TRUE(store->Flush());
  }
  auto store = OpenStore();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->Has("Gone"));
  EXPECT_EQ(store->GetInt("Mixed"), 7);
  // A getter of another kind than the stored one gives its default.
  EXPECT_EQ(store->GetText("Mixed", "default"), "default");
  EXPECT_EQ(store->GetFloat("Mixed", 1.5f), 1.5f);
  EXPECT_EQ(store->GetInt("Float", -1), -1);
  EXPECT_EQ(store->GetFloat("Float"), -2.5f);

  // The file is plain enough for the sqlite3 tool.
  store.reset();
  sqlite3* db = nullptr;
  // Read-only mode makes a missing file an error, where sqlite3_open would create an empty
  // database.
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, kind, typeof(value) FROM prefs ORDER BY key", -1, &statement, nullptr),
            SQLITE_OK);
  std::vector<std::string> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    // SQLite owns the column text and may free it at the next step, so each row is copied into a
    // string.
    rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + "|" +
                   reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)) + "|" +
                   reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  // The kind column and SQLite's own value type must agree: a float is stored as real, an int as
  // integer. The deleted key has left no row.
  EXPECT_EQ(rows, (std::vector<std::string>{"Float|float|real", "Mixed|int|integer"}));
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* label;
    std::function<void(const std::string&)> damage;
  };
  std::vector<Case> cases = {
      {"not a database", [](const std::string& path) { ASSERT_TRUE(Files::WriteText(path, std::string(4096, 'x'))); }},
      {"database header then garbage",
       [](const std::string& path) {
         // The explicit length of 16 keeps the terminating zero, which belongs to the SQLite
         // header; without it the string would stop after 15 characters.
         ASSERT_TRUE(Files::WriteText(path, std::string("SQLite format 3\0", 16) + std::string(8192, '\x7f')));
       }},
      {"another database",
       [](const std::string& path) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
         // A sound database whose prefs table lacks the columns the store needs.
         ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs(other INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(db);
       }},
      // Files that pass a look at the names but where no flush can ever land.
      {"prefs is a view",
       [](const std::string& path) { Sql(path, "CREATE VIEW prefs AS SELECT 'a' AS key, 'int' AS kind, 1 AS value"); }},
      {"a trigger aborts every write",
       [](const std::string& path) {
         Sql(path,
             "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
             "CREATE TRIGGER no_writes BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'read only'); END;");
       }},
      {"key is not the primary key",
       [](const std::string& path) { Sql(path, "CREATE TABLE prefs(key TEXT, kind TEXT, value)"); }},
  };
  Log::SetQuiet(true);
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.label);
    // Starting each case from an empty folder is what lets the check below expect exactly one file
    // set aside.
    fs::remove_all(folder_ / "config");
    fs::create_directories(folder_ / "config");
    damaged.damage(path_);
    // Taken before the store touches the file, to compare with the copy that was moved.
    auto original = Files::ReadBytes(path_);
    ASSERT_TRUE(original);
    LogCapture capture;
    {
      auto store = OpenStore();
      ASSERT_TRUE(store);
      EXPECT_FALSE(store->Has("Anything"));
      store->SetInt("Fresh", 1);
      ASSERT_TRUE(store->Flush());
    }
    EXPECT_TRUE(capture.Has(LogLevel::Warning, "moved to"));
    auto files = Files::ListFiles((folder_ / "config").string());
    ASSERT_TRUE(files);
    std::vector<std::string> aside;
    for (const auto& file : *files) {
      // SQLite may keep a -wal file beside the database; one that was moved along must not count
      // as a second copy.
      if (file.find(".corrupt-") != std::string::npos && file.find("-wal") == std::string::npos) aside.push_back(file);
    }
    ASSERT_EQ(aside.size(), 1u);
    // A failed read turns into an empty vector, which cannot equal the planted bytes.
    EXPECT_EQ(Files::ReadBytes(aside[0]).value_or(std::vector<std::uint8_t>{}), *original);  // kept as it was
    auto reopened = OpenStore();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetInt("Fresh"), 1);
  }
  Log::SetQuiet(false);
}

}  // namespace
}  // namespace dp
