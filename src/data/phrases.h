// The built-in typing material: 390 phrases (display text, reading) in three
// sets of rising difficulty, the names of the title menu entries, and the
// grade of a score. All texts are code page 932 byte strings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hk {

inline constexpr std::int32_t PhrasesPerMode = 130;
inline constexpr int kPhraseSets = 3;
inline constexpr int kPhraseTableSize = 2 * kPhraseSets * PhrasesPerMode;  // 780

// Element 2i is the display text of pair i, element 2i + 1 its reading.
extern const std::array<std::string_view, kPhraseTableSize> PhraseTable;

// "初級", "中級", "上級", "ｻﾊﾞｲﾊﾞﾙ", "ランキング".
extern const std::array<std::string_view, 5> ModeNames;

// "--", "E0".."E9", "D0".."S9" or "SS" on the ladder of `mode` (0..3).
std::string RankGrade(std::int32_t score, std::int32_t mode);

}  // namespace hk
