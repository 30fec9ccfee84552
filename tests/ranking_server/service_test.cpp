// The service's answers on a real SQLite file, without sockets: routes,
// methods, refusals, the entry limit, the stored-once rule and the pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ranking/entry_request.h"
#include "ranking_server/entry.h"
#include "ranking_server/service.h"
#include "records/records.h"
#include "text/cp932.h"

namespace hk::ranking_server {
namespace {

class ServiceTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, named by process id and test name, so concurrent runs and
  // successive tests never share a database file. The first remove_all clears whatever an
  // interrupted earlier run left behind.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("hk-service-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The storage is opened before the service is built on it. service_ is declared after
    // storage_, so it is also destroyed first.
    storage_ = MakeSqliteStorage((dir_ / "r.sqlite3").string());
    storage_->Open();
    ServiceOptions o;
    o.prefix = "/r/";
    o.entries_per_minute = 5;
    // The service reads the time through now_. A test moves to the next minute or day by changing
    // now_, without sleeping.
    o.now = [this] { return now_; };
    service_ = std::make_unique<Service>(*storage_, o);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Goes straight to Handle, with no socket. Entries sent from the default address share one count
  // under the limit of five a minute.
  Response Get(const std::string& target, const std::string& address = "192.0.2.1",
               const std::string& method = "GET") {
    return service_->Handle({method, target, address});
  }
  // The target the game requests for an entry (mode 0..3).
  static std::string Entry(int mode, const std::string& name, std::int32_t score, const std::string& comment = "") {
    // The check value is computed from the same score and mode, so these entries pass the check.
    // The path number is the mode plus one: Entry(0, ...) is stored and ranked under mode 1, which
    // the later Best(1, 100) calls rely on.
    return BuildEntryAddress("/r/", mode, Sjis(name), score, PassCode(score, mode), Sjis(comment));
  }

