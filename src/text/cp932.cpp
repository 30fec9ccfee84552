/*
 * Converts text among code page 932, UTF-8 and UTF-16LE using iconv. Every public function goes
 * through Convert, which runs one conversion over the whole input into a buffer that grows as
 * needed. The strict forms return nullopt at the first unconvertible unit or when the converter
 * cannot be opened. The lossy forms write a replacement instead and return an empty string only
 * when the converter cannot be opened. Sjis converts fixed UTF-8 text and aborts the process if
 * that text is not representable.
 */
#include "text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hk {
namespace {

// Runs one iconv conversion over the whole input. In lossy mode an
// unconvertible input unit is skipped and `replacement` (already in the
// target encoding) is written instead.
std::optional<std::string> Convert(const char* to, const char* from, const char* in, std::size_t inLen,
                                   std::size_t unit, std::string_view replacement, bool lossy) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // The output starts at four bytes per input byte plus 16. On E2BIG it doubles, with `used`
  // restoring the write position because resize may move the data.
  out.resize(inLen * 4 + 16);
  char* src = const_cast<char*>(in);
  std::size_t srcLeft = inLen;
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  bool ok = true;
  while (srcLeft > 0) {
    // Any result other than -1 means all the input was consumed.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    if (!lossy) {
      ok = false;
      break;
    }
    // EILSEQ or EINVAL: drop one input unit and write the replacement.
    std::size_t skip = srcLeft < unit ? srcLeft : unit;
    src += skip;
    srcLeft -= skip;
    std::size_t used = static_cast<std::size_t>(dst - out.data());
    // The buffer grows so that the replacement always fits in the space left.
    if (dstLeft < replacement.size()) {
      out.resize(out.size() * 2 + replacement.size());
      dst = out.data() + used;
      dstLeft = out.size() - used;
    }
    std::memcpy(dst, replacement.data(), replacement.size());
    dst += replacement.size();
    dstLeft -= replacement.size();
  }
  if (ok) {
    // Flush any shift state (none for these encodings, but harmless).
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  // The buffer is trimmed to the bytes actually written.
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

std::u16string BytesToU16(const std::string& bytes) {
  // The result holds half as many units as there are bytes, so an odd final byte would be dropped.
  std::u16string s(bytes.size() / 2, u'\0');
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

const char* Raw(std::u16string_view s) { return reinterpret_cast<const char*>(s.data()); }

constexpr char kUtf16Replacement[] = {'\xFD', '\xFF'};  // U+FFFD, little endian

}  // namespace

std::optional<std::u16string> Cp932ToUtf16(std::string_view cp932) {
  auto r = Convert("UTF-16LE", "CP932", cp932.data(), cp932.size(), 1, {}, false);
  if (!r) return std::nullopt;
  return BytesToU16(*r);
}

std::optional<std::string> Utf16ToCp932(std::u16string_view utf16) {
  // The input length is in bytes, which is two per UTF-16 unit.
  return Convert("CP932", "UTF-16LE", Raw(utf16), utf16.size() * 2, 2, {}, false);
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  return Convert("UTF-8", "CP932", cp932.data(), cp932.size(), 1, {}, false);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8.data(), utf8.size(), 1, {}, false);
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  auto r = Convert("UTF-16LE", "UTF-8", utf8.data(), utf8.size(), 1, {}, false);
  if (!r) return std::nullopt;
  return BytesToU16(*r);
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
  return Convert("UTF-8", "UTF-16LE", Raw(utf16), utf16.size() * 2, 2, {}, false);
}

std::u16string Cp932ToUtf16Lossy(std::string_view cp932) {
  auto r = Convert("UTF-16LE", "CP932", cp932.data(), cp932.size(), 1,
                   std::string_view(kUtf16Replacement, 2), true);
  return r ? BytesToU16(*r) : std::u16string();
}

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  auto r = Convert("UTF-8", "CP932", cp932.data(), cp932.size(), 1, "\xEF\xBF\xBD", true);
  return r ? *r : std::string();
}

std::string Utf16ToCp932Lossy(std::u16string_view utf16) {
  auto r = Convert("CP932", "UTF-16LE", Raw(utf16), utf16.size() * 2, 2, "?", true);
  return r ? *r : std::string();
}

// Meant for fixed message text: a failure aborts the process instead of returning, so callers
// always get converted bytes.
std::string Sjis(std::string_view utf8) {
  auto r = Utf8ToCp932(utf8);
  if (!r) {
    std::fprintf(stderr, "hebikagi: text not representable in code page 932: %.*s\n",
                 static_cast<int>(utf8.size()), utf8.data());
    std::abort();
  }
  return *r;
}

}  // namespace hk
