// romaji-replay: reads lines "mode<TAB>reading<TAB>keys" from standard input
// (reading in UTF-8; keys with the escapes \b \r \t \\ \xHH), judges the keys
// from a fresh play state and prints after every key:
//   MatchResult  RomajiBuffer  RemainingReading  Score  Clock  SoundCue
// A blank line separates the outputs of two input lines. A malformed line is
// reported on standard error and skipped.
#include <cstdio>
#include <iostream>
#include <string>

#include "typing/key_replay.h"

int main() {
  std::string line;
  long lineNumber = 0;
  bool first = true;
  while (std::getline(std::cin, line)) {
    ++lineNumber;
    const hk::KeyReplayParse parsed = hk::ParseKeyReplayLine(line);
    if (!parsed.Replay) {
      std::cerr << "romaji-replay: line " << lineNumber << ": " << parsed.Error << '\n';
      continue;
    }
    if (!first) std::cout << '\n';
    first = false;
    for (const std::string& out : hk::ReplayKeys(*parsed.Replay)) std::cout << out << '\n';
  }
  std::cout.flush();
  // std::cin reads through stdio (synchronised), so a read error shows there.
  if (std::cin.bad() || std::ferror(stdin)) {
    std::cerr << "romaji-replay: cannot read standard input\n";
    return 1;
  }
  if (!std::cout) {
    std::cerr << "romaji-replay: cannot write standard output\n";
    return 1;
  }
  return 0;
}
