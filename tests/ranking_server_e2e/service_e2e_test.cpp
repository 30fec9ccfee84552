// The real service on loopback, driven by the game's own submission logic
// and HTTP client (the code the dialog runs), by raw sockets for abuse, and
// by headless Chromium for the page.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "ranking/entry_request.h"
#include "ranking/platform/http_client.h"
#include "ranking/ranking_address.h"
#include "ranking/submission.h"
#ifdef HEBIKAGI_POSTGRESQL
#include "ranking_pg/pg_scratch.h"
#endif
#include "records/records.h"
#include "server_process.h"
#include "support/quiet_submission_view.h"
#include "text/cp932.h"

namespace hk {
namespace {

using test::QuietSubmissionView;
using test::RawExchange;
using test::RawGet;
using test::ServerProcess;

class ServiceEndToEnd : public ::testing::Test {
 protected:
  // db_ names a file that does not exist yet; the server creates it when it starts.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("hk-e2e-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    db_ = dir_ / "ranking.sqlite3";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Sends the records' sendable best scores through the game's dialog logic.
  static std::vector<std::string> SendAsTheGame(const std::string& base, Records& records, const std::string& name,
                                                const std::string& comment) {
    // Drives the dialog's steps: FormCreate, then the name and comment typed into Edit1 and Edit2
    // as CP932, then Button1Click to send. The returned messages are the boxes the view would have
    // shown.
    QuietSubmissionView view;
    CurlHttpClient http;
    // The addresses as the game takes them from "--ranking URL".
    const SubmissionSettings settings =
        ChooseRankingSettings(DefaultSubmissionSettings(), "", RankingBaseAddress(base), nullptr);
    // The page address is the base with index.htm appended.
    EXPECT_EQ(settings.page_address, base + "index.htm");
    SubmissionPresenter presenter(records, view, http, settings);
    presenter.FormCreate();
    view.edits[Control::kEdit1] = Sjis(name);
    view.edits[Control::kEdit2] = Sjis(comment);
    presenter.Button1Click();
    return view.messages;
  }

  // Each listed mode gets its score and the matching check value. Every other mode keeps a zero
  // score and gets pass 1.
  static Records Sendable(std::initializer_list<std::pair<int, std::int32_t>> scores) {
    Records r;
    for (const auto& [mode, score] : scores) {
      r.SubmitScores[mode] = score;
      r.PassValues[mode] = PassCode(score, mode);
    }
    for (int m = 0; m < kModeCount; ++m) {
      if (r.SubmitScores[m] == 0) r.PassValues[m] = 1;  // not sendable
    }
    return r;
  }

  // Returns only the body; the status is not checked.
  static std::string Page(int port, const std::string& target = "/r/index.htm") {
    return RawGet(port, target).body;
  }

