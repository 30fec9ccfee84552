// Prints the built phrase table as UTF-8, one pair a line in table order:
// set number, display text and reading, separated by tabs.
#include <cstdio>
#include <string>

#include "data/phrases.h"
#include "text/cp932.h"

int main() {
  for (int pair = 0; pair < hk::kPhraseTableSize / 2; ++pair) {
    int set = pair / hk::PhrasesPerMode;
    std::string display = hk::Cp932ToUtf8Lossy(hk::PhraseTable[2 * pair]);
    std::string reading = hk::Cp932ToUtf8Lossy(hk::PhraseTable[2 * pair + 1]);
    std::printf("%d\t%s\t%s\n", set, display.c_str(), reading.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
