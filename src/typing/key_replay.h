// Replays typed keys through the keystroke judge from a fresh play state, one
// phrase per text line "mode<TAB>reading<TAB>keys"; used by the romaji-replay
// developer tool to show what the judge does with each key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hk {

struct KeyReplay {
  std::int32_t Mode = 0;
  std::u16string Reading;  // as the game holds it, after code page 932
  std::string Keys;        // one byte per typed character
};

struct KeyReplayParse {
  std::optional<KeyReplay> Replay;
  std::string Error;  // set when Replay is empty
};

// Parses one line: mode 0..3, a non-empty UTF-8 reading that code page 932
// can hold, keys with the escapes \b \r \t \\ and \xHH (two hex digits).
KeyReplayParse ParseKeyReplayLine(std::string_view line);

// Judges the keys one by one from a fresh play state (clock 60000, round 1)
// and returns one line per judged key: MatchResult, RomajiBuffer, the
// remaining reading in UTF-8, Score, Clock and SoundCue, tab-separated.
// Stops after the key that completes the phrase.
std::vector<std::string> ReplayKeys(const KeyReplay& replay);

}  // namespace hk
