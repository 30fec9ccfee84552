// Build-time generator of the phrase table: reads the UTF-8 phrase file
// (sections "[set 0]".."[set 2]", one "display<TAB>reading" pair a line,
// '#' comments), checks every pair against the rules of its set and writes
// a C++ source with the constant code page 932 table. Any broken rule stops
// the build with "file:line: message".
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp932.h"

namespace {

constexpr int kSets = 3;
constexpr int kPairsPerSet = 130;
constexpr std::size_t kMaxDisplayBytes = 48;  // line 1 (28 bytes) + line 2 (20 bytes)
constexpr std::size_t kSplitByte = 28;

struct SetLimits {
  std::size_t displayMin, displayMax;  // characters
  std::size_t displayMaxBytes;
  std::size_t readingMin, readingMax;  // UTF-16 code units
};

constexpr std::array<SetLimits, kSets> kLimits{{
    {1, 6, kMaxDisplayBytes, 2, 7},
    {5, 13, kMaxDisplayBytes, 6, 16},
    {9, 30, 38, 11, 30},
}};

struct Pair {
  std::string display;  // code page 932
  std::string reading;  // code page 932
  std::string displayUtf8;
  std::string readingUtf8;
  int line = 0;
};

std::string gPath;
int gErrors = 0;

void Fail(int line, const std::string& message) {
  std::cerr << gPath << ':' << line << ": error: " << message << '\n';
  ++gErrors;
}

// Number of characters of a code page 932 string (lead bytes 0x81-0x9F and
// 0xE0-0xFC take the next byte with them) and whether a character ends
// exactly after byte `at`.
struct SjisShape {
  std::size_t chars = 0;
  bool boundaryAt = false;
};

SjisShape Shape(std::string_view s, std::size_t at) {
  SjisShape shape;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    i += lead ? 2 : 1;
    ++shape.chars;
    if (i == at) shape.boundaryAt = true;
  }
  return shape;
}

