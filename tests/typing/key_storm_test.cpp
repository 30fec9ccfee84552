// Long random key storms through the judge, with a new reading whenever a
// phrase ends (the clock may fall below zero; only the play scene ends a game
// by time): the buffer stays within its states, the reading only loses
// what MatchResult says, and the amounts move only as the result allows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/cp932.h"
#include "typing/romaji_table.h"
#include "typing_fixture.h"

namespace hk {
namespace {

bool BufferBetweenKeysIsValid(const std::string& buffer) {
  if (buffer == "lts") return true;  // waiting for the u of "ltsu"
  if (buffer.size() > 2) return false;
  for (char c : buffer) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// The next phrase as the game sets it up, or a new game after the last one.
void NextPhrase(GameState& s, const std::u16string& reading) {
  if (s.PlayPhase != phaseTyping) {
    s = test::PlayState(reading, s.Mode);
    return;
  }
  s.Scene = scenePlay;
  s.RemainingReading = reading;
  s.RomajiBuffer.clear();
  s.Clock = 60000;
  s.PhraseMissDivisor = 1;
  s.PhraseBonus = 0;
}

// Keys that type the reading's first character: a spelling of its row, or
// the character's own code page 932 byte.
std::string KeysForFirstCharacter(const std::u16string& reading) {
  for (const RomajiRow& row : RomajiTable) {
    if (row.Kana == reading.substr(0, 1)) return std::string(row.Spellings[0]);
  }
  if (reading[0] == u'\u3063') return "xtu";
  return Utf16ToCp932Lossy(reading.substr(0, 1));
}

TEST(KeyStorm, RandomKeysKeepTheJudgesInvariants) {
  const std::vector<std::u16string> readings = {
      u"かんじ", u"きゃっと", u"こんな", u"ヴぃーなす", u"Dれっくす", u"て～、。", u"ぁゎをん", u"12ab",
      u"っっ", u"ぢゅ\\", u"ｱｲ", u"ふぃるむ", u"うぇぶ", u"あ", u"ん", u"っ", u"ー", u"x",
  };
  // Half the keys are any byte, the others mostly letters that make kana,
  // and now and then the right spelling, so that phrases get completed too.
  const std::string typing = "aiueokstnhmyrwgzdbpfjlxvcq-~,.\b";
  std::mt19937 random(20261217);
  std::size_t next = 0;
  for (int mode = 0; mode < 4; ++mode) {
    GameState s = test::PlayState(readings[next++ % readings.size()], mode);
    int completed = 0;
    std::string pending;
    for (int i = 0; i < 10000; ++i) {
      const std::uint32_t r = random();
      if (i >= 256 && pending.empty() && s.RomajiBuffer.empty() && r % 8 == 0) {
        pending = KeysForFirstCharacter(s.RemainingReading);
      }
      std::uint8_t key = static_cast<std::uint8_t>(typing[(r >> 8) % typing.size()]);
      if (i < 256) {
        key = static_cast<std::uint8_t>(i);  // every byte at least once
      } else if (!pending.empty()) {
        key = static_cast<std::uint8_t>(pending[0]);
        pending.erase(0, 1);
      } else if (r & 1) {
        key = static_cast<std::uint8_t>(r >> 8);
      }
      const GameState before = s;
      JudgeKey(s, key);
      ASSERT_TRUE(BufferBetweenKeysIsValid(s.RomajiBuffer)) << "buffer '" << s.RomajiBuffer << "' after key " << int(key);
      ASSERT_GE(s.MatchResult, 0);
      ASSERT_LE(s.MatchResult, 3);
      const std::size_t consumed = s.MatchResult >= 2 ? s.MatchResult - 1 : 0;
      ASSERT_EQ(s.RemainingReading, before.RemainingReading.substr(consumed)) << "key " << int(key);
      ASSERT_EQ(s.Clock, before.Clock - (s.MatchResult == 1 ? 3000 : 0));
      if (s.MatchResult == 0) {
        ASSERT_EQ(s.Score, before.Score);
      }
      if (s.RemainingReading.empty()) {
        ASSERT_EQ(s.Scene, sceneNextPhrase);
        ++completed;
      }
      if (s.MatchResult == 1) pending.clear();
      if (s.Scene == sceneNextPhrase) NextPhrase(s, readings[next++ % readings.size()]);
    }
    EXPECT_GT(completed, 20) << "mode " << mode;
  }
}

}  // namespace
}  // namespace hk
