// Typed characters from key presses, straight from the keyboard layout and
// never through an input method: a player whose IME is switched to Japanese
// still types romaji into the game. Knows the US and the Japanese layouts.
#pragma once

#include <cstdint>
#include <optional>

namespace hk {

enum class KeyboardLayout { Us, Japanese };

struct KeyPress {
  // The key's unshifted character as the layout gives it (a..z, digits,
  // punctuation), or one of the named keys below.
  int sym = 0;
  bool shift = false;
  bool capsLock = false;
  bool roKey = false;  // the Japanese "ろ" key, which gives \ and _ with Shift
};

// Named keys with no printable character of their own.
inline constexpr int kKeyBackspace = 0x08;
inline constexpr int kKeyTab = 0x09;
inline constexpr int kKeyEnter = 0x0D;

// The 8-bit code the character handler receives for a key press, or nullopt
// when the key types nothing.
std::optional<std::uint8_t> TypedCharacter(const KeyPress& key, KeyboardLayout layout);

// The virtual-key code the key-down handler receives for an SDL key code.
// The keypad's 4, 6, 8, 2 and "." with NumLock off are the arrow keys and
// Delete, as on the desktop the game comes from; keypad Enter is Enter.
std::uint16_t VirtualKey(std::int32_t sdlKeycode, bool numLock);
// The character a keypad key types (the same on every layout), or nullopt
// for any other key and for the keypad's digits and "." with NumLock off.
std::optional<std::uint8_t> KeypadCharacter(std::int32_t sdlKeycode, bool numLock);

}  // namespace hk