  std::filesystem::path dir_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<Service> service_;
  // A fixed start time keeps "today" and the minute of the entry count the same on every run.
  std::time_t now_ = 1'800'000'000;
};

TEST_F(ServiceTest, RoutesMethodsAndRefusedPaths) {
  // Mode numbers in paths run from 1 to 4: api mode=4 gives 200 while mode=5 gives 400, and
  // mode5.htm or /r/5/ gives 404. Any percent escape, even of a plain letter, and any empty or dot
  // segment is refused with 400 instead of being resolved.
  const struct {
    std::string method, target;
    int status;
  } cases[] = {
      {"GET", "/r/index.htm", 200},
      {"HEAD", "/r/index.htm", 200},
      {"GET", "/r/", 200},
      {"GET", "/r/mode3.htm", 200},
      {"GET", "/r/style.css", 200},
      {"GET", "/r/api/ranking?mode=4", 200},
      {"GET", "/r/api/ranking?mode=5", 400},
      {"GET", "/r/api/ranking", 400},
      {"POST", "/r/1/ranking.cgi", 405},
      {"PUT", "/r/index.htm", 405},
      {"DELETE", "/r/index.htm", 405},
      {"GET", "/index.htm", 404},
      {"GET", "/r/mode5.htm", 404},
      {"GET", "/r/5/ranking.cgi?command=entry", 404},
      {"GET", "/r/../etc/passwd", 400},
      {"GET", "/r/%2e%2e/etc/passwd", 400},
      {"GET", "/r/%69ndex.htm", 400},
      {"GET", "/r//index.htm", 400},
      {"GET", "/r/./index.htm", 400},
      {"GET", "/r/1/ranking.cgi?command=entry&name=a&score=1&pass_s=2&comment=[*]", 400},
  };
  for (const auto& c : cases) {
    // Streaming the method and the target names the failing row of the table.
    EXPECT_EQ(Get(c.target, "192.0.2.9", c.method).status, c.status) << c.method << ' ' << c.target;
  }
  const Response r = Get("/r/index.htm");
  EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
  bool csp = false;
  for (const auto& [k, v] : r.headers) {
    // The policy must deny everything by default and name no script source at all. A later header
    // with the same name overwrites the flag.
    if (k == "Content-Security-Policy") csp = v.starts_with("default-src 'none'") && v.find("script") == std::string::npos;
  }
  EXPECT_TRUE(csp) << "pages carry a policy that allows no script";
  const Response m = Get("/r/1/ranking.cgi", "192.0.2.9", "POST");
  bool allow = false;
  // A 405 must say which methods are allowed. The |= keeps the flag set once any header matches.
  for (const auto& [k, v] : m.headers) allow |= k == "Allow" && v == "GET, HEAD";
  EXPECT_TRUE(allow);
}

TEST_F(ServiceTest, StoresOnceAnswersTheResendAndListsEscaped) {
  EXPECT_EQ(Get(Entry(0, "たろう", 12345, "<script>alert(1)</script>")).status, 200);
  // Three mode-0 submissions, one of them an identical resend, leave two stored rows in mode 1.
  // The mode-3 entry goes to mode 4 and is not counted here.
  EXPECT_EQ(Get(Entry(0, "たろう", 12345, "<script>alert(1)</script>")).status, 200) << "a resend is answered 200";
  EXPECT_EQ(Get(Entry(0, "はなこ\"'&", 23456, "'; DROP TABLE entries; --")).status, 200);
  EXPECT_EQ(Get(Entry(3, "じろう", 50000)).status, 200);
  EXPECT_EQ(storage_->Best(1, 100).size(), 2u);

  const std::string page = *Get("/r/index.htm").body;
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  // No raw "<script" anywhere shows two things: entered text is escaped, and the page itself
  // carries no script element.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("はなこ&quot;&#39;&amp;"), std::string::npos);
  EXPECT_NE(page.find("&#39;; DROP TABLE entries; --"), std::string::npos);
  // はなこ (23456) above たろう (12345), both today, mode 4 on the same page.
  EXPECT_LT(page.find("はなこ"), page.find("たろう"));
  // The top row is marked today because its received time equals now_.
  EXPECT_NE(page.find("<tr class=\"today\"><td class=\"place\">1.</td><td class=\"name\">はなこ"), std::string::npos);
  EXPECT_NE(page.find("じろう"), std::string::npos);
  // Grades by the mode's ladder: 23456 is "C6" in 初級, 50000 is "D6" in ｻﾊﾞｲﾊﾞﾙ.
  EXPECT_NE(page.find("<td class=\"score\">23456</td><td class=\"grade\">C6</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"score\">50000</td><td class=\"grade\">D6</td>"), std::string::npos);

  const std::string mode4 = *Get("/r/mode4.htm").body;
  EXPECT_NE(mode4.find("じろう"), std::string::npos);
  EXPECT_EQ(mode4.find("たろう"), std::string::npos) << "a mode's page shows only that mode";

  const std::string json = *Get("/r/api/ranking?mode=1").body;
  EXPECT_NE(json.find("\"place\":1,\"name\":\"はなこ\\\"'\\u0026\",\"score\":23456,\"grade\":\"C6\""),
            std::string::npos) << json;
  EXPECT_NE(json.find("\\u003cscript\\u003e"), std::string::npos);
}

TEST_F(ServiceTest, PagesAreCachedAndRebuiltWhenAnEntryOrTheDayChanges) {
  const auto first = Get("/r/index.htm").body;
  // Two reads with nothing changed between them must give equal bodies.
  EXPECT_EQ(Get("/r/index.htm").body, first) << "an unchanged ranking is served from the cache";
  ASSERT_EQ(Get(Entry(1, "みどり", 30000)).status, 200);
  const auto second = Get("/r/index.htm").body;
  EXPECT_NE(second, first);
  EXPECT_NE(second->find("みどり"), std::string::npos);
  EXPECT_NE(second->find("class=\"today\""), std::string::npos);
  // The next day the same entry is no longer marked as today's.
  now_ += 24 * 3600;
  // No entry arrives here, yet the page must change, because which rows count as today depends on
  // now_.
  const auto next_day = Get("/r/index.htm").body;
  EXPECT_NE(next_day->find("みどり"), std::string::npos);
  EXPECT_EQ(next_day->find("<tr class=\"today\">"), std::string::npos);
}

TEST_F(ServiceTest, TheEntryLimitCountsPerAddressAndMinute) {
  // Names and scores all differ, so none is taken as a duplicate. All five come from the default
  // address within one minute.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Get(Entry(0, "n" + std::to_string(i), 100 + i)).status, 200) << i;
  const Response refused = Get(Entry(0, "late", 200));
  EXPECT_EQ(refused.status, 429);
  // Another address still gets 200 while the first one is at its limit.
  EXPECT_EQ(Get(Entry(0, "other", 300), "192.0.2.2").status, 200) << "another address has its own count";
  EXPECT_EQ(Get("/r/index.htm").status, 200) << "pages are not limited";
  // Sixty seconds later the first address may enter again, and the entry refused before is
  // accepted now.
  now_ += 60;
  EXPECT_EQ(Get(Entry(0, "late", 200)).status, 200);
  for (const auto& e : storage_->Best(1, 100)) EXPECT_NE(e.entry.score, 0);
  // The five entries, the other address's one and the late one make 7, all in mode 1.
  EXPECT_EQ(storage_->Best(1, 100).size(), 7u) << "the refused entry was not stored";
}

TEST(ServicePrefix, OnlyPlainPrefixesAreAccepted) {
  // A valid prefix begins and ends with a slash and has no empty, dot, percent-escaped or spaced
  // segment. "/" on its own passes.
  EXPECT_TRUE(Service::ValidPrefix("/"));
  EXPECT_TRUE(Service::ValidPrefix("/r/"));
  EXPECT_TRUE(Service::ValidPrefix("/hebikagi/ranking-1/"));
  for (const char* bad : {"", "r/", "/r", "//", "/r//x/", "/../", "/r/./", "/r%2f/", "/r x/"}) {
    EXPECT_FALSE(Service::ValidPrefix(bad)) << bad;
  }
}

}  // namespace
}  // namespace hk::ranking_server
