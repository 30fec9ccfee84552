// The PostgreSQL engine: several service instances, on one machine or many,
// share one database through libpq.
//
// Each instance keeps a small pool of connections; a worker thread borrows
// one for a single statement, and every statement is prepared on each
// connection when it is made.
//
// Inserts are committed in groups, as on SQLite: a thread that finds a writer
// turn free takes every entry queued so far and stores them with one
// statement (arrays of the fields, unnested), which is one transaction with a
// synchronous commit, so one flush of the log serves the whole group and an
// entry is durable before Insert() returns. A few writers run at once, each
// on its own pooled connection, so one group's flush overlaps the next.
//
// The same entry sent through two instances at once is stored once because
// the table has a unique constraint on it and the insert says ON CONFLICT DO
// NOTHING: the second insert waits for the first to commit and then finds it.
// Every group is sorted by that key before it is written, so two groups
// holding some of the same entries wait for each other in one direction only
// and never deadlock.
//
// Page caches: ChangeVersion() is the sum of a few "change stripe" counters in
// the database. Every insert that stores an entry adds 1
// to its connection's own stripe in the same transaction, so the sum moves
// with each commit, by any instance, before that commit's 200 is sent. Each
// connection holds its stripe by a session advisory lock, so no two
// connections ever update the same row and inserts never wait on each other
// for it (one shared counter row would make every commit wait for the one
// before it to reach the disk).
//
// A page view must see every entry answered 200 before it arrived, by any
// instance, so each call needs a sum read after the call began; calls that
// arrive together share one such read (at most one is in flight), which keeps
// the database's part of a page view small under load.
//
// When the database goes away, borrowed connections fail, the failure is
// reported as unavailable (503), and the connection is made again on a later
// call; while the database stays unreachable, new connection attempts are
// made at most a few times a second so that requests are refused at once.
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "ranking_server/storage.h"

