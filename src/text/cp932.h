// Conversions between the game's Shift_JIS (code page 932) byte strings,
// UTF-16 (one kana per code unit) and UTF-8 (files, terminals, fonts).
// Every other module converts text through these functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hk {

// Each conversion returns nullopt when the input holds a byte sequence or
// character that the other encoding cannot represent.
std::optional<std::u16string> Cp932ToUtf16(std::string_view cp932);
std::optional<std::string> Utf16ToCp932(std::u16string_view utf16);
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

// Lenient forms for display and logging: undecodable bytes become U+FFFD
// (or '?' towards code page 932) instead of failing.
std::u16string Cp932ToUtf16Lossy(std::string_view cp932);
std::string Cp932ToUtf8Lossy(std::string_view cp932);
std::string Utf16ToCp932Lossy(std::u16string_view utf16);

// Shorthand for writing code page 932 literals from UTF-8 source text.
// Aborts on text that code page 932 cannot hold (a programming error).
std::string Sjis(std::string_view utf8);

}  // namespace hk
