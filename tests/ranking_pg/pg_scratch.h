// Throw-away PostgreSQL servers for tests, made by tools/pg-scratch: initdb
// into a temporary folder, a server on a Unix socket in it, removed at the end.
#pragma once

#include <string>

namespace hk::test {

class PgScratch {
 public:
  // The test run's shared server: the one the CTest fixture "pg_scratch"
  // started, or, when a test program runs on its own, one started on first
  // use and removed when the program ends.
  static PgScratch& Shared();

  // A private server (for a test that stops it), removed by the destructor.
  // `durable` keeps fsync on, as a real server would run.
  explicit PgScratch(bool durable = false);
  ~PgScratch();
  PgScratch(const PgScratch&) = delete;
  PgScratch& operator=(const PgScratch&) = delete;

  // The address of the server's first database.
  const std::string& uri() const { return uri_; }

  // Creates a new empty database with a name no other test uses; its address.
  std::string NewDatabase();

  // Stops the server, keeping its data, and starts it again.
  void Halt();
  void Resume();

  // Runs `sql` on the database at `uri` and gives the first column of the
  // first row ("" without rows); fails the test on an error.
  static std::string Query(const std::string& uri, const std::string& sql);

 private:
  struct SharedTag {};
  explicit PgScratch(SharedTag);
  void Run(const std::string& command);

  std::string info_dir_;
  std::string uri_;
  bool owned_ = true;
};

}  // namespace hk::test
