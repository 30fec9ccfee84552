#include "app/keymap.h"

#include <string_view>

namespace hk {
namespace {

// Unshifted and shifted characters of the keys that differ between layouts.
constexpr std::string_view kUsPlain = "1234567890-=[]\\;',./`";
constexpr std::string_view kUsShift = "!@#$%^&*()_+{}|:\"<>?~";
// Japanese 106/109: Shift+0 types nothing ('\0' below).
constexpr std::string_view kJpPlain = "1234567890-^@[;:],./\\";
constexpr std::string_view kJpShift = std::string_view("!\"#$%&'()\0=~`{+*}<>?|", 21);

}  // namespace

std::optional<std::uint8_t> TypedCharacter(const KeyPress& key, KeyboardLayout layout) {
  const int s = key.sym;
  if (s == kKeyBackspace || s == kKeyTab || s == kKeyEnter) return static_cast<std::uint8_t>(s);
  if (s == ' ') return ' ';
  if (s >= 'a' && s <= 'z') {
    const bool upper = key.shift != key.capsLock;
    return static_cast<std::uint8_t>(upper ? s - 'a' + 'A' : s);
  }
  if (s <= 0x20 || s >= 0x7F) return std::nullopt;
  if (layout == KeyboardLayout::Japanese && key.roKey) {
    return static_cast<std::uint8_t>(key.shift ? '_' : '\\');
  }
  const std::string_view plain = layout == KeyboardLayout::Us ? kUsPlain : kJpPlain;
  const std::string_view shifted = layout == KeyboardLayout::Us ? kUsShift : kJpShift;
  const auto pos = plain.find(static_cast<char>(s));
  if (pos == std::string_view::npos) {
    // A printable key the table does not know: its own character unshifted.
    if (key.shift) return std::nullopt;
    return static_cast<std::uint8_t>(s);
  }
  if (!key.shift) return static_cast<std::uint8_t>(s);
  const char c = shifted[pos];
  if (c == '\0') return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

}  // namespace hk