namespace hk::ranking_server {
namespace {

// The migrations, in order, with the same numbers as the SQLite engine's: the
// schema version is the number already run. Never change one that was
// released: add a new one at the end.
constexpr const char* kMigrations[] = {
    // 1: the entries, one row per distinct entry, the ranking order index,
    // and the change stripes behind ChangeVersion().
    "CREATE TABLE entries ("
    " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " mode integer NOT NULL CHECK (mode BETWEEN 1 AND 4),"
    " name text NOT NULL,"
    " score integer NOT NULL,"
    " pass integer NOT NULL,"
    " comment text NOT NULL,"
    " received_at bigint NOT NULL,"
    " UNIQUE (mode, name, score, comment));"
    "CREATE INDEX entries_ranking ON entries (mode, score DESC, id);"
    "CREATE TABLE change_stripes (stripe integer PRIMARY KEY, changes bigint NOT NULL);",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// Advisory lock keys (two 32-bit halves) of this service: the first half
// names the purpose. Advisory locks are per database.
constexpr int kMigrationLock = 0x686b0001;  // (this, 0) while the migrations run
constexpr int kStripeLock = 0x686b0002;     // (this, s) while a connection owns stripe s
constexpr int kStripes = 1024;              // connections beyond this share the overflow stripe

constexpr auto kReconnectPause = std::chrono::milliseconds(250);  // between attempts while unreachable
constexpr auto kBorrowWait = std::chrono::seconds(5);             // all connections busy this long: 503
constexpr int kPoolSize = 8;     // connections per instance
constexpr int kWriters = 4;      // groups of inserts written at once, each on its own connection
constexpr std::size_t kMaxGroup = 256;  // entries per insert statement

// PostgreSQL type numbers for the prepared statements' parameters.
constexpr Oid kInt4 = 23, kInt4Array = 1007, kInt8Array = 1016, kTextArray = 1009;

enum StatementId { kInsert, kBest, kVersion, kTakeStripe, kAddStripe };

// Indexed by StatementId.
struct StatementText {
  const char* name;
  const char* sql;
  std::vector<Oid> types;
};

const StatementText kStatements[] = {
    // A group of entries as six arrays, in the order given; answers the
    // entries that were stored (not found already there).
    {"insert",
     "WITH added AS ("
     "  INSERT INTO entries (mode, name, score, pass, comment, received_at)"
     "  SELECT mode, name, score, pass, comment, received_at"
     "  FROM unnest($1::integer[], $2::text[], $3::integer[], $4::integer[], $5::text[], $6::bigint[])"
     "    WITH ORDINALITY AS e (mode, name, score, pass, comment, received_at, n)"
     "  ORDER BY n"
     "  ON CONFLICT (mode, name, score, comment) DO NOTHING"
     "  RETURNING mode, name, score, comment),"
     " bump AS ("
     "  UPDATE change_stripes SET changes = changes + 1"
     "  WHERE stripe = $7 AND EXISTS (SELECT 1 FROM added))"
     " SELECT mode, name, score, comment FROM added",
     {kInt4Array, kTextArray, kInt4Array, kInt4Array, kTextArray, kInt8Array, kInt4}},
    {"best",
     "SELECT id, mode, name, score, pass, comment, received_at FROM entries"
     " WHERE mode = $1 ORDER BY score DESC, id LIMIT $2",
     {kInt4, kInt4}},
    {"version", "SELECT coalesce(sum(changes), 0)::bigint FROM change_stripes", {}},
    {"take_stripe",
     "SELECT s FROM generate_series(0, $1 - 1) AS s WHERE pg_try_advisory_lock($2, s) LIMIT 1",
     {kInt4, kInt4}},
    {"add_stripe", "INSERT INTO change_stripes (stripe, changes) VALUES ($1, 0) ON CONFLICT (stripe) DO NOTHING",
     {kInt4}},
};

// Owns one query result.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  Result(Result&& other) noexcept : r_(std::exchange(other.r_, nullptr)) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() { PQclear(r_); }
  PGresult* get() const { return r_; }
  bool Ok() const {
    const ExecStatusType s = PQresultStatus(r_);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  int Rows() const { return PQntuples(r_); }
  std::string_view Text(int row, int column) const {
    return {PQgetvalue(r_, row, column), static_cast<std::size_t>(PQgetlength(r_, row, column))};
  }
  std::int64_t Int(int row, int column) const {
    const std::string_view t = Text(row, column);
    std::int64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
  }

 private:
  PGresult* r_;
};

// The error text of a failed call, on one line.
std::string ErrorOf(PGconn* conn, const PGresult* r = nullptr) {
  std::string text = r ? PQresultErrorMessage(r) : "";
  if (text.empty() && conn) text = PQerrorMessage(conn);
  if (text.empty()) text = "unknown error";
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return "postgresql: " + text;
}

class PostgresStorage final : public Storage {
 public:
  PostgresStorage(std::string conninfo, int pool_size)
      : conninfo_(std::move(conninfo)), slots_(static_cast<std::size_t>(pool_size < 1 ? 1 : pool_size)) {}

  ~PostgresStorage() override {
    for (Slot& s : slots_) PQfinish(s.conn);
  }

  void Open() override {
    // The first connection runs the migrations before anything is prepared.
    Slot& first = slots_.front();
    first.conn = Connect();
    try {
      Migrate(first.conn);
      Prepare(first);
    } catch (...) {
      PQfinish(first.conn);
      first.conn = nullptr;
      throw;
    }
  }

  InsertResult Insert(const Entry& entry) override {
    Pending pending{&entry};
    std::unique_lock lock(queue_mutex_);
    queue_.push_back(&pending);
    while (!pending.done) {
      if (writers_ >= kWriters || queue_.empty()) {
        group_done_.wait(lock);
        continue;
      }
      // This thread writes the entries queued so far (its own among them,
      // unless another writer took it already).
      ++writers_;
      const std::size_t n = std::min(queue_.size(), kMaxGroup);
      std::vector<Pending*> group(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
      lock.unlock();
      WriteGroup(group);
      lock.lock();
      --writers_;
      for (Pending* p : group) p->done = true;
      group_done_.notify_all();
    }
    return pending.result;
  }

  std::vector<StoredEntry> Best(int mode, int limit) override {
    Lease lease(*this);
    Result r = lease.Run(kBest, {std::to_string(mode), std::to_string(limit)});
    std::vector<StoredEntry> out;
    out.reserve(static_cast<std::size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) {
      StoredEntry e;
      e.id = r.Int(i, 0);
      e.entry.mode = static_cast<int>(r.Int(i, 1));
      e.entry.name = std::string(r.Text(i, 2));
      e.entry.score = static_cast<std::int32_t>(r.Int(i, 3));
      e.entry.pass = static_cast<std::int32_t>(r.Int(i, 4));
      e.entry.comment = std::string(r.Text(i, 5));
      e.entry.received_at = r.Int(i, 6);
      out.push_back(std::move(e));
    }
    return out;
  }

  std::int64_t ChangeVersion() override {
    std::unique_lock lock(version_mutex_);
    // The first read that starts from now on answers this call.
    const std::uint64_t needed = reads_started_ + 1;
    while (reads_done_ < needed) {
      if (reads_started_ != reads_done_) {
        version_read_.wait(lock);  // a read that began earlier is on its way
        continue;
      }
      const std::uint64_t read = ++reads_started_;
      lock.unlock();
      std::int64_t version = 0;
      std::string error;
      try {
        version = ReadVersion();
      } catch (const StorageUnavailable& e) {
        error = e.what();
      }
      lock.lock();
      reads_done_ = read;
      version_ = version;
      version_error_ = std::move(error);
      version_read_.notify_all();
    }
    if (!version_error_.empty()) throw StorageUnavailable(version_error_);
    return version_;
  }

  std::string EngineName() const override { return "postgresql"; }

 private:
  struct Pending {
    const Entry* entry;
    InsertResult result = InsertResult::kUnavailable;
    bool done = false;
  };

  struct Slot {
    PGconn* conn = nullptr;
    int stripe = kStripes;
    bool busy = false;
    bool broken = false;  // the connection failed; make it again before use
  };

  // Borrows one pooled connection for one call, making it (again) if needed.
  class Lease {
   public:
    explicit Lease(PostgresStorage& storage) : storage_(storage), slot_(storage.Borrow()) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { storage_.GiveBack(slot_); }
    const Slot& slot() const { return slot_; }

    // Runs a prepared statement. When the connection turns out to be dead
    // (the database restarted since it was last used), it is made again and
    // the statement sent once more: every statement here may safely run
    // twice, an insert that did commit before the break then finds itself
    // stored. The insert's last parameter, the connection's stripe, is
    // added here, as a connection made again may own another one.
    Result Run(StatementId id, std::vector<std::string> params) {
      const StatementText& statement = kStatements[id];
      const bool stripe = id == kInsert;
      if (stripe) params.emplace_back();
      for (int attempt = 0;; ++attempt) {
        storage_.EnsureConnected(slot_);
        if (stripe) params.back() = std::to_string(slot_.stripe);
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        Result r(PQexecPrepared(slot_.conn, statement.name, static_cast<int>(values.size()), values.data(),
                                nullptr, nullptr, 0));
        if (r.Ok()) return r;
        const std::string error = ErrorOf(slot_.conn, r.get());
        const bool dead = PQstatus(slot_.conn) != CONNECTION_OK;
        if (dead) storage_.MarkBroken(slot_);
        if (!dead || attempt > 0) {
          storage_.Report(error);
          throw StorageUnavailable(error);
        }
      }
    }

   private:
    PostgresStorage& storage_;
    Slot& slot_;
  };

  std::int64_t ReadVersion() {
    Lease lease(*this);
    Result r = lease.Run(kVersion, {});
    // A connection that broke and was made again (the database restarted,
    // perhaps from a backup with fewer entries) moves the version too, so a
    // page cached before can never match a sum that merely came back.
    std::lock_guard lock(mutex_);
    return (reconnects_ << 40) + r.Int(0, 0);
  }

  // Stores a group of entries with one statement: all of them, or (on any
  // failure) none, and then all are answered kUnavailable.
  void WriteGroup(std::vector<Pending*>& group) {
    auto key = [](const Pending* p) {
      const Entry& e = *p->entry;
      return std::tie(e.mode, e.name, e.score, e.comment);
    };
    // Sorted by the unique key, equal entries keep their order of arrival.
    std::stable_sort(group.begin(), group.end(), [&](const Pending* a, const Pending* b) { return key(a) < key(b); });
    std::string modes, names, scores, passes, comments, received;
    for (const Pending* p : group) {
      const Entry& e = *p->entry;
      AppendNumber(modes, e.mode);
      AppendText(names, e.name);
      AppendNumber(scores, e.score);
      AppendNumber(passes, e.pass);
      AppendText(comments, e.comment);
      AppendNumber(received, e.received_at);
    }
    try {
      Lease lease(*this);
      Result r = lease.Run(kInsert, {Close(modes), Close(names), Close(scores), Close(passes), Close(comments),
                                     Close(received)});
      // The first of equal entries in the group is the one that was stored,
      // if any was; the others are duplicates.
      std::vector<bool> stored(static_cast<std::size_t>(r.Rows()), false);
      for (Pending* p : group) {
        p->result = InsertResult::kDuplicate;
        const Entry& e = *p->entry;
        for (int i = 0; i < r.Rows(); ++i) {
          if (!stored[static_cast<std::size_t>(i)] && r.Int(i, 0) == e.mode && r.Text(i, 1) == e.name &&
              r.Int(i, 2) == e.score && r.Text(i, 3) == e.comment) {
            stored[static_cast<std::size_t>(i)] = true;
            p->result = InsertResult::kInserted;
            break;
          }
        }
      }
    } catch (const StorageUnavailable&) {
      for (Pending* p : group) p->result = InsertResult::kUnavailable;
    }
  }

  // Array literals for the insert's parameters: numbers as they are, texts
  // in double quotes with backslash before '"' and '\'.
  template <typename Number>
  static void AppendNumber(std::string& array, Number n) {
    array += array.empty() ? '{' : ',';
    array += std::to_string(n);
  }
  static void AppendText(std::string& array, const std::string& text) {
    array += array.empty() ? "{\"" : ",\"";
    for (char c : text) {
      if (c == '"' || c == '\\') array += '\\';
      array += c;
    }
    array += '"';
  }
  static std::string Close(const std::string& array) { return array + '}'; }

  PGconn* Connect() {
    // Defaults come before the caller's string so that it may override them;
    // the client encoding comes after, as every text here is UTF-8. Over TCP,
    // a database host that vanishes without closing the connection is given
    // up after about ten seconds (keepalives, unacknowledged data) instead of
    // holding requests for the system's retransmission time.
    const char* keywords[] = {"connect_timeout", "application_name", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout", "dbname", "client_encoding", nullptr};
    const char* values[] = {"5", "hebikagi-ranking", "10", "5", "2", "10000", conninfo_.c_str(), "UTF8", nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
      const std::string error = ErrorOf(conn);
      PQfinish(conn);
      throw StorageUnavailable(error);
    }
    // Server notices ("relation already exists, skipping") are not for the log.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    // Entries are answered 200 only once on disk: a server configured for
    // asynchronous commits is overruled for this service's sessions.
    Result sync(PQexec(conn, "SHOW synchronous_commit"));
    if (sync.Ok() && sync.Rows() == 1 && sync.Text(0, 0) == "off") {
      Result set(PQexec(conn, "SET synchronous_commit TO on"));
      if (!set.Ok()) {
        const std::string error = ErrorOf(conn, set.get());
        PQfinish(conn);
        throw StorageUnavailable(error);
      }
    }
    return conn;
  }

  static void Exec(PGconn* conn, const char* sql) {
    Result r(PQexec(conn, sql));
    if (!r.Ok()) throw StorageUnavailable(ErrorOf(conn, r.get()));
  }

  // Brings the schema forward in one transaction, under an advisory lock so
  // that instances starting together run each migration once.
  void Migrate(PGconn* conn) {
    Exec(conn, "BEGIN");
    try {
      const std::string lock = "SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ", 0)";
      Exec(conn, lock.c_str());
      Exec(conn, "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
      Result current(PQexec(conn, "SELECT version FROM schema_version"));
      if (!current.Ok()) throw StorageUnavailable(ErrorOf(conn, current.get()));
      int version = -1;
      if (current.Rows() > 0) version = static_cast<int>(current.Int(0, 0));
      if (version < 0) {
        Exec(conn, "INSERT INTO schema_version (version) VALUES (0)");
        version = 0;
      }
      if (version > kSchemaVersion) {
        throw std::runtime_error("the database has schema version " + std::to_string(version) +
                                 ", newer than this program's " + std::to_string(kSchemaVersion));
      }
      for (int v = version; v < kSchemaVersion; ++v) {
        Exec(conn, kMigrations[v]);
        Exec(conn, ("UPDATE schema_version SET version = " + std::to_string(v + 1)).c_str());
      }
      Exec(conn, "COMMIT");
    } catch (...) {
      Result rollback(PQexec(conn, "ROLLBACK"));
      throw;
    }
  }

  // Prepares every statement on a new connection and gives it a stripe.
  void Prepare(Slot& slot) {
    for (const StatementText& s : kStatements) {
      Result r(PQprepare(slot.conn, s.name, s.sql, static_cast<int>(s.types.size()), s.types.data()));
      if (!r.Ok()) throw StorageUnavailable(ErrorOf(slot.conn, r.get()));
    }
    const std::string count = std::to_string(kStripes), key = std::to_string(kStripeLock);
    const char* take[] = {count.c_str(), key.c_str()};
    Result taken(PQexecPrepared(slot.conn, kStatements[kTakeStripe].name, 2, take, nullptr, nullptr, 0));
    if (!taken.Ok()) throw StorageUnavailable(ErrorOf(slot.conn, taken.get()));
    slot.stripe = taken.Rows() > 0 ? static_cast<int>(taken.Int(0, 0)) : kStripes;
    const std::string stripe = std::to_string(slot.stripe);
    const char* add[] = {stripe.c_str()};
    Result added(PQexecPrepared(slot.conn, kStatements[kAddStripe].name, 1, add, nullptr, nullptr, 0));
    if (!added.Ok()) throw StorageUnavailable(ErrorOf(slot.conn, added.get()));
  }

  Slot& Borrow() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // Prefer a connection that is already made.
      Slot* free_slot = nullptr;
      for (Slot& s : slots_) {
        if (s.busy) continue;
        if (s.conn && !s.broken) {
          free_slot = &s;
          break;
        }
        if (!free_slot) free_slot = &s;
      }
      if (free_slot) {
        free_slot->busy = true;
        return *free_slot;
      }
      if (slot_free_.wait_for(lock, kBorrowWait) == std::cv_status::timeout) {
        throw StorageUnavailable("postgresql: every database connection stayed busy");
      }
    }
  }

  void GiveBack(Slot& slot) {
    {
      std::lock_guard lock(mutex_);
      slot.busy = false;
    }
    slot_free_.notify_one();
  }

  void MarkBroken(Slot& slot) {
    std::lock_guard lock(mutex_);
    slot.broken = true;
  }

  // Makes the borrowed slot's connection if it has none or a broken one.
  void EnsureConnected(Slot& slot) {
    bool was_broken;
    {
      std::lock_guard lock(mutex_);
      if (slot.conn && !slot.broken) return;
      if (std::chrono::steady_clock::now() < retry_after_) {
        throw StorageUnavailable("postgresql: the database is unreachable: " + last_error_);
      }
      was_broken = slot.broken;
    }
    PQfinish(slot.conn);
    slot.conn = nullptr;
    try {
      slot.conn = Connect();
      Prepare(slot);
    } catch (const StorageUnavailable& e) {
      PQfinish(slot.conn);
      slot.conn = nullptr;
      {
        std::lock_guard lock(mutex_);
        retry_after_ = std::chrono::steady_clock::now() + kReconnectPause;
        last_error_ = e.what();
      }
      Report(e.what());
      throw;
    }
    std::lock_guard lock(mutex_);
    slot.broken = false;
    if (was_broken) ++reconnects_;
    if (failing_) {
      failing_ = false;
      std::fprintf(stderr, "postgresql: connected again\n");
    }
  }

  // Failures go to the log at most once a second, not once per request.
  void Report(const std::string& error) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    failing_ = true;
    if (now - last_report_ < std::chrono::seconds(1)) return;
    last_report_ = now;
    std::fprintf(stderr, "%s\n", error.c_str());
  }

  const std::string conninfo_;
  std::vector<Slot> slots_;  // never resized after construction: leases hold references

  std::mutex queue_mutex_;
  std::condition_variable group_done_;
  std::deque<Pending*> queue_;
  int writers_ = 0;

  std::mutex version_mutex_;
  std::condition_variable version_read_;
  std::uint64_t reads_started_ = 0, reads_done_ = 0;  // version reads; at most one in flight
  std::int64_t version_ = 0;                          // and what the last one found
  std::string version_error_;

  std::mutex mutex_;  // guards the slots' busy/broken flags and the fields below
  std::condition_variable slot_free_;
  std::chrono::steady_clock::time_point retry_after_{};
  std::string last_error_;
  std::int64_t reconnects_ = 0;
  bool failing_ = false;
  std::chrono::steady_clock::time_point last_report_{};
};

}  // namespace

std::unique_ptr<Storage> MakePostgresStorage(const std::string& conninfo) {
  return std::make_unique<PostgresStorage>(conninfo, kPoolSize);
}

}  // namespace hk::ranking_server