  std::filesystem::path dir_;
  std::filesystem::path db_;
};

// The cases that hold on every engine built in: db_ is then a fresh
// PostgreSQL database instead of a file.
class ServiceOnEngine : public ServiceEndToEnd, public ::testing::WithParamInterface<std::string> {
 protected:
  // The temporary directory is still made, but db_ now names a new PostgreSQL database.
  void SetUp() override {
    ServiceEndToEnd::SetUp();
#ifdef HEBIKAGI_POSTGRESQL
    if (GetParam() == "postgresql") db_ = test::PgScratch::Shared().NewDatabase();
#endif
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, ServiceOnEngine,
                         ::testing::Values("sqlite"
#ifdef HEBIKAGI_POSTGRESQL
                                           , "postgresql"
#endif
                                           ),
                         [](const auto& info) { return info.param; });

TEST_P(ServiceOnEngine, TheGameSendsTheServiceStoresOnceAndKeepsAcrossRestart) {
  ServerProcess server(db_);
  // Modes 0 and 2 are sendable.
  Records records = Sendable({{0, 12345}, {2, 45678}});
  const auto messages = SendAsTheGame(server.base(), records, "たろう", "はじめまして");
  ASSERT_EQ(messages.size(), 2u) << "one success box per sent mode";
  EXPECT_TRUE(messages[0].starts_with(Sjis("初級 送信成功です！"))) << Cp932ToUtf8Lossy(messages[0]);
  EXPECT_TRUE(messages[1].starts_with(Sjis("上級 送信成功です！")));
  // After a successful send, the game sets the check value of each sent mode to 0.
  EXPECT_EQ(records.PassValues[0], 0);
  EXPECT_EQ(records.PassValues[2], 0);

  // The same entry again (a lost success box) is answered 200 and kept once.
  CurlHttpClient http;
  // The resend is built by hand from the same fields the dialog sent.
  const std::string again =
      BuildEntryAddress(server.base(), 0, Sjis("たろう"), 12345, PassCode(12345, 0), Sjis("はじめまして"));
  const HttpReply resend = http.Get(again);
  EXPECT_TRUE(IsSuccessReply(resend)) << resend.status;
  // A wrong check value is refused with 400, which the game does not count as sent.
  const HttpReply refused =
      http.Get(BuildEntryAddress(server.base(), 1, Sjis("にせもの"), 99999, PassCode(99999, 1) + 1, ""));
  // The check value is one above the right one. Mode 1 goes to /r/2/, which is the 400 line the
  // log must show below.
  EXPECT_EQ(refused.status, 400);

  std::string json = Page(server.port(), "/r/api/ranking?mode=1");
  EXPECT_NE(json.find("\"name\":\"たろう\",\"score\":12345"), std::string::npos) << json;
  // Looks for a second occurrence after the first one.
  EXPECT_EQ(json.find("たろう", json.find("たろう") + 1), std::string::npos) << "stored once";
  const std::string page = Page(server.port());
  EXPECT_NE(page.find("たろう"), std::string::npos);
  EXPECT_NE(page.find("45678"), std::string::npos);
  EXPECT_EQ(page.find("にせもの"), std::string::npos) << "a refused entry is never shown";

  // SIGTERM must lead to a clean exit with status 0.
  const int status = server.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << server.Log();
  const std::string log = server.Log();
  EXPECT_NE(log.find("GET /r/1/ranking.cgi 200"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /r/2/ranking.cgi 400"), std::string::npos) << log;
  EXPECT_NE(log.find("wrong check value"), std::string::npos) << "the refusal is logged with its reason";
  EXPECT_EQ(log.find("はじめまして"), std::string::npos) << "the log holds paths without queries";

  // A new process on the same database must still show both entries.
  ServerProcess restarted(db_);
  const std::string after = Page(restarted.port());
  EXPECT_NE(after.find("たろう"), std::string::npos);
  EXPECT_NE(after.find("45678"), std::string::npos);
}

TEST_P(ServiceOnEngine, AnEntryAnswered200SurvivesKillMinus9) {
  std::string target;
  {
    ServerProcess server(db_);
    // An entry under mode 3, which mode4.htm shows.
    target = BuildEntryAddress("/r/", 3, Sjis("きえない"), 77777, PassCode(77777, 3), Sjis("kill -9"));
    ASSERT_EQ(RawGet(server.port(), target).status, 200);
    // SIGKILL right after the 200 means no shutdown code runs, so the entry must already be kept
    // when it is answered.
    const int status = server.Stop(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  ServerProcess restarted(db_);
  EXPECT_NE(Page(restarted.port(), "/r/mode4.htm").find("きえない"), std::string::npos);
  // Answered 200 again as a duplicate; the check below finds the name only once.
  EXPECT_EQ(RawGet(restarted.port(), target).status, 200) << "the resend after the restart is a duplicate";
  const std::string json = Page(restarted.port(), "/r/api/ranking?mode=4");
  EXPECT_EQ(json.find("きえない", json.find("きえない") + 1), std::string::npos);
}

TEST_F(ServiceEndToEnd, AFullDiskAnswers503AndLeavesTheDatabaseWhole) {
  { ServerProcess create(db_); }  // the schema, written without a limit
  std::vector<std::string> accepted;
  int unavailable = 0;
  {
    // With --entries-per-minute 0 the test expects only 200 or 503, never 429, even across
    // thousands of entries from one address. The 256 KiB limit applies to every file the server
    // writes.
    ServerProcess server(db_, {"--entries-per-minute", "0"}, 256 * 1024);
    // A 40-byte comment makes each row larger, so the limit is reached sooner.
    const std::string comment(40, 'x');
    // Stops after three refusals or 3000 entries. Names and scores all differ, so no entry is a
    // duplicate.
    for (int i = 0; i < 3000 && unavailable < 3; ++i) {
      const std::string name = "n" + std::to_string(i);
      const int status =
          RawGet(server.port(), BuildEntryAddress("/r/", 0, name, 1000 + i, PassCode(1000 + i, 0), comment)).status;
      if (status == 200) {
        accepted.push_back(name);
      } else {
        EXPECT_EQ(status, 503) << i;
        ++unavailable;
      }
    }
    EXPECT_EQ(unavailable, 3) << "the file limit was never reached";
    EXPECT_GT(accepted.size(), 10u) << "entries were stored until the limit";
    EXPECT_NE(server.Log().find("503"), std::string::npos);
    EXPECT_EQ(RawGet(server.port(), "/r/index.htm").status, 200) << "the pages still show what is stored";
    // The server is killed rather than stopped, so the file is checked as the failure left it.
    server.Stop(SIGKILL);
  }
  ASSERT_FALSE(accepted.empty());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  // integrity_check returns a single row reading "ok" when the file is whole.
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_stmt* count = nullptr;
  // The row count must equal the number of entries answered 200.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM entries", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), static_cast<int>(accepted.size()))
      << "every entry answered 200 is kept, no refused one is";
  sqlite3_finalize(count);
  sqlite3_close(db);
}

TEST_F(ServiceEndToEnd, AbuseGetsAClearRefusal) {
  // Three entries a minute and a 3 s timeout, for the checks below.
  ServerProcess server(db_, {"--entries-per-minute", "3", "--timeout", "3"});
  const int port = server.port();

  // An oversized request line and oversized headers.
  EXPECT_EQ(RawGet(port, "/r/index.htm?" + std::string(9000, 'a')).status, 414);
  // A single 9000-byte header is refused with 431.
  EXPECT_EQ(RawExchange(port, "GET /r/index.htm HTTP/1.0\r\nX-Big: " + std::string(9000, 'b') + "\r\n\r\n").status,
            431);
  // A far larger head is refused by the library before it reaches us.
  const int huge = RawGet(port, "/r/" + std::string(40000, 'c')).status;
  EXPECT_TRUE(huge == 414 || huge == 431) << huge;

  // Other methods, traversal, percent tricks.
  EXPECT_EQ(RawExchange(port, "POST /r/1/ranking.cgi HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc").status, 405);
  // Traversal is refused both written out and percent-encoded.
  EXPECT_EQ(RawGet(port, "/r/../../etc/passwd").status, 400);
  EXPECT_EQ(RawGet(port, "/r/%2e%2e/%2e%2e/etc/passwd").status, 400);
  EXPECT_EQ(RawGet(port, "/nothing").status, 404);

  // The entry limit: three a minute from one address, then 429.
  for (int i = 0; i < 3; ++i) {
    // The names begin with "<script>" so the page check below can see them escaped. Each entry has
    // its own score.
    const auto t = BuildEntryAddress("/r/", 0, Sjis("<script>" + std::to_string(i)), 1000 + i,
                                     PassCode(1000 + i, 0), "");
    EXPECT_EQ(RawGet(port, t).status, 200) << server.Log();
  }
  // A fourth entry from the same address within the same minute.
  EXPECT_EQ(RawGet(port, BuildEntryAddress("/r/", 0, "x", 999, PassCode(999, 0), "")).status, 429);
  const std::string page = Page(port);
  EXPECT_NE(page.find("&lt;script&gt;0"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);

  // A slow drip: one byte every 300 ms, of the head or of a body, is cut off
  // after the request time (two thirds of --timeout 3, so 2 s), long before
  // the 40 bytes are through.
  const auto drip = [port](const std::string& start) {
    // With no start the head is sent one byte at a time. With start, the whole head goes at once
    // and the body follows byte by byte. The head is 44 bytes, so all 40 dripped bytes fall inside
    // it and it is never complete. While the server stays silent each byte waits 300 ms, so 40
    // bytes take about 12 s, well past the 2 s request time.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::size_t{0};
    if (!start.empty()) send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    const std::string head = "GET /r/index.htm HTTP/1.1\r\nHost: x\r\nX-Drip: ";
    std::size_t sent = 0;
    for (int i = 0; i < 40; ++i) {
      const char c = start.empty() && i < static_cast<int>(head.size()) ? head[static_cast<std::size_t>(i)] : 'd';
      if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
      ++sent;
      pollfd p{fd, POLLIN, 0};
      // A reply from the server is read; a close or an error ends the drip.
      if (poll(&p, 1, 300) > 0) {
        char buf[256];
        if (recv(fd, buf, sizeof buf, 0) <= 0) break;
      }
    }
    close(fd);
    // The number of bytes sent before the server stopped taking them; 40 means the server never
    // cut the connection off.
    return sent;
  };
  EXPECT_LT(drip(""), 40u) << "a head sent slowly is cut off";
  EXPECT_LT(drip("GET /r/index.htm HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n"), 40u)
      << "a body sent slowly is cut off";
  // The server logs each cutoff.
  EXPECT_NE(server.Log().find("cut off"), std::string::npos) << server.Log();
}

// Runs a command, returns its standard output; its standard error goes to `err`.
std::string RunCommand(const std::string& command, const std::filesystem::path& err) {
  // The shell redirection sends stderr to the file, while stdout is read whole from the pipe.
  std::string out;
  FILE* p = popen((command + " 2>" + err.string()).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST_F(ServiceEndToEnd, ThePageLoadsInHeadlessChromiumWithoutScriptOrPolicyErrors) {
  // The test is skipped when chromium is not on PATH.
  if (system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
  ServerProcess server(db_);
  // One entry per mode, the last named "<script>". The index page shows all four modes.
  const std::pair<int, std::string> names[] = {{0, "たろう"}, {1, "はなこ"}, {2, "ｹﾝｼﾞ"}, {3, "<script>"}};
  for (const auto& [mode, name] : names) {
    ASSERT_EQ(RawGet(server.port(), BuildEntryAddress("/r/", mode, Sjis(name), 45678, PassCode(45678, mode),
                                                      Sjis("よろしく")))
                  .status,
              200);
  }
  // A fresh profile in the temporary directory and no background traffic. Logging to stderr lets
  // the checks below see console and policy errors.
  const std::string flags =
      "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --disable-dev-shm-usage "
      "--enable-logging=stderr --v=0 --user-data-dir=" + (dir_ / "profile").string() + " ";
  const std::string url = server.base() + "index.htm";
  // --dump-dom prints the document as loaded.
  const std::string dom = RunCommand(flags + "--dump-dom " + url, dir_ / "dom.err");
  EXPECT_NE(dom.find("ヘビ鍵 オンラインランキング"), std::string::npos) << dom.substr(0, 500);
  EXPECT_NE(dom.find("たろう"), std::string::npos);
  EXPECT_NE(dom.find("はなこ"), std::string::npos);
  EXPECT_NE(dom.find("ｹﾝｼﾞ"), std::string::npos);
  EXPECT_NE(dom.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(dom.find("<script"), std::string::npos) << "the name stays text";

  const std::filesystem::path shot = dir_ / "ranking.png";
  RunCommand(flags + "--hide-scrollbars --window-size=800,900 --screenshot=" + shot.string() + " " + url,
      dir_ / "shot.err");
  // A PNG larger than 1000 bytes shows that something was drawn.
  EXPECT_TRUE(std::filesystem::exists(shot) && std::filesystem::file_size(shot) > 1000);
  // HK_KEEP_SCREENSHOT names a path where a copy is kept.
  if (const char* keep = std::getenv("HK_KEEP_SCREENSHOT")) std::filesystem::copy_file(shot, keep,
      std::filesystem::copy_options::overwrite_existing);

  // Neither run may log a policy violation, a refused load or an uncaught error.
  for (const char* err : {"dom.err", "shot.err"}) {
    std::ifstream in(dir_ / err);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    EXPECT_EQ(text.find("Content Security Policy"), std::string::npos) << text;
    EXPECT_EQ(text.find("Refused to"), std::string::npos) << text;
    EXPECT_EQ(text.find("Uncaught"), std::string::npos) << text;
  }
  // The page and its style sheet were fetched from the service.
  const std::string log = server.Log();
  // The server log must show both the page and the style sheet being fetched.
  EXPECT_NE(log.find("GET /r/index.htm 200"), std::string::npos);
  EXPECT_NE(log.find("GET /r/style.css 200"), std::string::npos) << "the style sheet passes the policy";
}

}  // namespace
}  // namespace hk

namespace hk {
namespace {

TEST(RankingProgram, HelpVersionAndBadArguments) {
  // --help must list every option and exit with 0.
  const std::string program = HK_RANKING_SERVER;
  std::string out;
  FILE* p = popen((program + " --help 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  for (const char* option : {"--listen", "--db", "--prefix", "--entries-per-minute", "--timeout"}) {
    EXPECT_NE(out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(system((program + " --version >/dev/null").c_str()), 0);
  // A malformed listen address, a prefix with no slashes or with a dot-dot segment, zero threads,
  // an unknown option and a stray argument must each exit with status 2.
  for (const char* bad : {"--listen nowhere", "--prefix r", "--prefix /../", "--threads 0", "--bogus", "stray"}) {
    const int status = system((program + " " + bad + " 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << bad;
  }
}

}  // namespace
}  // namespace hk
