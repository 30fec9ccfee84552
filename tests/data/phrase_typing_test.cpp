// Every reading of the phrase table can be typed to its end with ordinary
// romaji, key by key through the keystroke judge, without a single miss.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/phrases.h"
#include "game/game_state.h"
#include "text/cp932.h"
#include "typing/judge.h"

namespace hk {
namespace {

// Spellings a player would use for one kana, or for a kana with the small
// kana after it.
const std::map<std::u16string, std::string>& Spellings() {
  static const std::map<std::u16string, std::string> table = {
      {u"あ", "a"},    {u"い", "i"},    {u"う", "u"},    {u"え", "e"},    {u"お", "o"},
      {u"か", "ka"},   {u"き", "ki"},   {u"く", "ku"},   {u"け", "ke"},   {u"こ", "ko"},
      {u"が", "ga"},   {u"ぎ", "gi"},   {u"ぐ", "gu"},   {u"げ", "ge"},   {u"ご", "go"},
      {u"さ", "sa"},   {u"し", "shi"},  {u"す", "su"},   {u"せ", "se"},   {u"そ", "so"},
      {u"ざ", "za"},   {u"じ", "ji"},   {u"ず", "zu"},   {u"ぜ", "ze"},   {u"ぞ", "zo"},
      {u"た", "ta"},   {u"ち", "chi"},  {u"つ", "tsu"},  {u"て", "te"},   {u"と", "to"},
      {u"だ", "da"},   {u"ぢ", "di"},   {u"づ", "du"},   {u"で", "de"},   {u"ど", "do"},
      {u"な", "na"},   {u"に", "ni"},   {u"ぬ", "nu"},   {u"ね", "ne"},   {u"の", "no"},
      {u"は", "ha"},   {u"ひ", "hi"},   {u"ふ", "fu"},   {u"へ", "he"},   {u"ほ", "ho"},
      {u"ば", "ba"},   {u"び", "bi"},   {u"ぶ", "bu"},   {u"べ", "be"},   {u"ぼ", "bo"},
      {u"ぱ", "pa"},   {u"ぴ", "pi"},   {u"ぷ", "pu"},   {u"ぺ", "pe"},   {u"ぽ", "po"},
      {u"ま", "ma"},   {u"み", "mi"},   {u"む", "mu"},   {u"め", "me"},   {u"も", "mo"},
      {u"や", "ya"},   {u"ゆ", "yu"},   {u"よ", "yo"},
      {u"ら", "ra"},   {u"り", "ri"},   {u"る", "ru"},   {u"れ", "re"},   {u"ろ", "ro"},
      {u"わ", "wa"},   {u"を", "wo"},   {u"ヴ", "vu"},
      {u"ぁ", "xa"},   {u"ぃ", "xi"},   {u"ぅ", "xu"},   {u"ぇ", "xe"},   {u"ぉ", "xo"},
      {u"ゃ", "xya"},  {u"ゅ", "xyu"},  {u"ょ", "xyo"},  {u"ゎ", "xwo"},
      {u"ー", "-"},    {u"～", "~"},    {u"、", ","},    {u"。", "."},
      {u"きゃ", "kya"}, {u"きゅ", "kyu"}, {u"きょ", "kyo"}, {u"ぎゃ", "gya"}, {u"ぎゅ", "gyu"},
      {u"ぎょ", "gyo"}, {u"しゃ", "sha"}, {u"しゅ", "shu"}, {u"しょ", "sho"}, {u"しぇ", "she"},
      {u"じゃ", "ja"},  {u"じゅ", "ju"},  {u"じょ", "jo"},  {u"じぇ", "je"},  {u"ちゃ", "cha"},
      {u"ちゅ", "chu"}, {u"ちょ", "cho"}, {u"ちぇ", "che"}, {u"にゃ", "nya"}, {u"にゅ", "nyu"},
      {u"にょ", "nyo"}, {u"ひゃ", "hya"}, {u"ひゅ", "hyu"}, {u"ひょ", "hyo"}, {u"びゃ", "bya"},
      {u"びゅ", "byu"}, {u"びょ", "byo"}, {u"ぴゃ", "pya"}, {u"ぴゅ", "pyu"}, {u"ぴょ", "pyo"},
      {u"みゃ", "mya"}, {u"みゅ", "myu"}, {u"みょ", "myo"}, {u"りゃ", "rya"}, {u"りゅ", "ryu"},
      {u"りょ", "ryo"}, {u"ふぁ", "fa"},  {u"ふぃ", "fi"},  {u"ふぇ", "fe"},  {u"ふぉ", "fo"},
      {u"てぃ", "thi"}, {u"でぃ", "dhi"}, {u"でゅ", "dhu"}, {u"うぃ", "wi"},  {u"うぇ", "we"},  {u"うぉ", "who"},
      {u"いぇ", "ye"},  {u"とぅ", "twu"}, {u"どぅ", "dwu"},
      {u"ヴぁ", "va"},  {u"ヴぃ", "vi"},  {u"ヴぇ", "ve"},  {u"ヴぉ", "vo"},
  };
  return table;
}

// The spelling of the kana (or kana pair) at `pos`, and how many reading
// characters it covers; empty when the character is not a kana.
std::pair<std::string, std::size_t> SpellAt(const std::u16string& reading, std::size_t pos) {
  if (pos + 1 < reading.size()) {
    auto it = Spellings().find(reading.substr(pos, 2));
    if (it != Spellings().end()) return {it->second, 2};
  }
  auto it = Spellings().find(reading.substr(pos, 1));
  if (it != Spellings().end()) return {it->second, 1};
  return {"", 1};
}

// Keys for a whole reading: っ doubles the next consonant where the table
// has that pair ("kka") and is "xtu" elsewhere; ん is a single n before a
// consonant that pairs with it ("kanji") and "nn" elsewhere; ASCII
// characters are typed as themselves.
std::string RomajiFor(const std::u16string& reading) {
  const std::string doubled = "bcdfghjkmpqrstvwyz";
  const std::string afterN = "bcdfghjklmpqrstvwxz";
  std::string keys;
  for (std::size_t pos = 0; pos < reading.size();) {
    char16_t c = reading[pos];
    if (c < 0x80) {
      keys += static_cast<char>(c);
      ++pos;
      continue;
    }
    if (c == u'っ' || c == u'ん') {
      std::string next = pos + 1 < reading.size() ? SpellAt(reading, pos + 1).first : "";
      const std::string& pairs = c == u'っ' ? doubled : afterN;
      if (!next.empty() && pairs.find(next[0]) != std::string::npos) {
        keys += c == u'っ' ? next[0] : 'n';
      } else {
        keys += c == u'っ' ? "xtu" : "nn";
      }
      ++pos;
      continue;
    }
    auto [spelling, length] = SpellAt(reading, pos);
    if (spelling.empty()) return "";  // no spelling known: reported by the caller
    keys += spelling;
    pos += length;
  }
  return keys;
}

TEST(PhraseTyping, KeySequenceBuilderSpellsPairRules) {
  EXPECT_EQ(RomajiFor(u"かんじ"), "kanji");
  EXPECT_EQ(RomajiFor(u"こんな"), "konnna");
  EXPECT_EQ(RomajiFor(u"きっぷ"), "kippu");
  EXPECT_EQ(RomajiFor(u"しゅぎょう"), "shugyou");
  EXPECT_EQ(RomajiFor(u"ぼーなすUPのはなしかな?"), "bo-nasuUPnohanashikana?");
  EXPECT_EQ(RomajiFor(u"あっ"), "axtu");
}

TEST(PhraseTyping, EveryReadingTypesToItsEndWithoutAMiss) {
  for (int pair = 0; pair < kPhraseTableSize / 2; ++pair) {
    std::string_view display = PhraseTable[2 * pair];
    std::string_view reading = PhraseTable[2 * pair + 1];
    SCOPED_TRACE("pair " + std::to_string(pair) + ": " + Cp932ToUtf8Lossy(display) + " / " +
                 Cp932ToUtf8Lossy(reading));
    std::u16string reading16 = Cp932ToUtf16Lossy(reading);
    std::string keys = RomajiFor(reading16);
    ASSERT_FALSE(keys.empty()) << "the test knows no spelling for a character of this reading";

    GameState s;
    s.Scene = scenePlay;
    s.PlayPhase = phaseTyping;
    s.Clock = 60000;
    s.Round = 1;
    s.PhraseMissDivisor = 1;
    s.RemainingReading = reading16;
    std::size_t typed = 0;
    for (; typed < keys.size() && s.Scene == scenePlay; ++typed) {
      JudgeKey(s, static_cast<std::uint8_t>(keys[typed]));
      ASSERT_EQ(s.MissCount, 0) << "miss at key " << typed << " of \"" << keys << "\"";
    }
    EXPECT_EQ(typed, keys.size()) << "the phrase ended before its last key";
    EXPECT_TRUE(s.RemainingReading.empty());
    EXPECT_EQ(s.Scene, sceneNextPhrase);
    EXPECT_EQ(s.Round, 2);
  }
}

}  // namespace
}  // namespace hk
