/*
 * Keeps settings in memory and writes the changes to a SQLite table on request. Open runs TryOpen,
 * which checks the file and loads all rows; if the content is unusable, MoveAside renames the file
 * and TryOpen runs once more on a fresh one. After that the getters read only the values_ map,
 * while setters and Delete change it and note the same change in pending_. Flush is the one step
 * that touches the database again, and it empties pending_ only after a successful commit.
 */
#include "services/store/settings_store.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <limits>

#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct OpenFailure {
  std::string message;
  bool isCorrupt;  // the file is there but is no usable settings database
};

// Failures that say something about the file's content rather than about the
// disk, the permissions or another process holding it.
bool MeansCorrupt(int code) {
  // The low byte is the primary code. TryOpen turns extended codes on, so a failed read arrives as
  // 266 (SQLITE_IOERR_READ), and 266 & 0xff gives 10, SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
      return false;
    default:
      return true;
  }
}

// sqlite3_errmsg describes the latest call on the connection, so the message must be built before
// anything else is run on it.
std::string DbError(sqlite3* db, const std::string& what, const std::string& path) {
  return what + " " + path + ": " + sqlite3_errmsg(db);
}

// The statement belongs to the connection and must be finalized before it closes: sqlite3_close
// refuses while statements are open. Callers therefore declare the connection first, so that it is
// destroyed last.
Result<Statement> Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return Fail(sqlite3_errmsg(db));
  return Statement(statement);
}

// The stamp is UTC, so it does not depend on the time zone, and resolves to one second; MoveAside
// handles two equal names. It takes 16 characters of the buffer.
std::string CorruptSuffix() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
  return std::string(".corrupt-") + stamp;
}

}  // namespace

// Defined here because the header only forward-declares sqlite3 and does not include its API.
void SettingsStore::Closer::operator()(sqlite3* db) const { sqlite3_close(db); }

