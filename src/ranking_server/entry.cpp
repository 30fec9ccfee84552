#include "ranking_server/entry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "data/phrases.h"
#include "records/records.h"
#include "text/cp932.h"

namespace hk::ranking_server {
namespace {

// Reading lengths (in characters) of the phrase set `set`.
struct ReadingLengths {
  int shortest = std::numeric_limits<int>::max();
  int longest = 0;
};

ReadingLengths LengthsOf(int first_set, int last_set) {
  ReadingLengths r;
  for (int set = first_set; set <= last_set; ++set) {
    for (int i = 0; i < PhrasesPerMode; ++i) {
      const auto reading = PhraseTable[static_cast<std::size_t>(2 * (set * PhrasesPerMode + i) + 1)];
      const int n = static_cast<int>(Cp932ToUtf16Lossy(reading).size());
      r.shortest = std::min(r.shortest, n);
      r.longest = std::max(r.longest, n);
    }
  }
  return r;
}

// How the cap follows from the judge's rules. A phrase starts with its clock
// at 60000 and the clock only falls, so a key earns at most
// round(60000 / 1000) × 3 = 180 points (two reading characters at once) or
// 60 × 2 = 120 for one character: at most 120 points per reading character.
// Completing a phrase adds at most round(60000 / 1 / 100) × (mode + 1) =
// 600 × (mode + 1).
//
// Modes 初級, 中級, 上級 end after 30 phrases with an end bonus of at most
// (mode + 1) × 10000, so no game passes
//   30 × (120 × longest reading of the mode's set + 600 × (mode + 1)) + 10000 × (mode + 1).
//
// Survival ends only when a phrase's clock runs out. In round r the clock
// falls by ((r − 1) div 3 + 20) / 3 per millisecond, so a phrase lasts at most
// 180000 / ((r − 1) div 3 + 20) ms; we allow half as long again for the
// rounding down of each frame's loss. A phrase needs at least one key per two
// reading characters, and no person keeps up more than 20 keys a second, so a
// round whose time is shorter than (shortest reading / 2) / 20 s cannot be
// completed: the game ends there at the latest. Every round before it earns at
// most 120 × longest reading + 600 × 4 points.
std::int64_t DeriveCap(int mode) {
  if (mode < 4) {
    const ReadingLengths r = LengthsOf(mode - 1, mode - 1);
    return 30 * (120LL * r.longest + 600LL * mode) + 10000LL * mode;
  }
  const ReadingLengths r = LengthsOf(0, kPhraseSets - 1);
  constexpr double kKeysPerSecond = 20.0;
  const double min_phrase_ms = std::max(1, r.shortest / 2) / kKeysPerSecond * 1000.0;
  std::int64_t rounds = 0;
  for (int round = 1;; ++round) {
    const double phrase_ms = 1.5 * 180000.0 / ((round - 1) / 3 + 20);
    if (phrase_ms < min_phrase_ms) break;
    rounds = round;
  }
  return rounds * (120LL * r.longest + 600LL * 4);
}

bool ParseInt32(std::string_view text, std::int32_t& value) {
  // Decimal only: an optional "-", then "0" or digits without a leading zero.
  std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 10) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  if (digits.size() > 1 && digits[0] == '0') return false;
  if (text == "-0") return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes a name or comment: form decoding, valid code page 932, UTF-8 out,
// a length in characters, no control characters.
std::optional<std::string> DecodeText(std::string_view field, std::string_view raw, int min_chars, int max_chars,
                                      std::string& reason) {
  // Only what the form encoding leaves as it is may come unencoded.
  for (const char c : raw) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                       c == '-' || c == '.' || c == '_' || c == '+' || c == '%';
    if (!plain) {
      reason = std::string(field) + ": character that must be percent-encoded";
      return std::nullopt;
    }
  }
  std::string bytes;
  if (!FormDecode(raw, bytes)) {
    reason = std::string(field) + ": bad percent encoding";
    return std::nullopt;
  }
  auto utf16 = Cp932ToUtf16(bytes);
  if (!utf16) {
    reason = std::string(field) + ": not valid code page 932";
    return std::nullopt;
  }
  for (const char16_t c : *utf16) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      reason = std::string(field) + ": control character";
      return std::nullopt;
    }
  }
  const int chars = static_cast<int>(utf16->size());  // code page 932 holds no surrogate pairs
  if (chars < min_chars || chars > max_chars) {
    reason = std::string(field) + ": " + std::to_string(chars) + " characters, allowed " +
             std::to_string(min_chars) + " to " + std::to_string(max_chars);
    return std::nullopt;
  }
  auto utf8 = Utf16ToUtf8(*utf16);
  if (!utf8) {
    reason = std::string(field) + ": not convertible";
    return std::nullopt;
  }
  return utf8;
}

}  // namespace

