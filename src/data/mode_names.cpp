#include "data/phrases.h"

namespace hk {

// Code page 932 bytes of "初級", "中級", "上級", "ｻﾊﾞｲﾊﾞﾙ" (half-width
// katakana, one byte each) and "ランキング".
const std::array<std::string_view, 5> ModeNames = {
    std::string_view("\x8f\x89\x8b\x89", 4),
    std::string_view("\x92\x86\x8b\x89", 4),
    std::string_view("\x8f\xe3\x8b\x89", 4),
    std::string_view("\xbb\xca\xde\xb2\xca\xde\xd9", 7),
    std::string_view("\x83\x89\x83\x93\x83\x4c\x83\x93\x83\x4f", 10),
};

}  // namespace hk
