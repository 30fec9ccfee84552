/*
 * Parses one replay line into a KeyReplay, then runs its keys through JudgeKey from a fresh play
 * state. ParseKeyReplayLine checks the mode, passes the reading through code page 932 so it
 * matches what the game holds, and decodes key escapes into raw bytes; any failure yields an empty
 * Replay and a message. ReplayKeys formats one result line per judged key.
 */
#include "typing/key_replay.h"

#include "game/game_state.h"
#include "text/cp932.h"
#include "typing/judge.h"

namespace hk {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the key field; nullopt on a bad escape, with the reason in `error`.
std::optional<std::string> DecodeKeys(std::string_view field, std::string& error) {
  std::string keys;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      keys.push_back(field[i]);
      continue;
    }
    // The index moves past the backslash first, so a backslash as the last byte fails here.
    if (++i == field.size()) {
      error = "backslash at the end of the keys";
      return std::nullopt;
    }
    switch (field[i]) {
      case 'b': keys.push_back('\b'); break;
      case 'r': keys.push_back('\r'); break;
      case 't': keys.push_back('\t'); break;
      case '\\': keys.push_back('\\'); break;
      case 'x': {
        // Missing digits count as invalid, so a trailing \x4 has no second digit and fails.
        const int hi = i + 1 < field.size() ? HexValue(field[i + 1]) : -1;
        const int lo = i + 2 < field.size() ? HexValue(field[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          error = "\\x needs two hex digits";
          return std::nullopt;
        }
        // \x41 gives 4 * 16 + 1 = 65, the byte 'A'; i then skips both digits.
        keys.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + field[i];
        return std::nullopt;
    }
  }
  return keys;
}

KeyReplayParse Fail(std::string message) { return {std::nullopt, std::move(message)}; }

}  // namespace

KeyReplayParse ParseKeyReplayLine(std::string_view line) {
  const std::size_t tab1 = line.find('\t');
  const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
  // Exactly two tabs are allowed, so a tab key must be written as the \t escape.
  if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
    return Fail("expected three tab-separated fields: mode, reading, keys");
  }
  const std::string_view mode = line.substr(0, tab1);
  const std::string_view reading = line.substr(tab1 + 1, tab2 - tab1 - 1);
  const std::string_view keyField = line.substr(tab2 + 1);

  KeyReplay replay;
  if (mode.size() != 1 || mode[0] < '0' || mode[0] > '3') return Fail("mode must be 0, 1, 2 or 3");
  replay.Mode = mode[0] - '0';
  if (reading.empty()) return Fail("empty reading");
  // Checked before the code page 932 round trip so bad UTF-8 gets its own message.
  if (!Utf8ToUtf16(reading)) return Fail("reading is not valid UTF-8");
  // The game holds readings that came from code page 932 text.
  const auto sjis = Utf8ToCp932(reading);
  const auto utf16 = sjis ? Cp932ToUtf16(*sjis) : std::nullopt;
  if (!utf16) return Fail("reading cannot be written in code page 932");
  replay.Reading = *utf16;
  std::string error;
  auto keys = DecodeKeys(keyField, error);
  if (!keys) return Fail(error);
  replay.Keys = std::move(*keys);
  return {std::move(replay), {}};
}

std::vector<std::string> ReplayKeys(const KeyReplay& replay) {
  GameState state;
  state.Scene = scenePlay;
  state.PlayPhase = phaseTyping;
  state.Clock = 60000;
  state.Mode = replay.Mode;
  state.Round = 1;
  // CompletePhrase divides Clock by this, so it starts at 1.
  state.PhraseMissDivisor = 1;
  state.RemainingReading = replay.Reading;

  std::vector<std::string> lines;
  for (char key : replay.Keys) {
    JudgeKey(state, static_cast<std::uint8_t>(key));
    // RomajiBuffer holds raw key bytes, hence the lossy conversion; an unconvertible remaining
    // reading prints as empty.
    lines.push_back(std::to_string(state.MatchResult) + '\t' + Cp932ToUtf8Lossy(state.RomajiBuffer) + '\t' +
                    Utf16ToUtf8(state.RemainingReading).value_or("") + '\t' + std::to_string(state.Score) + '\t' +
                    std::to_string(state.Clock) + '\t' + std::to_string(state.SoundCue));
    // JudgeKey ignores keys once the scene leaves play, so later keys would only repeat the final
    // line.
    if (state.Scene == sceneNextPhrase) break;
  }
  return lines;
}

}  // namespace hk