std::int32_t ScoreCap(int mode) {
  static const std::array<std::int32_t, 4> caps = [] {
    std::array<std::int32_t, 4> c{};
    for (int m = 1; m <= 4; ++m) {
      c[static_cast<std::size_t>(m - 1)] =
          static_cast<std::int32_t>(std::min<std::int64_t>(DeriveCap(m), std::numeric_limits<std::int32_t>::max()));
    }
    return c;
  }();
  return caps.at(static_cast<std::size_t>(mode - 1));
}

bool FormDecode(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      if (i + 2 >= in.size()) return false;
      const int hi = HexValue(in[i + 1]);
      const int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

EntryCheck CheckEntry(int mode, std::string_view raw_query) {
  EntryCheck result;
  if (mode < 1 || mode > 4) {
    result.reason = "mode number must be 1 to 4";
    return result;
  }
  // The game ends the query with the marker "[*]" after the encoded comment.
  // Some clients percent-encode the brackets on the way.
  std::string_view query = raw_query;
  if (query.ends_with("[*]")) {
    query.remove_suffix(3);
  } else if (query.ends_with("%5B*%5D") || query.ends_with("%5b*%5d")) {
    query.remove_suffix(7);
  } else {
    result.reason = "missing the closing [*]";
    return result;
  }

  constexpr std::array<std::string_view, 5> kKeys = {"command", "name", "score", "pass_s", "comment"};
  std::array<std::optional<std::string_view>, 5> values;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      result.reason = "field without '='";
      return result;
    }
    const std::string_view key = pair.substr(0, eq);
    const auto it = std::find(kKeys.begin(), kKeys.end(), key);
    if (it == kKeys.end()) {
      result.reason = "unknown field";
      return result;
    }
    auto& slot = values[static_cast<std::size_t>(it - kKeys.begin())];
    if (slot) {
      result.reason = std::string(key) + ": given twice";
      return result;
    }
    slot = pair.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (!values[i]) {
      result.reason = std::string(kKeys[i]) + ": missing";
      return result;
    }
  }
  if (*values[0] != "entry") {
    result.reason = "command is not entry";
    return result;
  }
  std::int32_t score = 0;
  std::int32_t pass = 0;
  if (!ParseInt32(*values[2], score)) {
    result.reason = "score: not a 32-bit decimal number";
    return result;
  }
  if (!ParseInt32(*values[3], pass)) {
    result.reason = "pass_s: not a 32-bit decimal number";
    return result;
  }
  if (score <= 0 || score > ScoreCap(mode)) {
    result.reason = "score: " + std::to_string(score) + " outside 1 to " + std::to_string(ScoreCap(mode));
    return result;
  }
  if (pass != PassCode(score, mode - 1)) {
    result.reason = "pass_s: wrong check value";
    return result;
  }
  auto name = DecodeText("name", *values[1], 1, kNameMaxCharacters, result.reason);
  if (!name) return result;
  auto comment = DecodeText("comment", *values[4], 0, kCommentMaxCharacters, result.reason);
  if (!comment) return result;

  result.ok = true;
  result.entry.mode = mode;
  result.entry.name = std::move(*name);
  result.entry.score = score;
  result.entry.pass = pass;
  result.entry.comment = std::move(*comment);
  return result;
}

}  // namespace hk::ranking_server
