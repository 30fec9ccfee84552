/*
 * Drives CurlHttpClient against a LoopbackServer that plays canned HTTP replies, checking both the
 * exact bytes of each request and how each reply maps to an HttpReply outcome. The first and last
 * tests wire the client into a SubmissionPresenter with a QuietSubmissionView, so a send click
 * travels through the presenter, the client and the socket and comes back as changes to Records,
 * to the view's message list and to the presenter's phase. The table test covers status codes,
 * redirects up to five hops, scheme changes, unreadable status lines, and closed or silent
 * connections. Each test builds its own server, so request counts start at zero.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "ranking/platform/http_client.h"
#include "ranking/submission.h"
#include "records/records.h"
#include "support/quiet_submission_view.h"

namespace hk {
namespace {

using test::QuietSubmissionView;
using testing_support::LoopbackServer;

// A complete HTTP/1.0 reply with no Content-Length, so its body ends when the server closes the
// connection.
const std::string kOk = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>thanks</html>";

// Short limits so that a silent server ends a test quickly.
HttpLimits ShortLimits() {
  // With both limits at 1000 ms, a silent-server case ends in about a second; the large-body test
  // raises the total limit on a copy.
  HttpLimits limits;
  limits.connect_timeout_ms = 1000;
  limits.total_timeout_ms = 1000;
  return limits;
}

// The reply has an empty body and only a Location header, and the location may be a path or a full
// address, which lets the tests try relative, cross-host and other-scheme redirects.
std::string Redirect(const std::string& location) {
  return "HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
}

TEST(CurlHttpClient, SendsTheEntryRequestByteForByte) {
  LoopbackServer server({kOk});
  Records records;
  // Only mode 0 gets a matching pass code; every other mode gets its pass code plus one, which is
  // not sendable, so exactly one request is expected.
  records.SubmitScores[0] = 12345;
  records.PassValues[0] = PassCode(12345, 0);
  for (int m = 1; m < kModeCount; ++m) records.PassValues[m] = PassCode(0, m) + 1;  // not sendable

  QuietSubmissionView view;
  int pumps = 0;
  // pumps counts calls of the callback given to the client; this test does not check it.
  CurlHttpClient client([&pumps] { ++pumps; }, ShortLimits());
  // The mode number and "/ranking.cgi" are appended to the first setting, so "/hebikagi/mode"
  // becomes "/hebikagi/mode1/ranking.cgi" for mode 0, as the expected request line shows.
  SubmissionPresenter presenter(records, view, client,
                                {server.base() + "/hebikagi/mode", "http://127.0.0.1/index.htm"});
  // FormCreate runs before the edits are set, so the name and comment typed below replace whatever
  // it filled in.
  presenter.FormCreate();
  view.edits[Control::kEdit1] = "abc";
  view.edits[Control::kEdit2] = "hi";
  presenter.Button1Click();

  // The comment is followed by the literal "[*]" marker, and these plain ASCII values appear in
  // the query without escaping.
  const std::vector<std::string> expected = {
      "GET /hebikagi/mode1/ranking.cgi?command=entry&name=abc&score=12345&pass_s=" +
      std::to_string(PassCode(12345, 0)) +
      "&comment=hi[*] HTTP/1.0\r\n"
      "Host: 127.0.0.1\r\n"  // the port is not part of the Host line
      "Accept: text/html, text/plain, application/xhtml+xml, image/gif, image/jpeg\r\n"
      "Accept: image/png, image/x-xbitmap, application/octet-stream, */*\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n"
      "\r\n"};
  EXPECT_EQ(server.requests(), expected);
  // A successful send sets the mode's pass value to 0, so the same score cannot be sent again.
  EXPECT_EQ(records.PassValues[0], 0);
  EXPECT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(presenter.phase(), SubmissionPresenter::Phase::kSent);
}

struct ReplyCase {
  const char* what;
  std::vector<std::string> replies;
  HttpReply::Outcome outcome;
  int status;
  std::size_t requests;  // connections the server saw
};

