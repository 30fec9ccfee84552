// How the judge and the matcher read one typed byte: through code page 932,
// as a character on its own.
#pragma once

#include <cstdint>

namespace hk {

// The UTF-16 character of a single code page 932 byte: ASCII keeps its code,
// 0xA1..0xDF are the halfwidth katakana. A byte that cannot stand alone (a
// lead byte, an unassigned byte) gives U+FFFD, which no reading holds.
char16_t KeyCharacter(std::uint8_t key);

}  // namespace hk