bool ReadingCharAllowed(char16_t c) {
  if (c >= u'ぁ' && c <= u'ん') return c != u'ゐ' && c != u'ゑ';
  if (c == u'ー' || c == u'、' || c == u'。' || c == u'\uFF5E' || c == u'ヴ') return true;
  return c > 0x20 && c < 0x7F;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

void CheckPair(int set, const Pair& p) {
  const SetLimits& lim = kLimits[set];
  auto display16 = hk::Cp932ToUtf16(p.display);
  auto reading16 = hk::Cp932ToUtf16(p.reading);
  std::size_t displayChars = Shape(p.display, kSplitByte).chars;
  if (displayChars < lim.displayMin || displayChars > lim.displayMax) {
    Fail(p.line, "display text \"" + p.displayUtf8 + "\" has " + std::to_string(displayChars) +
                     " characters; set " + std::to_string(set) + " needs " + std::to_string(lim.displayMin) +
                     " to " + std::to_string(lim.displayMax));
  }
  if (p.display.size() > lim.displayMaxBytes) {
    Fail(p.line, "display text \"" + p.displayUtf8 + "\" is " + std::to_string(p.display.size()) +
                     " bytes in code page 932; set " + std::to_string(set) + " allows at most " +
                     std::to_string(lim.displayMaxBytes));
  }
  if (p.display.size() > kSplitByte && !Shape(p.display, kSplitByte).boundaryAt) {
    Fail(p.line, "display text \"" + p.displayUtf8 +
                     "\" has a double-byte character across bytes 28 and 29; the second line would cut it");
  }
  if (!display16 || !reading16) {
    Fail(p.line, "text does not convert back from code page 932");
    return;
  }
  std::size_t readingUnits = reading16->size();
  if (readingUnits < lim.readingMin || readingUnits > lim.readingMax) {
    Fail(p.line, "reading \"" + p.readingUtf8 + "\" has " + std::to_string(readingUnits) + " characters; set " +
                     std::to_string(set) + " needs " + std::to_string(lim.readingMin) + " to " +
                     std::to_string(lim.readingMax));
  }
  for (char16_t c : *reading16) {
    if (!ReadingCharAllowed(c)) {
      std::string ch = hk::Utf16ToUtf8(std::u16string(1, c)).value_or("?");
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      Fail(p.line, "reading \"" + p.readingUtf8 + "\" contains \"" + ch + "\" (" + code +
                       "), which cannot be typed");
    }
  }
}

// Survival draws from all three sets, so a phrase of a harder set must not
// repeat a whole phrase of the set below it: no set 1 reading may contain a
// set 0 reading of more than 3 kana (short words such as さくら are fair
// game), and no set 2 reading may contain any set 1 reading.
void CheckRepeats(const std::array<std::vector<Pair>, kSets>& sets) {
  constexpr std::array<std::size_t, kSets> kShortestRepeat{0, 4, 1};  // by the lower set
  for (int upper = 1; upper < kSets; ++upper) {
    const std::size_t shortest = kShortestRepeat[static_cast<std::size_t>(upper)];
    for (const Pair& lower : sets[static_cast<std::size_t>(upper - 1)]) {
      auto units = hk::Cp932ToUtf16(lower.reading);
      if (!units || units->size() < shortest) continue;
      for (const Pair& p : sets[static_cast<std::size_t>(upper)]) {
        // UTF-8 is self-synchronising: a byte match is a match of whole characters.
        if (p.readingUtf8.find(lower.readingUtf8) == std::string::npos) continue;
        Fail(p.line, "reading \"" + p.readingUtf8 + "\" repeats the whole set " + std::to_string(upper - 1) +
                         " reading \"" + lower.readingUtf8 + "\" (line " + std::to_string(lower.line) +
                         "); survival would show it twice");
      }
    }
  }
}

// One C++ string literal holding exactly the bytes of `s`.
std::string Literal(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && ch != '"' && ch != '\\' && ch != '?') {
      out += ch;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", b);
      out += esc;
    }
  }
  return out + '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: phrase-gen <phrases.txt> <output.cpp>\n";
    return 2;
  }
  gPath = argv[1];
  std::ifstream in(gPath, std::ios::binary);
  if (!in) {
    std::cerr << gPath << ": error: cannot open the phrase file\n";
    return 1;
  }

  std::array<std::vector<Pair>, kSets> sets;
  std::array<int, kSets> headerLine{};
  int current = -1;
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      int s = -1;
      if (line.size() == 7 && line.compare(0, 5, "[set ") == 0 && line[6] == ']' && line[5] >= '0' &&
          line[5] < '0' + kSets) {
        s = line[5] - '0';
      }
      if (s < 0) {
        Fail(lineNo, "unknown section \"" + line + "\"; expected [set 0], [set 1] or [set 2]");
      } else if (headerLine[s] != 0) {
        Fail(lineNo, "section [set " + std::to_string(s) + "] repeated (first at line " +
                         std::to_string(headerLine[s]) + ")");
      } else {
        headerLine[s] = lineNo;
      }
      current = s;
      continue;
    }
    if (current < 0) {
      Fail(lineNo, "phrase outside a section; start with [set 0]");
      continue;
    }
    auto tab = line.find('\t');
    if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos) {
      Fail(lineNo, "expected \"display<TAB>reading\" (exactly one tab)");
      continue;
    }
    Pair p;
    p.line = lineNo;
    p.displayUtf8 = line.substr(0, tab);
    p.readingUtf8 = line.substr(tab + 1);
    if (p.displayUtf8.empty() || p.readingUtf8.empty()) {
      Fail(lineNo, "empty display text or reading");
      continue;
    }
    auto display = hk::Utf8ToCp932(p.displayUtf8);
    auto reading = hk::Utf8ToCp932(p.readingUtf8);
    if (!display) Fail(lineNo, "display text \"" + p.displayUtf8 + "\" is not representable in code page 932");
    if (!reading) Fail(lineNo, "reading \"" + p.readingUtf8 + "\" is not representable in code page 932");
    if (!display || !reading) continue;
    p.display = *display;
    p.reading = *reading;
    CheckPair(current, p);
    sets[current].push_back(std::move(p));
  }

  for (int s = 0; s < kSets; ++s) {
    if (headerLine[s] == 0) {
      Fail(lineNo, "section [set " + std::to_string(s) + "] is missing");
    } else if (sets[s].size() != kPairsPerSet) {
      Fail(headerLine[s], "section [set " + std::to_string(s) + "] has " + std::to_string(sets[s].size()) +
                              " phrases; it needs exactly " + std::to_string(kPairsPerSet));
    }
  }
  CheckRepeats(sets);
  if (gErrors > 0) {
    std::cerr << gPath << ": " << gErrors << " error(s); the phrase table was not generated\n";
    return 1;
  }

  std::ostringstream out;
  out << "// Generated by phrase-gen from phrases.txt. Do not edit; edit phrases.txt.\n"
      << "#include \"data/phrases.h\"\n\nnamespace hk {\n\n"
      << "const std::array<std::string_view, kPhraseTableSize> PhraseTable = {{\n";
  for (int s = 0; s < kSets; ++s) {
    out << "    // set " << s << '\n';
    for (const Pair& p : sets[s]) {
      out << "    std::string_view(" << Literal(p.display) << ", " << p.display.size() << "), "
          << "std::string_view(" << Literal(p.reading) << ", " << p.reading.size() << "),\n";
    }
  }
  out << "}};\n\n}  // namespace hk\n";

  std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o << out.str();
    if (!o) {
      std::cerr << argv[2] << ": error: cannot write the generated table\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": error: cannot write the generated table\n";
    return 1;
  }
  return 0;
}
