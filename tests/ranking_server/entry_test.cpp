// The entry request as the game builds it, and every way it can be wrong.
#include <gtest/gtest.h>

#include <string>

#include "ranking/entry_request.h"
#include "ranking_server/entry.h"
#include "records/records.h"
#include "text/cp932.h"

namespace hk::ranking_server {
namespace {

// The query of an entry exactly as the game's dialog sends it for mode
// number `mode` (everything after "?").
std::string GameQuery(int mode, const std::string& name_utf8, std::int32_t score, std::int32_t pass,
                      const std::string& comment_utf8) {
  // An empty prefix builds only the path and query; mode - 1 turns the 1-based mode number into
  // the game's 0-based index, and the texts are converted to code page 932 as the game stores
  // them.
  const std::string address = BuildEntryAddress("", mode - 1, Sjis(name_utf8), score, pass, Sjis(comment_utf8));
  // Everything after the first '?'.
  return address.substr(address.find('?') + 1);
}

std::string Valid(int mode = 2, std::int32_t score = 23456) {
  // The comment holds '&' and "<b>" so that the check proves encoded special characters come back
  // intact.
  return GameQuery(mode, "たろう", score, PassCode(score, mode - 1), "がんばった & <b>");
}

TEST(EntryCheck, TheGamesOwnRequestPassesAndDecodesToUtf8) {
  // The mode given to CheckEntry matches the mode the query was built for.
  const EntryCheck c = CheckEntry(2, Valid());
  ASSERT_TRUE(c.ok) << c.reason;
  EXPECT_EQ(c.entry.mode, 2);
  EXPECT_EQ(c.entry.name, "たろう");
  EXPECT_EQ(c.entry.comment, "がんばった & <b>");
  EXPECT_EQ(c.entry.score, 23456);
  EXPECT_EQ(c.entry.pass, PassCode(23456, 1));

  // Half-width katakana, an empty comment, a space, brackets encoded by a client.
  const std::string q = GameQuery(4, "ｻﾊﾞｲﾊﾞﾙ 王", 100, PassCode(100, 3), "");
  // The last three characters, the plain "[*]" marker, are replaced by its percent-encoded form,
  // which must also be accepted.
  const EntryCheck d = CheckEntry(4, q.substr(0, q.size() - 3) + "%5B*%5D");
  ASSERT_TRUE(d.ok) << d.reason;
  EXPECT_EQ(d.entry.name, "ｻﾊﾞｲﾊﾞﾙ 王");
  EXPECT_EQ(d.entry.comment, "");
}

TEST(EntryCheck, RefusesEveryMalformedOrFalseEntry) {
  // The pass code uses mode index 1, which is mode 2 on the server side, the mode every row is
  // checked against.
  const std::int32_t s = 23456;
  const std::string pass = std::to_string(PassCode(s, 1));
  // good_tail completes any query after its name field.
  const std::string good_tail = "&score=23456&pass_s=" + pass + "&comment=hi[*]";
  // Each row must be refused, and its reason must contain the given fragment.
  const struct {
    const char* what;
    std::string query;
    const char* reason;  // a part of the logged reason
  } cases[] = {
      {"no marker", "command=entry&name=a&score=23456&pass_s=" + pass + "&comment=hi", "[*]"},
      {"command missing", "name=a" + good_tail, "command: missing"},
      {"name missing", "command=entry" + good_tail, "name: missing"},
      {"score missing", "command=entry&name=a&pass_s=" + pass + "&comment=hi[*]", "score: missing"},
      {"pass missing", "command=entry&name=a&score=23456&comment=hi[*]", "pass_s: missing"},
      {"comment missing", "command=entry&name=a&score=23456&pass_s=" + pass + "[*]", "comment: missing"},
      {"name twice", "command=entry&name=a&name=b" + good_tail, "name: given twice"},
      {"score twice", "command=entry&name=a&score=23456" + good_tail, "score: given twice"},
      {"unknown field", "command=entry&x=1&name=a" + good_tail, "unknown field"},
      {"field without =", "command=entry&name" + good_tail, "without '='"},
      {"other command", "command=list&name=a" + good_tail, "command"},
      {"score beyond 32 bits", "command=entry&name=a&score=4294967296&pass_s=0&comment=[*]", "score: not"},
      {"score with plus", "command=entry&name=a&score=+23456&pass_s=" + pass + "&comment=[*]", "score: not"},
      {"score in hex", "command=entry&name=a&score=0x5BA0&pass_s=" + pass + "&comment=[*]", "score: not"},
      {"leading zero", "command=entry&name=a&score=023456&pass_s=" + pass + "&comment=[*]", "score: not"},
      {"pass not a number", "command=entry&name=a&score=23456&pass_s=12a&comment=[*]", "pass_s: not"},
      {"wrong check value", "command=entry&name=a&score=23457&pass_s=" + pass + "&comment=[*]", "check value"},
      {"zero score", "command=entry&name=a&score=0&pass_s=" + std::to_string(PassCode(0, 1)) + "&comment=[*]",
       "outside"},
      {"negative score",
       "command=entry&name=a&score=-5&pass_s=" + std::to_string(PassCode(-5, 1)) + "&comment=[*]", "outside"},
      {"score above the cap",
       "command=entry&name=a&score=" + std::to_string(ScoreCap(2) + 1) + "&pass_s=" +
           std::to_string(PassCode(ScoreCap(2) + 1, 1)) + "&comment=[*]",
       "outside"},
      {"bad code page 932 (lone lead byte)", "command=entry&name=%82" + good_tail, "code page 932"},
      {"bad percent escape", "command=entry&name=%G1" + good_tail, "percent"},
      {"cut percent escape", "command=entry&name=a" + good_tail.substr(0, good_tail.size() - 5) + "%8[*]",
       "percent"},
      {"raw byte that needs encoding", "command=entry&name=a<b" + good_tail, "percent-encoded"},
      {"empty name", "command=entry&name=" + good_tail, "name: 0 characters"},
      {"11-character name", "command=entry&name=" + FormEncode(Sjis("あいうえおかきくけこさ")) + good_tail,
       "name: 11 characters"},
      {"41-character comment",
       "command=entry&name=a&score=23456&pass_s=" + pass + "&comment=" + std::string(41, 'x') + "[*]",
       "comment: 41"},
      {"tab in the name", "command=entry&name=a%09b" + good_tail, "control"},
      {"newline in the comment", "command=entry&name=a&score=23456&pass_s=" + pass + "&comment=a%0Ab[*]",
       "control"},
      {"DEL in the name", "command=entry&name=a%7F" + good_tail, "control"},
  };
  // Every row is checked as a mode 2 entry.
  for (const auto& c : cases) {
    const EntryCheck r = CheckEntry(2, c.query);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.what << ": " << r.reason;
  }
  // The check value of another mode does not pass.
  EXPECT_FALSE(CheckEntry(3, Valid(2)).ok);
  // Ten characters and forty characters are still fine.
  EXPECT_TRUE(CheckEntry(2, GameQuery(2, "あいうえおかきくけこ", s, PassCode(s, 1), std::string(40, 'x'))).ok);
}

TEST(EntryCheck, TheScoreCapLeavesTheWholeGradeLadderReachable) {
  // The grade ladder's top ("SS") lies below each mode's cap, and the cap
  // itself is a valid entry while one point more is not.
  const std::int32_t ladder_top[] = {40000, 80000, 120000, 160000};
  for (int mode = 1; mode <= 4; ++mode) {
    EXPECT_GT(ScoreCap(mode), ladder_top[mode - 1]) << mode;
    EXPECT_LT(ScoreCap(mode), INT32_MAX) << mode;
    // Since the cap lies below INT32_MAX, cap + 1 below does not overflow.
    const std::int32_t cap = ScoreCap(mode);
    EXPECT_TRUE(CheckEntry(mode, GameQuery(mode, "a", cap, PassCode(cap, mode - 1), "")).ok) << mode;
    // One point above the cap is refused even with a matching pass code.
    EXPECT_FALSE(CheckEntry(mode, GameQuery(mode, "a", cap + 1, PassCode(cap + 1, mode - 1), "")).ok) << mode;
  }
}

}  // namespace
}  // namespace hk::ranking_server
