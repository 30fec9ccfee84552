/*
 * Maps one typed byte to a UTF-16 character through a 256-entry table, built once on first call by
 * decoding each byte alone with Cp932ToUtf16.
 */
#include "typing/key_character.h"

#include <array>
#include <string>

#include "text/cp932.h"

namespace hk {

char16_t KeyCharacter(std::uint8_t key) {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const auto u = Cp932ToUtf16(std::string(1, static_cast<char>(b)));
      t[b] = (u && u->size() == 1) ? (*u)[0] : u'\uFFFD';
    }
    return t;
  }();
  return table[key];
}

}  // namespace hk
