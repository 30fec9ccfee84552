#include "typing/romaji_table.h"

#include <algorithm>
#include <vector>

namespace hk {

// Spelling rows in table order: kana result, then its spellings. "ヴ" is the
// katakana U+30F4; the marks are "ー" U+30FC, "～" U+FF5E (fullwidth tilde),
// "、" U+3001 and "。" U+3002.
const std::array<RomajiRow, RomajiRowCount> RomajiTable = {{
    // Vowels
    {u"あ", {"a"}},
    {u"い", {"i", "yi"}},
    {u"う", {"u"}},
    {u"え", {"e"}},
    {u"お", {"o"}},
    // Small vowels
    {u"ぁ", {"la", "xa"}},
    {u"ぃ", {"li", "xi"}},
    {u"ぅ", {"lu", "xu"}},
    {u"ぇ", {"le", "xe"}},
    {u"ぉ", {"lo", "xo"}},
    // い and う with a small vowel
    {u"いぇ", {"ye"}},
    {u"うぁ", {"wha"}},
    {u"うぃ", {"whi", "wi"}},
    {u"うぇ", {"whe", "we"}},
    {u"うぉ", {"who"}},
    // か column
    {u"か", {"ka", "ca"}},
    {u"き", {"ki"}},
    {u"く", {"ku", "cu", "qu"}},
    {u"け", {"ke"}},
    {u"こ", {"ko", "co"}},
    // が column
    {u"が", {"ga"}},
    {u"ぎ", {"gi"}},
    {u"ぐ", {"gu"}},
    {u"げ", {"ge"}},
    {u"ご", {"go"}},
    // き with a small kana
    {u"きゃ", {"kya"}},
    {u"きぃ", {"kyi"}},
    {u"きゅ", {"kyu"}},
    {u"きぇ", {"kye"}},
    {u"きょ", {"kyo"}},
    // く with a small kana
    {u"くゃ", {"qya"}},
    {u"くゅ", {"qyu"}},
    {u"くょ", {"qyo"}},
    {u"くぁ", {"qwa", "qa"}},
    {u"くぃ", {"qwi", "qi"}},
    {u"くぅ", {"qwu"}},
    {u"くぇ", {"qwe", "qe"}},
    {u"くぉ", {"qwo", "qo"}},
    // ぎ with a small kana
    {u"ぎゃ", {"gya"}},
    {u"ぎぃ", {"gyi"}},
    {u"ぎゅ", {"gyu"}},
    {u"ぎぇ", {"gye"}},
    {u"ぎょ", {"gyo"}},
    // ぐ with a small kana
    {u"ぐぁ", {"gwa"}},
    {u"ぐぃ", {"gwi"}},
    {u"ぐぅ", {"gwu"}},
    {u"ぐぇ", {"gwe"}},
    {u"ぐぉ", {"gwo"}},
    // さ column
    {u"さ", {"sa"}},
    {u"し", {"si", "shi"}},
    {u"す", {"su"}},
    {u"せ", {"se"}},
    {u"そ", {"so"}},
    // ざ column
    {u"ざ", {"za"}},
    {u"じ", {"zi", "ji"}},
    {u"ず", {"zu"}},
    {u"ぜ", {"ze"}},
    {u"ぞ", {"zo"}},
    // し with a small kana
    {u"しゃ", {"sya", "sha"}},
    {u"しぃ", {"syi"}},
    {u"しゅ", {"syu", "shu"}},
    {u"しぇ", {"sye", "she"}},
    {u"しょ", {"syo", "sho"}},
    // す with a small kana
    {u"すぁ", {"swa"}},
    {u"すぃ", {"swi"}},
    {u"すぅ", {"swu"}},
    {u"すぇ", {"swe"}},
    {u"すぉ", {"swo"}},
    // じ with a small kana
    {u"じゃ", {"zya", "ja", "jya"}},
    {u"じぃ", {"zyi", "jyi"}},
    {u"じゅ", {"zyu", "ju", "jyu"}},
    {u"じぇ", {"zye", "je", "jye"}},
    {u"じょ", {"zyo", "jo", "jyo"}},
    // た column
    {u"た", {"ta"}},
    {u"ち", {"ti", "chi"}},
    {u"つ", {"tu", "tsu"}},
    {u"て", {"te"}},
    {u"と", {"to"}},
    // Small つ
    {u"っ", {"ltu", "xtu"}},
    // だ column
    {u"だ", {"da"}},
    {u"ぢ", {"di"}},
    {u"づ", {"du"}},
    {u"で", {"de"}},
    {u"ど", {"do"}},
    // ち with a small kana
    {u"ちゃ", {"tya", "cha", "cya"}},
    {u"ちぃ", {"tyi", "cyi"}},
    {u"ちゅ", {"tyu", "chu", "cyu"}},
    {u"ちぇ", {"tye", "che", "cye"}},
    {u"ちょ", {"tyo", "cho", "cyo"}},
    // つ with a small kana
    {u"つぁ", {"tsa"}},
    {u"つぃ", {"tsi"}},
    {u"つぇ", {"tse"}},
    {u"つぉ", {"tso"}},
    // て with a small kana
    {u"てゃ", {"tha"}},
    {u"てぃ", {"thi"}},
    {u"てゅ", {"thu"}},
    {u"てぇ", {"the"}},
    {u"てょ", {"tho"}},
    // と with a small kana
    {u"とぁ", {"twa"}},
    {u"とぃ", {"twi"}},
    {u"とぇ", {"twe"}},
    {u"とぅ", {"twu"}},
    {u"とぉ", {"two"}},
    // ぢ with a small kana
    {u"ぢゃ", {"dya"}},
    {u"ぢぃ", {"dyi"}},
    {u"ぢゅ", {"dyu"}},
    {u"ぢぇ", {"dye"}},
    {u"ぢょ", {"dyo"}},
    // で with a small kana
    {u"でゃ", {"dha"}},
    {u"でぃ", {"dhi"}},
    {u"でゅ", {"dhu"}},
    {u"でぇ", {"dhe"}},
    {u"でょ", {"dho"}},
    // ど with a small kana
    {u"どぁ", {"dwa"}},
    {u"どぃ", {"dwi"}},
    {u"どぅ", {"dwu"}},
    {u"どぇ", {"dwe"}},
    {u"どぉ", {"dwo"}},
    // な column
    {u"な", {"na"}},
    {u"に", {"ni"}},
    {u"ぬ", {"nu"}},
    {u"ね", {"ne"}},
    {u"の", {"no"}},
    // に with a small kana
    {u"にゃ", {"nya"}},
    {u"にぃ", {"nyi"}},
    {u"にゅ", {"nyu"}},
    {u"にぇ", {"nye"}},
    {u"にょ", {"nyo"}},
    // は column
    {u"は", {"ha"}},
    {u"ひ", {"hi"}},
    {u"ふ", {"hu", "fu"}},
    {u"へ", {"he"}},
    {u"ほ", {"ho"}},
    // ば column
    {u"ば", {"ba"}},
    {u"び", {"bi"}},
    {u"ぶ", {"bu"}},
    {u"べ", {"be"}},
    {u"ぼ", {"bo"}},
    // ぱ column
    {u"ぱ", {"pa"}},
    {u"ぴ", {"pi"}},
    {u"ぷ", {"pu"}},
    {u"ぺ", {"pe"}},
    {u"ぽ", {"po"}},
    // ひ with a small kana
    {u"ひゃ", {"hya"}},
    {u"ひぃ", {"hyi"}},
    {u"ひゅ", {"hyu"}},
    {u"ひぇ", {"hye"}},
    {u"ひょ", {"hyo"}},
    // ふ with a small kana
    {u"ふゃ", {"fya"}},
    {u"ふゅ", {"fyu"}},
    {u"ふょ", {"fyo"}},
    {u"ふぁ", {"fwa", "fa"}},
    {u"ふぃ", {"fwi", "fi", "fyi"}},
    {u"ふぅ", {"fwu"}},
    {u"ふぇ", {"fwe", "fe", "fye"}},
    {u"ふぉ", {"fwo", "fo"}},
    // び with a small kana
    {u"びゃ", {"bya"}},
    {u"びぃ", {"byi"}},
    {u"びゅ", {"byu"}},
    {u"びぇ", {"bye"}},
    {u"びょ", {"byo"}},
    // ヴ and ヴ with a small kana
    {u"\u30F4ぁ", {"va"}},
    {u"\u30F4ぃ", {"vi"}},
    {u"\u30F4", {"vu"}},
    {u"\u30F4ぇ", {"ve"}},
    {u"\u30F4ぉ", {"vo"}},
    {u"\u30F4ゃ", {"vya"}},
    {u"\u30F4ぃ", {"vyi"}},
    {u"\u30F4ゅ", {"vyu"}},
    {u"\u30F4ぇ", {"vye"}},
    {u"\u30F4ょ", {"vyo"}},
    // ぴ with a small kana
    {u"ぴゃ", {"pya"}},
    {u"ぴぃ", {"pyi"}},
    {u"ぴゅ", {"pyu"}},
    {u"ぴぇ", {"pye"}},
    {u"ぴょ", {"pyo"}},
    // ま column
    {u"ま", {"ma"}},
    {u"み", {"mi"}},
    {u"む", {"mu"}},
    {u"め", {"me"}},
    {u"も", {"mo"}},
    // み with a small kana
    {u"みゃ", {"mya"}},
    {u"みぃ", {"myi"}},
    {u"みゅ", {"myu"}},
    {u"みぇ", {"mye"}},
    {u"みょ", {"myo"}},
    // や column
    {u"や", {"ya"}},
    {u"ゆ", {"yu"}},
    {u"よ", {"yo"}},
    // Small ゃ, ゅ, ょ
    {u"ゃ", {"lya", "xya"}},
    {u"ゅ", {"lyu", "xyu"}},
    {u"ょ", {"lyo", "xyo"}},
    // ら column
    {u"ら", {"ra"}},
    {u"り", {"ri"}},
    {u"る", {"ru"}},
    {u"れ", {"re"}},
    {u"ろ", {"ro"}},
    // り with a small kana
    {u"りゃ", {"rya"}},
    {u"りぃ", {"ryi"}},
    {u"りゅ", {"ryu"}},
    {u"りぇ", {"rye"}},
    {u"りょ", {"ryo"}},
    // わ, small ゎ, を
    {u"わ", {"wa"}},
    {u"ゎ", {"lwo", "xwo"}},
    {u"を", {"wo"}},
    // ん
    {u"ん", {"nn", "xn"}},
    // Marks: ー, ～, 、, 。
    {u"\u30FC", {"-"}},
    {u"\uFF5E", {"~"}},
    {u"\u3001", {","}},
    {u"\u3002", {"."}},
}};

const std::array<std::string_view, 18> DoubledConsonantPairs = {
    "bb", "cc", "dd", "ff", "gg", "hh", "jj", "kk", "mm",
    "pp", "qq", "rr", "ss", "tt", "vv", "ww", "yy", "zz",
};

const std::array<std::string_view, 19> NConsonantPairs = {
    "nb", "nc", "nd", "nf", "ng", "nh", "nj", "nk", "nl", "nm",
    "np", "nq", "nr", "ns", "nt", "nv", "nw", "nx", "nz",
};

namespace {

struct SpellingEntry {
  std::string_view Spelling;
  std::u16string_view Kana;
  bool operator<(const SpellingEntry& other) const { return Spelling < other.Spelling; }
};

// Every spelling with its row's kana, sorted by spelling for lookup.
const std::vector<SpellingEntry>& SpellingIndex() {
  static const std::vector<SpellingEntry> index = [] {
    std::vector<SpellingEntry> entries;
    for (const RomajiRow& row : RomajiTable) {
      for (std::string_view s : row.Spellings) {
        if (!s.empty()) entries.push_back({s, row.Kana});
      }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  return index;
}

}  // namespace

std::optional<std::u16string_view> LookupSpelling(std::string_view buffer) {
  const auto& index = SpellingIndex();
  const auto it = std::lower_bound(index.begin(), index.end(), SpellingEntry{buffer, {}});
  if (it == index.end() || it->Spelling != buffer) return std::nullopt;
  return it->Kana;
}

bool IsDoubledConsonantPair(std::string_view buffer) {
  return std::find(DoubledConsonantPairs.begin(), DoubledConsonantPairs.end(), buffer) !=
         DoubledConsonantPairs.end();
}

bool IsNConsonantPair(std::string_view buffer) {
  return std::find(NConsonantPairs.begin(), NConsonantPairs.end(), buffer) != NConsonantPairs.end();
}

}  // namespace hk