namespace {

// A bare result passed from TryOpen to Open. The connection is owned by whoever receives it, and
// the map repeats the type of SettingsStore::Value, which is private and cannot be named here.
struct Opened {
  sqlite3* db;
  std::map<std::string, std::variant<int, float, std::string>> values;
};

std::expected<Opened, OpenFailure> TryOpen(const std::string& path) {
  sqlite3* raw = nullptr;
  int code = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually hands out a connection even when opening fails, and that one has to be closed
  // too, so it is owned before the code is checked.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (code != SQLITE_OK) {
    std::string message = raw ? DbError(raw, "Cannot open settings", path) : "Cannot open settings " + path;
    // Not marked corrupt: SQLite reads the content later, so a failure here concerns the path or
    // the access. A file of garbage passes this point and fails in the check below.
    return std::unexpected(OpenFailure{message, false});
  }
  sqlite3_extended_result_codes(db.get(), 1);
  auto fail = [&](int failed, const std::string& what) {
    return std::unexpected(OpenFailure{DbError(db.get(), what, path), MeansCorrupt(failed)});
  };
  // Everything that can find the file unusable runs before the first write,
  // so a file moved aside is exactly the file the user had.
  auto check = Prepare(db.get(), "PRAGMA quick_check");
  if (!check) return fail(sqlite3_errcode(db.get()), "Cannot check settings");
  int stepped = sqlite3_step(check->get());
  if (stepped != SQLITE_ROW) return fail(stepped, "Cannot check settings");
  const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check->get(), 0));
  if (verdict == nullptr || std::string_view(verdict) != "ok") {
    return std::unexpected(
        OpenFailure{"Settings " + path + " are damaged: " + (verdict ? verdict : "no verdict"), true});
  }
  // This is the unique_ptr's reset, so it finalizes the statement. Only its first row was stepped,
  // and a statement that is still reading would get in the way of the switch to WAL below.
  check->reset();
  // The store writes into one plain table keyed by "key": a view or a table
  // of another shape under that name, or a trigger that could refuse or
  // change writes, would make every flush fail while the file looks fine.
  auto objects =
      Prepare(db.get(), "SELECT type, name FROM sqlite_master WHERE type = 'trigger' OR name = 'prefs' COLLATE NOCASE");
  if (!objects) return fail(sqlite3_errcode(db.get()), "Cannot check settings");
  bool hasTable = false;
  while ((stepped = sqlite3_step(objects->get())) == SQLITE_ROW) {
    const char* type = reinterpret_cast<const char*>(sqlite3_column_text(objects->get(), 0));
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(objects->get(), 1));
    const std::string kind = type ? type : "";
    // The query returns each trigger plus whatever is called prefs in any letter case, as SQLite
    // ignores case in table names. Only a table passes; its columns are checked next.
    if (kind == "table") {
      hasTable = true;
      continue;
    }
    return std::unexpected(
        OpenFailure{"Settings " + path + " cannot hold settings: " + kind + " \"" + (name ? name : "") + "\"", true});
  }
  // The loop ends at the first result that is not a row, so only DONE means that the list was
  // complete.
  if (stepped != SQLITE_DONE) return fail(stepped, "Cannot check settings");
  objects->reset();
  // A new file has no table yet and goes straight on to its creation.
  if (hasTable) {
    auto columns = Prepare(db.get(), "SELECT name, pk FROM pragma_table_info('prefs')");
    if (!columns) return fail(sqlite3_errcode(db.get()), "Cannot check settings");
    // Maps each column to its place in the primary key, 0 for none. A missing, extra or renamed
    // column, or another key, makes the maps differ; the declared column types are not compared.
    std::map<std::string, int> shape;
    while ((stepped = sqlite3_step(columns->get())) == SQLITE_ROW) {
      const char* name = reinterpret_cast<const char*>(sqlite3_column_text(columns->get(), 0));
      shape[name ? name : ""] = sqlite3_column_int(columns->get(), 1);
    }
    if (stepped != SQLITE_DONE) return fail(stepped, "Cannot check settings");
    const std::map<std::string, int> expected{{"key", 1}, {"kind", 0}, {"value", 0}};
    if (shape != expected) {
      return std::unexpected(OpenFailure{"Settings table does not fit in " + path, true});
    }
  }

  // WAL with full syncs: a committed flush survives a crash or a power cut.
  const char* setup =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);";
  // The statements run in order and stop at the first failure. An existing table, already checked
  // above, is left as it is.
  if (int failed = sqlite3_exec(db.get(), setup, nullptr, nullptr, nullptr); failed != SQLITE_OK) {
    return fail(failed, "Cannot set up settings");
  }

  auto select = Prepare(db.get(), "SELECT key, kind, value FROM prefs");
  if (!select) return fail(sqlite3_errcode(db.get()), "Cannot read settings");
  Opened opened{nullptr, {}};
  while ((stepped = sqlite3_step(select->get())) == SQLITE_ROW) {
    sqlite3_stmt* row = select->get();
    const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    const char* kindText = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
    // SQLite allows NULL in a TEXT primary key, so the key can be missing despite the table's
    // definition.
    if (keyText == nullptr || kindText == nullptr) continue;
    // The byte count is used instead of the terminator, so a key with an embedded zero byte
    // survives.
    std::string key(keyText, static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
    std::string_view kind = kindText;
    if (kind == "int") {
      sqlite3_int64 number = sqlite3_column_int64(row, 2);
      // SQLite integers have 64 bits. A stored 3000000000 is above the int limit of 2147483647 and
      // is skipped instead of being cut to a wrong number. Skipped rows stay in the file, and
      // their getters return the fallback.
      if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        Log::Warning("Settings skip " + key + ": int out of range");
        continue;
      }
      opened.values[key] = static_cast<int>(number);
    } else if (kind == "float") {
      opened.values[key] = static_cast<float>(sqlite3_column_double(row, 2));
    } else if (kind == "text") {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
      opened.values[key] = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 2)));
    } else {
      Log::Warning("Settings skip " + key + ": unknown kind " + std::string(kind));
    }
  }
  if (stepped != SQLITE_DONE) return fail(stepped, "Cannot read settings");
  select.value().reset();
  // Released only after the last check; on every earlier return the unique_ptr closes the
  // connection.
  opened.db = db.release();
  return opened;
}

// Expects the connection to be closed, which TryOpen has done on each of its failures.
Status MoveAside(const std::string& path) {
  std::string aside = path + CorruptSuffix();
  // A second damaged file within the same second gets "-1" appended, then "-2", until the name is
  // free.
  for (int attempt = 1; Files::Exists(aside); ++attempt) aside = path + CorruptSuffix() + "-" + std::to_string(attempt);
  if (auto moved = Files::Move(path, aside); !moved) return moved;
  // The journal belongs to the damaged file: it goes with it, or it would be
  // replayed into the fresh one.
  if (Files::Exists(path + "-wal")) {
    if (auto moved = Files::Move(path + "-wal", aside + "-wal"); !moved) return moved;
  }
  // The -shm file is only an index into the journal that SQLite rebuilds, so nothing is lost by
  // deleting it.
  if (auto removed = Files::Delete(path + "-shm"); !removed) return removed;
  Log::Warning("Settings " + path + " were unreadable; moved to " + aside + ", starting fresh");
  return {};
}

}  // namespace

