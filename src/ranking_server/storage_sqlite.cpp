// The SQLite engine: one file in write-ahead-log mode with full syncs, so an
// entry whose commit returned survives a killed process or a power cut.
//
// Writes go through one connection. Concurrent inserts are committed in
// groups: the first waiting thread takes every entry queued so far into one
// transaction while the others wait for its result, so one sync of the log
// serves many entries. Reads for the pages use a second connection; WAL
// lets them run beside a write.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>

#include "ranking_server/storage.h"

namespace hk::ranking_server {
namespace {

// The migrations, in order; the schema version is the number already run.
// Never change one that was released: add a new one at the end.
constexpr const char* kMigrations[] = {
    // 1: the entries, one row per distinct entry, and the ranking order index.
    "CREATE TABLE entries ("
    " id INTEGER PRIMARY KEY,"
    " mode INTEGER NOT NULL CHECK (mode BETWEEN 1 AND 4),"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " pass INTEGER NOT NULL,"
    " comment TEXT NOT NULL,"
    " received_at INTEGER NOT NULL,"
    " UNIQUE (mode, name, score, comment));"
    "CREATE INDEX entries_ranking ON entries (mode, score DESC, id);",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

constexpr int kBusyTimeoutMs = 2000;  // a locked database waits this long, then answers 503

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }
  void Prepare(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      throw StorageUnavailable(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when leaving the scope, so its read transaction ends.
class Reset {
 public:
  explicit Reset(const Statement& s) : stmt_(s.get()) {}
  ~Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_;
};

// Closes its connection when it goes; declared before the statements so they
// are finalised first.
struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { sqlite3_close_v2(db); }
  operator sqlite3*() const { return db; }
};

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(std::string path) : path_(std::move(path)) {}
  void Open() override {
    writer_.db = Connect(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Exec(writer_, "PRAGMA journal_mode=WAL");
    Exec(writer_, "PRAGMA synchronous=FULL");
    Exec(writer_, "PRAGMA foreign_keys=ON");
    Migrate();
    reader_.db = Connect(SQLITE_OPEN_READONLY);

    insert_.Prepare(writer_,
                    "INSERT OR IGNORE INTO entries (mode, name, score, pass, comment, received_at)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    begin_.Prepare(writer_, "BEGIN IMMEDIATE");
    commit_.Prepare(writer_, "COMMIT");
    rollback_.Prepare(writer_, "ROLLBACK");
    best_.Prepare(reader_,
                  "SELECT id, mode, name, score, pass, comment, received_at FROM entries"
                  " WHERE mode = ?1 ORDER BY score DESC, id LIMIT ?2");
    data_version_.Prepare(reader_, "PRAGMA data_version");
  }

  InsertResult Insert(const Entry& entry) override {
    Pending pending;
    pending.entry = &entry;
    std::unique_lock lock(queue_mutex_);
    queue_.push_back(&pending);
    while (!pending.done) {
      if (writing_) {
        pending.wake.wait(lock);
        continue;
      }
      // This thread commits every entry queued so far, its own among them.
      writing_ = true;
      std::deque<Pending*> batch;
      batch.swap(queue_);
      lock.unlock();
      WriteBatch(batch);
      lock.lock();
      writing_ = false;
      for (Pending* p : batch) {
        p->done = true;
        if (p != &pending) p->wake.notify_one();
      }
      // The first of those who queued meanwhile writes the next batch.
      if (!queue_.empty()) queue_.front()->wake.notify_one();
    }
    return pending.result;
  }

  std::vector<StoredEntry> Best(int mode, int limit) override {
    std::lock_guard lock(reader_mutex_);
    Reset reset(best_);
    sqlite3_stmt* s = best_.get();
    sqlite3_bind_int(s, 1, mode);
    sqlite3_bind_int(s, 2, limit);
    std::vector<StoredEntry> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      StoredEntry e;
      e.id = sqlite3_column_int64(s, 0);
      e.entry.mode = sqlite3_column_int(s, 1);
      e.entry.name = ColumnText(s, 2);
      e.entry.score = sqlite3_column_int(s, 3);
      e.entry.pass = sqlite3_column_int(s, 4);
      e.entry.comment = ColumnText(s, 5);
      e.entry.received_at = sqlite3_column_int64(s, 6);
      out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) throw StorageUnavailable(std::string("sqlite: ") + sqlite3_errmsg(reader_));
    return out;
  }

  std::int64_t ChangeVersion() override {
    // Own commits count at once; commits by another process on the same file
    // are noticed through the reader's data version, looked at no more than
    // once a second so a page view does not wait for the database.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t last = last_external_check_.load(std::memory_order_relaxed);
    if (now - last >= 1000 && last_external_check_.compare_exchange_strong(last, now)) {
      std::lock_guard lock(reader_mutex_);
      Reset reset(data_version_);
      if (sqlite3_step(data_version_.get()) == SQLITE_ROW) {
        const std::int64_t v = sqlite3_column_int64(data_version_.get(), 0);
        if (v != external_version_seen_) {
          external_version_seen_ = v;
          external_changes_.fetch_add(1, std::memory_order_relaxed);
        }
      }
    }
    return own_commits_.load(std::memory_order_acquire) + external_changes_.load(std::memory_order_relaxed);
  }

  std::string EngineName() const override { return "sqlite"; }

 private:
  struct Pending {
    const Entry* entry = nullptr;
    InsertResult result = InsertResult::kUnavailable;
    bool done = false;
    std::condition_variable wake;  // its batch is written, or it may write the next one
  };

  static std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
  }

  sqlite3* Connect(int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close_v2(db);
      throw StorageUnavailable("sqlite: cannot open " + path_ + ": " + message);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return db;
  }

  static void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db);
      sqlite3_free(error);
      throw StorageUnavailable(std::string("sqlite: ") + message);
    }
  }

  void Migrate() {
    Exec(writer_, "BEGIN IMMEDIATE");
    try {
      Exec(writer_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      int version = -1;
      {
        Statement s;
        s.Prepare(writer_, "SELECT version FROM schema_version");
        if (sqlite3_step(s.get()) == SQLITE_ROW) version = sqlite3_column_int(s.get(), 0);
      }
      if (version < 0) {
        Exec(writer_, "INSERT INTO schema_version (version) VALUES (0)");
        version = 0;
      }
      if (version > kSchemaVersion) {
        throw std::runtime_error("the database " + path_ + " has schema version " + std::to_string(version) +
                                 ", newer than this program's " + std::to_string(kSchemaVersion));
      }
      for (int v = version; v < kSchemaVersion; ++v) {
        Exec(writer_, kMigrations[v]);
        Exec(writer_, ("UPDATE schema_version SET version = " + std::to_string(v + 1)).c_str());
      }
      Exec(writer_, "COMMIT");
    } catch (...) {
      sqlite3_exec(writer_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  bool Step(const Statement& s) {
    const int rc = sqlite3_step(s.get());
    sqlite3_reset(s.get());
    return rc == SQLITE_DONE;
  }

  // One transaction for the whole batch: every entry is committed, or (on any
  // failure) none is and all are answered kUnavailable.
  void WriteBatch(std::deque<Pending*>& batch) {
    if (!Step(begin_)) return;
    bool ok = true;
    for (Pending* p : batch) {
      Reset reset(insert_);
      sqlite3_stmt* s = insert_.get();
      const Entry& e = *p->entry;
      sqlite3_bind_int(s, 1, e.mode);
      sqlite3_bind_text(s, 2, e.name.data(), static_cast<int>(e.name.size()), SQLITE_STATIC);
      sqlite3_bind_int(s, 3, e.score);
      sqlite3_bind_int(s, 4, e.pass);
      sqlite3_bind_text(s, 5, e.comment.data(), static_cast<int>(e.comment.size()), SQLITE_STATIC);
      sqlite3_bind_int64(s, 6, e.received_at);
      if (sqlite3_step(s) != SQLITE_DONE) {
        ok = false;
        break;
      }
      p->result = sqlite3_changes(writer_) > 0 ? InsertResult::kInserted : InsertResult::kDuplicate;
    }
    if (ok && Step(commit_)) {
      for (const Pending* p : batch) {
        if (p->result == InsertResult::kInserted) {
          own_commits_.fetch_add(1, std::memory_order_release);
          break;
        }
      }
      return;
    }
    if (!sqlite3_get_autocommit(writer_)) Step(rollback_);
    for (Pending* p : batch) p->result = InsertResult::kUnavailable;
  }

  std::string path_;
  Connection writer_;
  Connection reader_;
  Statement insert_, begin_, commit_, rollback_;
  Statement best_, data_version_;

  std::mutex queue_mutex_;
  std::deque<Pending*> queue_;
  bool writing_ = false;

  std::mutex reader_mutex_;
  std::atomic<std::int64_t> own_commits_{0};
  std::atomic<std::int64_t> external_changes_{0};
  std::atomic<std::int64_t> last_external_check_{-1000};
  std::int64_t external_version_seen_ = -1;
};

}  // namespace

std::unique_ptr<Storage> MakeSqliteStorage(const std::string& path) {
  return std::make_unique<SqliteStorage>(path);
}

}  // namespace hk::ranking_server
