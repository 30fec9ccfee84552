// The ranking service's storage: where accepted entries are kept and read
// back for the pages. The service talks to it only through Storage, so a
// second database engine can sit behind the same interface.
//
// storage interface: ready
//
// Threads: the HTTP server calls every method from the worker threads of its
// thread pool, several at the same time. An engine is thread-safe on its own:
// it keeps a connection per thread, a pool, or a lock around one connection,
// as its database needs. No method is called before Open() has returned
// successfully, and the object is destroyed only after the server has stopped.
//
// Failures: a database that cannot be reached, is locked for too long, or has
// no room left (full disk) makes Insert() return kUnavailable and the other
// methods throw StorageUnavailable; the server answers 503 for both. An
// engine never leaves a half-written entry behind: an entry is either stored
// and committed durably, or not stored at all.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace hk::ranking_server {

// One accepted entry as it is stored. Texts are UTF-8, already checked.
struct Entry {
  int mode = 1;                 // 1..4, the mode number of the request (game mode + 1)
  std::string name;             // 1..10 characters
  std::int32_t score = 0;       // 1..the mode's score cap
  std::int32_t pass = 0;        // the check value as sent (it matched the score)
  std::string comment;          // 0..40 characters
  std::int64_t received_at = 0; // seconds since 1970-01-01 UTC when the service accepted it
};

// An entry read back, in ranking order.
struct StoredEntry {
  std::int64_t id = 0;  // increases with each stored entry; ties in score keep the older first
  Entry entry;
};

enum class InsertResult {
  kInserted,     // stored and committed durably; answer 200
  kDuplicate,    // the same entry (mode, name, score, comment) is already stored; nothing changed; answer 200
  kUnavailable,  // not stored: database unreachable, locked, full or failing; answer 503
};

// A storage failure that the server reports as 503 Service Unavailable.
class StorageUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // Connects, creates the schema or brings it forward to the current version
  // (the schema version table says which migrations already ran). Throws
  // StorageUnavailable (or std::runtime_error for a database newer than this
  // program) when the service cannot start on it.
  virtual void Open() = 0;

  // Stores `entry` once. "The same entry" is the same mode, name, score and
  // comment: a player whose success box was lost may send it again and is
  // answered as before, while the list shows it once. Returns only after the
  // entry is durable (committed; on SQLite, synced in the write-ahead log).
  virtual InsertResult Insert(const Entry& entry) = 0;

  // The best `limit` entries of `mode` (1..4): highest score first, of equal
  // scores the older (smaller id) first. Throws StorageUnavailable.
  virtual std::vector<StoredEntry> Best(int mode, int limit) = 0;

  // A cheap number that changes whenever an insert may have changed what
  // Best() returns, including inserts made by other processes sharing the
  // database. The pages are cached under it and rebuilt when it moves.
  // Throws StorageUnavailable.
  virtual std::int64_t ChangeVersion() = 0;

  // A short name for the log and --version ("sqlite", "postgresql").
  virtual std::string EngineName() const = 0;
};

// The SQLite engine on the file `path` (created if missing), write-ahead log,
// synchronous commits.
std::unique_ptr<Storage> MakeSqliteStorage(const std::string& path);

// The PostgreSQL engine on the connection string `conninfo`; defined only
// in builds with PostgreSQL (HEBIKAGI_POSTGRESQL).
std::unique_ptr<Storage> MakePostgresStorage(const std::string& conninfo);

// Chooses the engine from the --db argument: a "postgresql://" or
// "postgres://" address selects PostgreSQL when it was built in, anything
// else is a SQLite file path. Throws std::runtime_error for an engine that
// is not built in.
std::unique_ptr<Storage> MakeStorage(const std::string& database);

// The --db argument as the log shows it: a PostgreSQL address without the
// password it may carry ("postgresql://user:***@host/db").
std::string DatabaseForLog(const std::string& database);

}  // namespace hk::ranking_server
