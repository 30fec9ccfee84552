// The romaji matcher: keeps the letters typed toward the next kana and decides
// whether the kana they complete fits the front of the reading.
#include <string>

#include "typing/judge.h"
#include "typing/key_character.h"
#include "typing/romaji_table.h"

namespace hk {
namespace {

constexpr std::uint8_t kBackspace = 8;

bool IsLowercaseLetter(std::uint8_t key) { return key >= 'a' && key <= 'z'; }

// The first three letters of "ltsu" may wait for the fourth.
bool IsLongSpellingPrefix(std::string_view buffer) {
  return buffer == LongSmallTsuSpelling.substr(0, 3);
}

// The buffer read through code page 932. Waiting letters are ASCII, so each
// byte is read on its own.
std::u16string AsReadingText(std::string_view buffer) {
  std::u16string text;
  for (char c : buffer) text.push_back(KeyCharacter(static_cast<std::uint8_t>(c)));
  return text;
}

// Turns the buffer with the new key into a kana result, leaving in the buffer
// what the rules keep. Sets MatchResult to 1 on the three-letter limit.
std::u16string CompleteKana(GameState& state, std::uint8_t key) {
  std::string& buffer = state.RomajiBuffer;
  std::u16string kana;
  if (auto row = LookupSpelling(buffer)) {
    kana = *row;
    buffer.clear();
  } else if (buffer == LongSmallTsuSpelling) {
    kana = std::u16string(SmallTsu);
    buffer.clear();
  } else if (IsDoubledConsonantPair(buffer)) {
    kana = std::u16string(SmallTsu);
    buffer.erase(0, 1);
  } else if (IsNConsonantPair(buffer)) {
    kana = std::u16string(SyllabicN);
    buffer.erase(0, 1);
  }
  if (buffer.size() > 2 && !IsLongSpellingPrefix(buffer)) {
    buffer.clear();
    state.MatchResult = 1;
  }
  if (!IsLowercaseLetter(key) && kana.empty()) {
    // A character that is no spelling stands for itself, together with a
    // letter that was waiting before it.
    kana = AsReadingText(buffer);
    buffer.clear();
  }
  return kana;
}

}  // namespace

void MatchRomaji(GameState& state, std::uint8_t key) {
  if (key == kBackspace) {
    if (!state.RomajiBuffer.empty()) state.RomajiBuffer.pop_back();
    return;
  }
  state.RomajiBuffer.push_back(static_cast<char>(key));
  const std::u16string kana = CompleteKana(state, key);
  if (kana.empty()) return;

  const std::u16string& reading = state.RemainingReading;
  if (reading.empty() || reading[0] != kana[0]) {
    state.MatchResult = 1;
    return;
  }
  state.MatchResult = 2;
  if (kana.size() == 1) return;
  state.MatchResult = (reading.size() >= 2 && reading[1] == kana[1]) ? 3 : 1;
}

}  // namespace hk
