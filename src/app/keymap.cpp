/*
 * Turns key presses into the codes the game's handlers take. TypedCharacter reads a character from
 * per-layout tables, VirtualKey gives a key-down code, and KeypadCharacter gives a keypad
 * character; the main window tries KeypadCharacter first and falls back to TypedCharacter. Each
 * plain table and its shifted table line up by position, so a key's shifted character sits at the
 * index of its plain one.
 */
#include "app/keymap.h"

#include <SDL_keycode.h>

#include <string_view>

#include "game/game.h"

namespace hk {
namespace {

// Unshifted and shifted characters of the keys that differ between layouts.
constexpr std::string_view kUsPlain = "1234567890-=[]\\;',./`";
// Aligned with kUsPlain: '1' gives '!' and '`' gives '~'.
constexpr std::string_view kUsShift = "!@#$%^&*()_+{}|:\"<>?~";
// Japanese 106/109: Shift+0 types nothing ('\0' below).
constexpr std::string_view kJpPlain = "1234567890-^@[;:],./\\";
// The explicit length 21 is needed because the literal holds a '\0'; built from the bare pointer,
// the view would stop at Shift+0.
constexpr std::string_view kJpShift = std::string_view("!\"#$%&'()\0=~`{+*}<>?|", 21);

}  // namespace

std::optional<std::uint8_t> TypedCharacter(const KeyPress& key, KeyboardLayout layout) {
  const int s = key.sym;
  // The named keys type their own codes, 8, 9 and 13.
  if (s == kKeyBackspace || s == kKeyTab || s == kKeyEnter) return static_cast<std::uint8_t>(s);
  if (s == ' ') return ' ';
  if (s >= 'a' && s <= 'z') {
    // Shift and Caps Lock cancel out: with both on, 'a' stays 'a'.
    const bool upper = key.shift != key.capsLock;
    return static_cast<std::uint8_t>(upper ? s - 'a' + 'A' : s);
  }
  // After letters and space, anything outside printable ASCII types nothing, including SDL
  // keycodes for keys without a character.
  if (s <= 0x20 || s >= 0x7F) return std::nullopt;
  if (layout == KeyboardLayout::Japanese && key.roKey) {
    return static_cast<std::uint8_t>(key.shift ? '_' : '\\');
  }
  const std::string_view plain = layout == KeyboardLayout::Us ? kUsPlain : kJpPlain;
  const std::string_view shifted = layout == KeyboardLayout::Us ? kUsShift : kJpShift;
  // On the US layout '2' is at position 1, so Shift gives '@'; on the Japanese layout the same
  // position gives '"'.
  const auto pos = plain.find(static_cast<char>(s));
  if (pos == std::string_view::npos) {
    // A printable key the table does not know: its own character unshifted.
    if (key.shift) return std::nullopt;
    return static_cast<std::uint8_t>(s);
  }
  if (!key.shift) return static_cast<std::uint8_t>(s);
  const char c = shifted[pos];
  // Japanese Shift+0 lands on position 9, the '\0', and types nothing.
  if (c == '\0') return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

// Keys with no code give 0xFF; 0x08, 0x09 and 0x28 are the virtual keys Backspace, Tab and Down.
std::uint16_t VirtualKey(std::int32_t sym, bool numLock) {
  switch (sym) {
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_F8: return VK_F8;
    case SDLK_F9: return VK_F9;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_DOWN: return 0x28;
    default: break;
  }
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
    // Relies on keypad 1..9 being consecutive keycodes: keypad 3 gives 0x63.
    if (numLock) return static_cast<std::uint16_t>(0x61 + (sym - SDLK_KP_1));  // VK_NUMPAD1..9
    switch (sym) {
      case SDLK_KP_4: return VK_LEFT;
      case SDLK_KP_6: return VK_RIGHT;
      case SDLK_KP_8: return VK_UP;
      case SDLK_KP_2: return 0x28;  // Down
      // Keypad 1, 3, 5, 7 and 9 with NumLock off give no key.
      default: return 0xFF;
    }
  }
  if (sym == SDLK_KP_0) return numLock ? 0x60 : 0xFF;  // VK_NUMPAD0
  if (sym == SDLK_KP_PERIOD) return numLock ? 0x6E : VK_DELETE;  // VK_DECIMAL
  // Letters give their capital: 'q' becomes 0x51.
  if (sym >= 'a' && sym <= 'z') return static_cast<std::uint16_t>(sym - 'a' + 'A');
  if (sym >= '0' && sym <= '9') return static_cast<std::uint16_t>(sym);
  return 0xFF;
}

// The operators and Enter type whatever the NumLock state; Enter gives 13, the same as kKeyEnter.
std::optional<std::uint8_t> KeypadCharacter(std::int32_t sym, bool numLock) {
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
    return numLock ? std::optional<std::uint8_t>(static_cast<std::uint8_t>('1' + (sym - SDLK_KP_1))) : std::nullopt;
  }
  switch (sym) {
    case SDLK_KP_0: return numLock ? std::optional<std::uint8_t>('0') : std::nullopt;
    case SDLK_KP_PERIOD: return numLock ? std::optional<std::uint8_t>('.') : std::nullopt;
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_ENTER: return 13;
    default: return std::nullopt;
  }
}

}  // namespace hk
