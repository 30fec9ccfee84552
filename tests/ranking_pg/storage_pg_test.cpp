// The PostgreSQL engine where it differs from one process on one file:
// several instances on one database, migrations racing at start, and a
// database that goes away and comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ranking_pg/pg_scratch.h"
#include "ranking_server/storage.h"

namespace hk::ranking_server {
namespace {

using hk::test::PgScratch;

Entry MakeEntry(int mode, std::string name, std::int32_t score, std::string comment = "") {
  Entry e;
  e.mode = mode;
  e.name = std::move(name);
  e.score = score;
  e.pass = 4321;
  e.comment = std::move(comment);
  e.received_at = 1'800'000'000 + score;
  return e;
}

std::unique_ptr<Storage> Open(const std::string& uri) {
  auto s = MakeStorage(uri);
  s->Open();
  return s;
}

TEST(PostgresStorage, InstancesStartingTogetherMigrateOnce) {
  const std::string uri = PgScratch::Shared().NewDatabase();
  std::vector<std::unique_ptr<Storage>> instances(4);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (auto& instance : instances) {
    threads.emplace_back([&] {
      try {
        instance = Open(uri);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(failures.load(), 0);
  EXPECT_EQ(PgScratch::Query(uri, "SELECT string_agg(version::text, ',') FROM schema_version"), "1");
  EXPECT_EQ(instances[0]->EngineName(), "postgresql");
}

TEST(PostgresStorage, MigratesAVersionZeroDatabaseAndRefusesANewerOne) {
  const std::string uri = PgScratch::Shared().NewDatabase();
  PgScratch::Query(uri, "CREATE TABLE schema_version (version integer NOT NULL);"
                        "INSERT INTO schema_version VALUES (0)");
  EXPECT_EQ(Open(uri)->Insert(MakeEntry(4, "さぶろう", 20000)), InsertResult::kInserted);
  EXPECT_EQ(PgScratch::Query(uri, "SELECT version FROM schema_version"), "1");

  PgScratch::Query(uri, "UPDATE schema_version SET version = 999");
  auto s = MakeStorage(uri);
  try {
    s->Open();
    ADD_FAILURE() << "a newer schema was opened";
  } catch (const StorageUnavailable& e) {
    ADD_FAILURE() << "a newer schema is no passing outage: " << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("999"), std::string::npos) << e.what();
  }
}

// Two instances on one database take the same entries at the same time, as a
// load balancer may send a resent entry to the other server.
TEST(PostgresStorage, TwoInstancesStoreEachEntryOnceAndSeeEachOthersChanges) {
  const std::string uri = PgScratch::Shared().NewDatabase();
  auto a = Open(uri);
  auto b = Open(uri);
  std::atomic<int> inserted{0}, duplicates{0}, unavailable{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    Storage* instance = (t % 2 == 0 ? a : b).get();
    threads.emplace_back([&, instance] {
      for (int i = 0; i < 40; ++i) {
        switch (instance->Insert(MakeEntry(3, "n" + std::to_string(i), 1000 + i % 7, "c" + std::to_string(i)))) {
          case InsertResult::kInserted: ++inserted; break;
          case InsertResult::kDuplicate: ++duplicates; break;
          case InsertResult::kUnavailable: ++unavailable; break;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(inserted.load(), 40);
  EXPECT_EQ(duplicates.load(), 7 * 40);
  EXPECT_EQ(unavailable.load(), 0);

  const auto from_a = a->Best(3, 100), from_b = b->Best(3, 100);
  ASSERT_EQ(from_a.size(), 40u);
  ASSERT_EQ(from_b.size(), 40u);
  for (std::size_t i = 0; i < from_a.size(); ++i) {
    EXPECT_EQ(from_a[i].id, from_b[i].id);
    if (i > 0) {
      EXPECT_TRUE(from_a[i - 1].entry.score > from_a[i].entry.score ||
                  (from_a[i - 1].entry.score == from_a[i].entry.score && from_a[i - 1].id < from_a[i].id));
    }
  }

  // A page cached by one instance is rebuilt after the other stores an entry,
  // and only then.
  const std::int64_t before = b->ChangeVersion();
  EXPECT_EQ(a->Insert(MakeEntry(1, "はなこ", 7000, "<b>&'\"")), InsertResult::kInserted);
  const std::int64_t after = b->ChangeVersion();
  EXPECT_NE(after, before);
  EXPECT_EQ(a->Insert(MakeEntry(1, "はなこ", 7000, "<b>&'\"")), InsertResult::kDuplicate);
  EXPECT_EQ(b->ChangeVersion(), after) << "a duplicate changes nothing the pages show";
  const auto best = b->Best(1, 10);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].entry.name, "はなこ");
  EXPECT_EQ(best[0].entry.comment, "<b>&'\"");
  EXPECT_EQ(best[0].entry.pass, 4321);
  EXPECT_EQ(best[0].entry.received_at, 1'800'007'000);
}

// Entries written together travel as array literals: texts with the
// characters that mean something there come back exactly.
TEST(PostgresStorage, TextsComeBackExactlyFromAGroupOfEntries) {
  const std::string uri = PgScratch::Shared().NewDatabase();
  auto s = Open(uri);
  const std::vector<std::string> texts = {"", "NULL", "\"", "\\", "a,b", "{x}", "\\\"}{,", " 空白 ", "'); DROP TABLE entries;--",
                                          "ｻﾊﾞｲﾊﾞﾙ～ー"};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&, i] {
      EXPECT_EQ(s->Insert(MakeEntry(4, texts[i].empty() ? "x" : texts[i], 500 + static_cast<int>(i), texts[i])),
                InsertResult::kInserted);
    });
  }
  for (auto& t : threads) t.join();
  const auto best = s->Best(4, 100);
  ASSERT_EQ(best.size(), texts.size());
  for (const StoredEntry& e : best) {
    const std::string& text = texts[static_cast<std::size_t>(e.entry.score - 500)];
    EXPECT_EQ(e.entry.comment, text);
    EXPECT_EQ(e.entry.name, text.empty() ? "x" : text);
  }
}

TEST(PostgresStorage, AnUnreachableDatabaseRefusesToOpen) {
  auto s = MakeStorage("postgresql://hebikagi@/hebikagi?host=/nonexistent-hk-socket-dir&connect_timeout=2");
  EXPECT_THROW(s->Open(), StorageUnavailable);
}

TEST(PostgresStorage, TheLogShowsTheAddressWithoutItsPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://ranking:s3cret@db.example:5433/ranking", "postgresql://ranking:***@db.example:5433/ranking"},
      {"postgres://ranking@db/ranking?sslmode=require&password=s3cret&connect_timeout=3",
       "postgres://ranking@db/ranking?sslmode=require&password=***&connect_timeout=3"},
      {"postgresql:///ranking?host=/run/postgresql", "postgresql:///ranking?host=/run/postgresql"},
      {"postgresql://a:b@c@host/db", "postgresql://a:***@host/db"},
      {"data/ranking.sqlite3", "data/ranking.sqlite3"},
  };
  for (const auto& [given, logged] : cases) EXPECT_EQ(DatabaseForLog(given), logged) << given;
}

// The database stops under a running instance: entries are refused (the game
// keeps them), nothing stored before is lost, and the same instance works again
// once the database is back.
TEST(PostgresStorage, AStoppedDatabaseIsUnavailableThenRecoversWithoutReopen) {
  PgScratch server(/*durable=*/true);
  auto s = Open(server.uri());
  ASSERT_EQ(s->Insert(MakeEntry(2, "まえ", 3000)), InsertResult::kInserted);
  const std::int64_t version = s->ChangeVersion();

  server.Halt();
  EXPECT_EQ(s->Insert(MakeEntry(2, "あいだ", 3100)), InsertResult::kUnavailable);
  EXPECT_EQ(s->Insert(MakeEntry(2, "あいだ", 3100)), InsertResult::kUnavailable);
  EXPECT_THROW(s->Best(2, 10), StorageUnavailable);
  EXPECT_THROW(s->ChangeVersion(), StorageUnavailable);

  server.Resume();
  // Reconnection attempts are spaced a little apart: poll until one is made.
  InsertResult r = InsertResult::kUnavailable;
  for (int i = 0; i < 200 && r == InsertResult::kUnavailable; ++i) {
    r = s->Insert(MakeEntry(2, "あと", 3200));
    if (r == InsertResult::kUnavailable) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(r, InsertResult::kInserted);
  EXPECT_EQ(s->Insert(MakeEntry(2, "あいだ", 3100)), InsertResult::kInserted);
  const auto best = s->Best(2, 10);
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].entry.name, "あと");
  EXPECT_EQ(best[1].entry.name, "あいだ");
  EXPECT_EQ(best[2].entry.name, "まえ");
  EXPECT_NE(s->ChangeVersion(), version);
}

}  // namespace
}  // namespace hk::ranking_server
