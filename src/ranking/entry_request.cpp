/*
 * Turns one score entry into the ranking service's request target and judges how it ended.
 * FormEncode escapes code page 932 text one byte at a time, BuildEntryAddress joins the prefix,
 * the one-based mode, score, pass value and the encoded name and comment, and IsSuccessReply reads
 * the resulting HttpReply.
 */
#include "ranking/entry_request.h"

namespace hk {
namespace {

bool PassesUnencoded(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

std::string FormEncode(std::string_view cp932) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Each escaped byte takes three characters, so this is the longest possible result; the byte
  // 0x82, for example, becomes "%82".
  out.reserve(cp932.size() * 3);
  for (const char ch : cp932) {
    const auto c = static_cast<unsigned char>(ch);
    if (PassesUnencoded(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string BuildEntryAddress(std::string_view entry_prefix, std::int32_t mode, std::string_view name,
                              std::int32_t score, std::int32_t pass_value, std::string_view comment) {
  std::string address(entry_prefix);
  // Mode 0 is sent as "1".
  address += std::to_string(mode + 1);
  address += "/ranking.cgi?";
  address += "command=entry&name=";
  address += FormEncode(name);
  address += "&score=";
  address += std::to_string(score);
  address += "&pass_s=";
  address += std::to_string(pass_value);
  address += "&comment=";
  address += FormEncode(comment);
  address += "[*]";
  return address;
}

bool IsSuccessReply(const HttpReply& reply) {
  return reply.outcome == HttpReply::Outcome::kStatus && reply.status < 299;
}

}  // namespace hk