TEST(CurlHttpClient, RepliesAndTheirOutcomes) {
  // Replies are served one per connection with the last repeating, so the single redirect in the
  // sixth-redirect row is seen six times over six connections before the client gives up; status
  // is checked only for kStatus rows.
  const ReplyCase cases[] = {
      {"success", {kOk}, HttpReply::Outcome::kStatus, 200, 1},
      {"not found", {"HTTP/1.0 404 Not Found\r\n\r\n"}, HttpReply::Outcome::kStatus, 404, 1},
      {"HTTP/1.1 reply", {"HTTP/1.1 201 Created\r\nConnection: close\r\n\r\n"}, HttpReply::Outcome::kStatus, 201, 1},
      {"relative redirect followed", {Redirect("/elsewhere/ok"), kOk}, HttpReply::Outcome::kStatus, 200, 2},
      {"303 is not followed", {"HTTP/1.0 303 See Other\r\nLocation: /x\r\n\r\n"}, HttpReply::Outcome::kStatus, 303, 1},
      {"redirect without Location", {"HTTP/1.0 301 Moved\r\n\r\n"}, HttpReply::Outcome::kStatus, 301, 1},
      {"five redirects are followed", {Redirect("/a"), Redirect("/b"), Redirect("/c"), Redirect("/d"), Redirect("/e"), kOk},
       HttpReply::Outcome::kStatus, 200, 6},
      {"a sixth redirect is an error", {Redirect("/loop")}, HttpReply::Outcome::kError, 0, 6},
      {"redirect to another scheme", {Redirect("ftp://127.0.0.1/x")}, HttpReply::Outcome::kError, 0, 1},
      {"no status line", {"Thank you\r\n\r\n"}, HttpReply::Outcome::kUnreadableStatus, 0, 1},
      {"status line without a code", {"HTTP/1.0 OK\r\n\r\n"}, HttpReply::Outcome::kUnreadableStatus, 0, 1},
      {"connection closed without a reply", {""}, HttpReply::Outcome::kError, 0, 1},
      {"silent server", {LoopbackServer::kSilent}, HttpReply::Outcome::kError, 0, 1},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(c.replies);
    // An empty callback: nothing is pumped while the client waits.
    CurlHttpClient client({}, ShortLimits());
    const HttpReply reply = client.Get(server.base() + "/mode1/ranking.cgi?command=entry");
    // reply.error is streamed so that a failing row shows the client's own reason.
    EXPECT_EQ(reply.outcome, c.outcome) << reply.error;
    if (c.outcome == HttpReply::Outcome::kStatus) {
      EXPECT_EQ(reply.status, c.status);
    }
    EXPECT_EQ(server.requests().size(), c.requests);
  }
}

TEST(CurlHttpClient, RedirectGoesToTheNewHostWithItsOwnHostLine) {
  LoopbackServer target({kOk});
  // The target is built first so that the redirect can name its port; the host name is "localhost"
  // rather than the address of the first server.
  LoopbackServer first({Redirect("http://localhost:" + std::to_string(target.port()) + "/moved?x=1")});
  CurlHttpClient client({}, ShortLimits());
  const HttpReply reply = client.Get(first.base() + "/mode2/ranking.cgi?a=b");
  EXPECT_EQ(reply.outcome, HttpReply::Outcome::kStatus);
  EXPECT_EQ(reply.status, 200);
  // ASSERT rather than EXPECT, because the check below indexes requests()[0].
  ASSERT_EQ(target.requests().size(), 1u);
  // Only the request line and the Host line are compared, cut at the first Accept header; the Host
  // line again carries no port.
  EXPECT_EQ(target.requests()[0].substr(0, target.requests()[0].find("\r\nAccept")),
            "GET /moved?x=1 HTTP/1.0\r\nHost: localhost");
}

TEST(CurlHttpClient, RefusedConnectionIsAnError) {
  CurlHttpClient client({}, ShortLimits());
  // ClosedPort's port has no listener, so the connect is refused at once instead of running into
  // the time limit.
  const HttpReply reply =
      client.Get("http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/mode1/ranking.cgi");
  EXPECT_EQ(reply.outcome, HttpReply::Outcome::kError);
}

TEST(CurlHttpClient, LargeBodyIsReadButOnlyTheCapKept) {
  // A 1 << 20 byte body, one mebibyte, with the end marked only by the server closing the
  // connection.
  LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\n" + std::string(1 << 20, 'x')});
  HttpLimits limits = ShortLimits();
  // Ten seconds lets the whole mebibyte be read rather than hitting the short limit.
  limits.total_timeout_ms = 10'000;
  CurlHttpClient client({}, limits);
  const HttpReply reply = client.Get(server.base() + "/mode1/ranking.cgi");
  EXPECT_EQ(reply.outcome, HttpReply::Outcome::kStatus);
  EXPECT_EQ(reply.status, 200);
  // 64 * 1024 = 65536 bytes are kept, while the status is still reported as a normal 200.
  EXPECT_EQ(client.last_body_size(), 64u * 1024u);
}

TEST(CurlHttpClient, SilentServerEndsTheSequenceWithTheFailureBox) {
  LoopbackServer server({LoopbackServer::kSilent});
  Records records;
  // All four modes are sendable, but the failure of the first ends the sequence, so the server
  // sees one request.
  for (int m = 0; m < kModeCount; ++m) records.PassValues[m] = PassCode(0, m);  // all four sendable
  QuietSubmissionView view;
  int pumps = 0;
  CurlHttpClient client([&pumps] { ++pumps; }, ShortLimits());
  SubmissionPresenter presenter(records, view, client, {server.base() + "/mode", "http://127.0.0.1/index.htm"});
  presenter.FormCreate();
  view.edits[Control::kEdit1] = "abc";
  view.edits[Control::kEdit2] = "hi";
  presenter.Button1Click();
  EXPECT_EQ(server.requests().size(), 1u);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0], SubmissionTexts::SendFailed());
  EXPECT_EQ(presenter.phase(), SubmissionPresenter::Phase::kFailed);
  EXPECT_GT(pumps, 0);  // the user interface kept running while the request waited
}

}  // namespace
}  // namespace hk