Result<std::unique_ptr<SettingsStore>> SettingsStore::Open(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent folder, so there is nothing to create.
  if (!folder.empty()) {
    if (auto created = Files::CreateFolders(folder.string()); !created) return std::unexpected(created.error());
  }
  auto opened = TryOpen(path);
  if (!opened && opened.error().isCorrupt) {
    Log::Error(opened.error().message);
    if (auto moved = MoveAside(path); !moved) return std::unexpected(moved.error());
    // One retry only: if the fresh file fails too, its error goes to the caller.
    opened = TryOpen(path);
  }
  if (!opened) return Fail(opened.error().message);
  // Takes ownership at once, so the connection is closed even if building the store throws.
  std::unique_ptr<sqlite3, Closer> db(opened->db);
  return std::unique_ptr<SettingsStore>(new SettingsStore(path, std::move(db), std::move(opened->values)));
}

SettingsStore::SettingsStore(std::string path, std::unique_ptr<sqlite3, Closer> db, std::map<std::string, Value> values)
    : path_(std::move(path)), db_(std::move(db)), values_(std::move(values)) {}

SettingsStore::~SettingsStore() = default;

// The pointer leads into values_ and is valid until the key is deleted.
const SettingsStore::Value* SettingsStore::Find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int SettingsStore::GetInt(const std::string& key, int fallback) const {
  const Value* value = Find(key);
  // get_if gives null for another kind, so nothing is converted: a key holding the float 2.0
  // yields the fallback here.
  const int* number = value ? std::get_if<int>(value) : nullptr;
  return number ? *number : fallback;
}

float SettingsStore::GetFloat(const std::string& key, float fallback) const {
  const Value* value = Find(key);
  const float* number = value ? std::get_if<float>(value) : nullptr;
  return number ? *number : fallback;
}

std::string SettingsStore::GetText(const std::string& key, const std::string& fallback) const {
  const Value* value = Find(key);
  const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : fallback;
}

void SettingsStore::SetInt(const std::string& key, int value) {
  values_[key] = value;
  // One entry per key, so the last change wins: setting 1 and then 2 before a flush writes a
  // single row with 2.
  pending_[key] = Value(value);
}

void SettingsStore::SetFloat(const std::string& key, float value) {
  values_[key] = value;
  pending_[key] = Value(value);
}

void SettingsStore::SetText(const std::string& key, const std::string& value) {
  values_[key] = value;
  pending_[key] = Value(value);
}

bool SettingsStore::Has(const std::string& key) const { return values_.contains(key); }

void SettingsStore::Delete(const std::string& key) {
  values_.erase(key);
  // Recorded even when values_ has no such key, so a row that was skipped while loading is removed
  // from the file as well.
  pending_[key] = std::nullopt;
}

Status SettingsStore::Flush() {
  if (pending_.empty()) return {};
  sqlite3* db = db_.get();
  auto failure = [&](const std::string& what) {
    // The message is taken first, because ROLLBACK would replace the connection's error text.
    std::string message = DbError(db, what, path_);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return Fail(message);
  };
  // IMMEDIATE asks for the write lock at the start, so another writer is noticed before any row is
  // changed. No transaction is open if this fails, so there is nothing to roll back.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Fail(DbError(db, "Cannot flush settings", path_));
  }
  auto upsert = Prepare(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
  auto remove = Prepare(db, "DELETE FROM prefs WHERE key = ?1");
  if (!upsert || !remove) return failure("Cannot flush settings");
  for (const auto& [key, change] : pending_) {
    sqlite3_stmt* statement = change ? upsert->get() : remove->get();
    // Both statements are reused for all keys: one that has run must be reset before it takes new
    // values, and clearing drops what the previous key left bound.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (change) {
      if (const int* number = std::get_if<int>(&*change)) {
        sqlite3_bind_text(statement, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 3, *number);
      } else if (const float* real = std::get_if<float>(&*change)) {
        sqlite3_bind_text(statement, 2, "float", -1, SQLITE_STATIC);
        // Every float fits exactly in a double, so the cast back in TryOpen returns the same
        // value.
        sqlite3_bind_double(statement, 3, *real);
      } else {
        const auto& text = std::get<std::string>(*change);
        sqlite3_bind_text(statement, 2, "text", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
    if (sqlite3_step(statement) != SQLITE_DONE) return failure("Cannot write setting " + key + " to");
  }
  // These finalize both statements, so none is open when the transaction is committed.
  upsert->reset();
  remove->reset();
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failure("Cannot commit settings");
  // Reached only after COMMIT; each earlier return leaves pending_ whole, so the next Flush tries
  // the same changes again.
  pending_.clear();
  return {};
}

}  // namespace dp
