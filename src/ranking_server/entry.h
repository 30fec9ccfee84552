// The entry request the game sends, parsed and checked without any socket:
//   <prefix><m>/ranking.cgi?command=entry&name=N&score=S&pass_s=P&comment=C[*]
// with N and C the code page 932 bytes of the name and comment in form
// encoding, m the mode number 1..4.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ranking_server/storage.h"

namespace hk::ranking_server {

inline constexpr int kNameMaxCharacters = 10;
inline constexpr int kCommentMaxCharacters = 40;

// The highest score a real game of mode number `mode` (1..4) can reach.
std::int32_t ScoreCap(int mode);

struct EntryCheck {
  bool ok = false;
  std::string reason;  // why the entry was refused (for the log), empty when ok
  Entry entry;         // mode, name, score, pass and comment when ok (received_at left 0)
};

// Parses the raw query (everything after "?", still percent-encoded) of an
// entry request for mode number `mode` and checks it: every field exactly
// once and nothing else, command "entry", decimal 32-bit numbers, the check
// value, the score cap, valid code page 932 for name and comment, their
// lengths and no control characters.
EntryCheck CheckEntry(int mode, std::string_view raw_query);

// Decodes the form encoding ("+" is a space, "%XX" a byte); false for a "%"
// not followed by two hexadecimal digits.
bool FormDecode(std::string_view in, std::string& out);

}  // namespace hk::ranking_server
