// The real hebikagi-ranking on PostgreSQL: two instances behind one address
// sharing one database, and a database that stops under a running service.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ranking/entry_request.h"
#include "ranking_pg/pg_scratch.h"
#include "ranking_server_e2e/server_process.h"
#include "records/records.h"

namespace hk {
namespace {

using test::PgScratch;
using test::RawGet;
using test::ServerProcess;

std::string Entry(int mode, const std::string& name, std::int32_t score, const std::string& comment = "") {
  return BuildEntryAddress("/r/", mode, name, score, PassCode(score, mode), comment);
}

// How often `"name":"<name>"` appears in a mode's JSON view.
int Listed(const std::string& json, const std::string& name) {
  const std::string key = "\"name\":\"" + name + "\"";
  int n = 0;
  for (auto at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) ++n;
  return n;
}

TEST(PostgresEndToEnd, TwoInstancesTakeTheSameEntriesAtOnceStoreEachOnceAndShowTheSamePages) {
  const std::string db = PgScratch::Shared().NewDatabase();
  const std::vector<std::string> unlimited = {"--entries-per-minute", "0"};
  ServerProcess a(db, unlimited);
  ServerProcess b(db, unlimited);

  // Every entry goes through both instances at the same moment, as a player's
  // resend may reach the other server behind the balancer.
  constexpr int kEntries = 60;
  std::atomic<int> ok{0}, other{0};
  std::vector<std::thread> senders;
  for (const ServerProcess* instance : {&a, &b}) {
    for (int half = 0; half < 2; ++half) {
      senders.emplace_back([&, instance, half] {
        for (int i = half; i < kEntries; i += 2) {
          const int status = RawGet(instance->port(), Entry(i % 4, "p" + std::to_string(i), 1000 + i)).status;
          (status == 200 ? ok : other)++;
        }
      });
    }
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(ok.load(), 2 * kEntries);
  EXPECT_EQ(other.load(), 0) << a.Log() << b.Log();
  EXPECT_EQ(PgScratch::Query(db, "SELECT count(*) FROM entries"), std::to_string(kEntries));

  for (int mode = 1; mode <= 4; ++mode) {
    const std::string target = "/r/api/ranking?mode=" + std::to_string(mode);
    const std::string from_a = RawGet(a.port(), target).body, from_b = RawGet(b.port(), target).body;
    EXPECT_EQ(from_a, from_b) << "mode " << mode;
    for (int i = mode - 1; i < kEntries; i += 4) EXPECT_EQ(Listed(from_a, "p" + std::to_string(i)), 1) << i;
  }
  EXPECT_EQ(RawGet(a.port(), "/r/index.htm").body, RawGet(b.port(), "/r/index.htm").body);

  // Once one instance has answered 200, the other's page, cached a moment
  // before, already shows the entry.
  for (int i = 0; i < 5; ++i) {
    const std::string name = "q" + std::to_string(i);
    ASSERT_EQ(Listed(RawGet(b.port(), "/r/api/ranking?mode=2").body, name), 0);
    ASSERT_EQ(RawGet(a.port(), Entry(1, name, 5000 + i)).status, 200);
    EXPECT_EQ(Listed(RawGet(b.port(), "/r/api/ranking?mode=2").body, name), 1) << name;
    EXPECT_NE(RawGet(b.port(), "/r/index.htm").body.find(name), std::string::npos) << name;
  }
}

TEST(PostgresEndToEnd, ADatabaseStoppedMidRunAnswers503ThenTheServiceRecoversByItself) {
  PgScratch server(/*durable=*/true);
  ServerProcess service(server.uri(), {"--entries-per-minute", "0"});
  const int port = service.port();
  ASSERT_EQ(RawGet(port, Entry(0, "before", 1111)).status, 200);
  ASSERT_EQ(RawGet(port, "/r/index.htm").status, 200);

  server.Halt();
  EXPECT_EQ(RawGet(port, Entry(0, "during", 2222)).status, 503);
  EXPECT_EQ(RawGet(port, Entry(0, "during", 2222)).status, 503);
  EXPECT_EQ(RawGet(port, "/r/api/ranking?mode=1").status, 503);

  server.Resume();
  // The service reconnects on a later request; poll until it has.
  int status = 503;
  for (int i = 0; i < 200 && status == 503; ++i) {
    status = RawGet(port, Entry(0, "during", 2222)).status;
    if (status == 503) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(status, 200) << service.Log();
  EXPECT_EQ(RawGet(port, Entry(0, "after", 3333)).status, 200);
  const std::string json = RawGet(port, "/r/api/ranking?mode=1").body;
  EXPECT_EQ(Listed(json, "before"), 1) << json;
  EXPECT_EQ(Listed(json, "during"), 1) << json;
  EXPECT_EQ(Listed(json, "after"), 1) << json;

  const int exit = service.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << "the same process served throughout";
  const std::string log = service.Log();
  EXPECT_NE(log.find("GET /r/1/ranking.cgi 503"), std::string::npos) << log;
  EXPECT_NE(log.find("connected again"), std::string::npos) << log;
}

}  // namespace
}  // namespace hk
