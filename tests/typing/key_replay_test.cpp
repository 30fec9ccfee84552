// The romaji-replay line format: parsing with its escapes and errors, and the
// per-key output lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "typing/key_replay.h"

namespace hk {
namespace {

TEST(KeyReplay, ParsesModeReadingAndEscapedKeys) {
  const KeyReplayParse p = ParseKeyReplayLine("2\tか〜ー\tk\\ba\\r\\t\\\\\\x41\\xfFz");
  ASSERT_TRUE(p.Replay) << p.Error;
  EXPECT_EQ(p.Replay->Mode, 2);
  // The wave dash comes back from code page 932 as the fullwidth tilde.
  EXPECT_EQ(p.Replay->Reading, u"か\uFF5E\u30FC");
  EXPECT_EQ(p.Replay->Keys, std::string("k\ba\r\t\\A\xFFz"));

  const KeyReplayParse empty = ParseKeyReplayLine("0\tあ\t");
  ASSERT_TRUE(empty.Replay);
  EXPECT_EQ(empty.Replay->Keys, "");
}

TEST(KeyReplay, RejectsMalformedLines) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "three"},
      {"0\tあ", "three"},
      {"0\tあ\ta\tb", "three"},
      {"4\tあ\ta", "mode"},
      {"01\tあ\ta", "mode"},
      {"\tあ\ta", "mode"},
      {"0\t\ta", "empty reading"},
      {"0\t\xC3\ta", "UTF-8"},
      {"0\t\xED\xA0\x80\ta", "UTF-8"},        // a surrogate
      {"0\t\xF0\x9F\x90\x8D\ta", "code page 932"},  // U+1F40D
      {"0\tあ\ta\\", "end"},
      {"0\tあ\t\\q", "\\q"},
      {"0\tあ\t\\x4", "hex"},
      {"0\tあ\t\\xg0", "hex"},
  };
  for (const auto& [line, reason] : cases) {
    const KeyReplayParse p = ParseKeyReplayLine(line);
    EXPECT_FALSE(p.Replay) << line;
    EXPECT_NE(p.Error.find(reason), std::string::npos) << line << " gave: " << p.Error;
  }
}

TEST(KeyReplay, PrintsTheStateAfterEachKeyAndStopsAtTheEnd) {
  const KeyReplayParse p = ParseKeyReplayLine("1\tかん\tkq\\bannka");
  ASSERT_TRUE(p.Replay);
  const std::vector<std::string> expected = {
      "0\tk\tかん\t0\t60000\t1",
      "0\tkq\tかん\t0\t60000\t1",
      "0\tk\tかん\t0\t60000\t1",
      "2\t\tん\t120\t60000\t8",
      "0\tn\tん\t120\t60000\t1",
      "2\t\t\t1440\t60000\t2",  // 120 + 120 + bonus 600 x 2; the k and a are not judged
  };
  EXPECT_EQ(ReplayKeys(*p.Replay), expected);
}

}  // namespace
}  // namespace hk
