// The built-in romaji table: the spelling rows that turn a whole romaji
// buffer into kana, the doubled consonants that give "っ" and the n-consonant
// pairs that give "ん". Constant data, read only by the romaji matcher.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace hk {

// One spelling row: a kana result (one kana, or a kana and a small kana, as
// UTF-16 code units) and its 1 to 3 spellings. Unused spelling slots are empty.
struct RomajiRow {
  std::u16string_view Kana;
  std::array<std::string_view, 3> Spellings;

  constexpr std::size_t SpellingCount() const {
    std::size_t n = 0;
    for (std::string_view s : Spellings) n += s.empty() ? 0 : 1;
    return n;
  }
};

inline constexpr std::size_t RomajiRowCount = 210;
inline constexpr std::size_t RomajiSpellingCount = 265;

extern const std::array<RomajiRow, RomajiRowCount> RomajiTable;

// Two-letter buffers that type "っ" and keep their second letter.
extern const std::array<std::string_view, 18> DoubledConsonantPairs;

// Two-letter buffers that type "ん" and keep their second letter.
extern const std::array<std::string_view, 19> NConsonantPairs;

// The one spelling longer than three letters: "ltsu" types "っ". Its first
// three letters wait for the fourth instead of being a miss.
inline constexpr std::string_view LongSmallTsuSpelling = "ltsu";
inline constexpr std::u16string_view SmallTsu = u"\u3063";  // っ
inline constexpr std::u16string_view SyllabicN = u"\u3093";  // ん

// The kana of the spelling row whose spelling equals the whole buffer
// (exact, case-sensitive), or nothing. Does not know "ltsu".
std::optional<std::u16string_view> LookupSpelling(std::string_view buffer);

bool IsDoubledConsonantPair(std::string_view buffer);
bool IsNConsonantPair(std::string_view buffer);

}  // namespace hk
