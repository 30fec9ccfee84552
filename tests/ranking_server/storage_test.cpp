// The storage engines: stored once, ranking order, durable across a reopen
// (on every engine built in); the SQLite file's migration and locking.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ranking_server/storage.h"
#ifdef HEBIKAGI_POSTGRESQL
#include "ranking_pg/pg_scratch.h"
#endif

namespace hk::ranking_server {
namespace {

class SqliteStorageTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, as in the service tests. path_ names a file that does not
  // exist yet, so every test starts from an empty database.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("hk-storage-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "ranking.sqlite3").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<Storage> OpenStorage() {
    // MakeStorage picks the engine from path_, which is either a file name or a PostgreSQL
    // address. Open must come before any Insert or Best.
    auto s = MakeStorage(path_);
    s->Open();
    return s;
  }

  // received_at grows with the score, e.g. 5000 gives 1'800'005'000. Entries with equal scores
  // also get equal times, so their order falls to the id.
  static Entry MakeEntry(int mode, std::string name, std::int32_t score, std::string comment = "") {
    Entry e;
    e.mode = mode;
    e.name = std::move(name);
    e.score = score;
    e.pass = 1234;
    e.comment = std::move(comment);
    e.received_at = 1'800'000'000 + score;
    return e;
  }

  std::filesystem::path dir_;
  std::string path_;
};

// The cases every engine must pass, on each engine built in: path_ is then a
// fresh PostgreSQL database instead of a file.
class StorageTest : public SqliteStorageTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    SqliteStorageTest::SetUp();
#ifdef HEBIKAGI_POSTGRESQL
    // The temporary directory is still made and removed, but path_ now names a new PostgreSQL
    // database.
    if (GetParam() == "postgresql") path_ = hk::test::PgScratch::Shared().NewDatabase();
#endif
  }
};

// The name generator turns each engine name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Engines, StorageTest,
                         ::testing::Values("sqlite"
#ifdef HEBIKAGI_POSTGRESQL
                                           , "postgresql"
#endif
                                           ),
                         [](const auto& info) { return info.param; });

TEST_P(StorageTest, StoresOnceRanksByScoreThenAgeAndKeepsAcrossReopen) {
  {
    // The inner scope closes this storage before it is reopened below, so the checks after it read
    // only what was kept.
    auto s = OpenStorage();
    const std::int64_t v0 = s->ChangeVersion();
    EXPECT_EQ(s->Insert(MakeEntry(1, "たろう", 5000, "はじめて")), InsertResult::kInserted);
    // An insert must move ChangeVersion away from its value at open.
    EXPECT_NE(s->ChangeVersion(), v0);
    EXPECT_EQ(s->Insert(MakeEntry(1, "たろう", 5000, "はじめて")), InsertResult::kDuplicate);
    // Same name and score with another comment is another entry.
    EXPECT_EQ(s->Insert(MakeEntry(1, "たろう", 5000, "にかいめ")), InsertResult::kInserted);
    EXPECT_EQ(s->Insert(MakeEntry(1, "はなこ", 7000)), InsertResult::kInserted);
    EXPECT_EQ(s->Insert(MakeEntry(2, "じろう", 9000, "'); DROP TABLE entries;--")), InsertResult::kInserted);
  }
  auto s = OpenStorage();
  const auto best = s->Best(1, 100);
  // Mode 1 holds the 7000 entry and the two 5000 entries; the identical resend was not added.
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].entry.name, "はなこ");
  EXPECT_EQ(best[1].entry.comment, "はじめて") << "of equal scores the older comes first";
  EXPECT_EQ(best[2].entry.comment, "にかいめ");
  EXPECT_LT(best[1].id, best[2].id);
  EXPECT_EQ(best[1].entry.received_at, 1'800'005'000);
  EXPECT_EQ(best[1].entry.pass, 1234);
  ASSERT_EQ(s->Best(2, 100).size(), 1u);
  EXPECT_EQ(s->Best(2, 100)[0].entry.comment, "'); DROP TABLE entries;--");
  // The second argument caps how many rows are returned.
  EXPECT_EQ(s->Best(1, 2).size(), 2u);
  EXPECT_TRUE(s->Best(3, 100).empty());
}

TEST_P(StorageTest, ConcurrentInsertsAreEachStoredOnce) {
  auto s = OpenStorage();
  std::vector<std::thread> threads;
  std::atomic<int> inserted{0}, duplicates{0};
  // Eight threads send the same 50 entries, 400 inserts in all. Exactly 50 must be inserted and
  // 350 reported as duplicates, and contention must never show up as kUnavailable.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Every thread sends the same 50 entries: each is stored once.
        const auto r = s->Insert(MakeEntry(3, "n" + std::to_string(i), 100 + i));
        (r == InsertResult::kInserted ? inserted : duplicates)++;
        EXPECT_NE(r, InsertResult::kUnavailable);
        (void)t;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(inserted.load(), 50);
  EXPECT_EQ(duplicates.load(), 350);
  EXPECT_EQ(s->Best(3, 1000).size(), 50u);
}

TEST_F(SqliteStorageTest, MigratesAVersionZeroDatabaseAndRefusesANewerOne) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // A database left at schema version 0 with only its version table. Open must migrate it so that
  // an insert succeeds.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                             "INSERT INTO schema_version VALUES (0);", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  {
    auto s = OpenStorage();
    EXPECT_EQ(s->Insert(MakeEntry(4, "さぶろう", 20000)), InsertResult::kInserted);
  }
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // A version above any the code knows makes Open throw instead of using the file.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 999", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto s = MakeStorage(path_);
  EXPECT_THROW(s->Open(), std::runtime_error);
}

TEST_F(SqliteStorageTest, ALockedDatabaseIsUnavailableAndLosesNothing) {
  auto s = OpenStorage();
  ASSERT_EQ(s->Insert(MakeEntry(1, "まえ", 100)), InsertResult::kInserted);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  // A second connection holds an exclusive lock, so the insert must report kUnavailable.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(s->Insert(MakeEntry(1, "あと", 200)), InsertResult::kUnavailable);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // After the rollback the same entry is inserted rather than reported as a duplicate, so the
  // refused attempt left nothing behind.
  EXPECT_EQ(s->Insert(MakeEntry(1, "あと", 200)), InsertResult::kInserted);
  EXPECT_EQ(s->Best(1, 10).size(), 2u);
}

TEST(StorageChoice, APostgresAddressNeedsThatEngine) {
#ifndef HEBIKAGI_POSTGRESQL
  EXPECT_THROW(MakeStorage("postgresql://localhost/ranking"), std::runtime_error);
#endif
  // Any other name goes to SQLite.
  EXPECT_EQ(MakeStorage("x.sqlite3")->EngineName(), "sqlite");
}

}  // namespace
}  // namespace hk::ranking_server
