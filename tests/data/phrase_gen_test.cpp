// The phrase table generator stops the build on a broken phrase and names
// the file and line. Each case takes the real phrase file, breaks one line
// and runs the generator on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hk {
namespace {

namespace fs = std::filesystem;

// HK_BINARY_DIR and HK_SOURCE_DIR come from the build, so the test runs the built generator on the
// source tree's phrase file.
const fs::path kGenerator = fs::path(HK_BINARY_DIR) / "tools" / "phrase-gen" / "phrase-gen";
const fs::path kPhrases = fs::path(HK_SOURCE_DIR) / "src" / "data" / "phrases.txt";

// Lines without their newline; a file that cannot be opened gives no lines, which the cases below
// catch through FirstPhraseLine returning 0.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The generator's whole stderr capture; empty if nothing was written.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Line number (from 1) of the first phrase after "[set N]".
std::size_t FirstPhraseLine(const std::vector<std::string>& lines, int set) {
  std::string header = "[set " + std::to_string(set) + "]";
  bool inSet = false;
  // The header line itself matches the first branch, so only a later non-blank, non-comment line
  // counts; the result is 1-based and 0 means not found.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == header) inSet = true;
    else if (inSet && !lines[i].empty() && lines[i][0] != '#') return i + 1;
  }
  return 0;
}

struct RunResult {
  int status;
  std::string errors;
  bool wroteOutput;
};

RunResult Generate(const std::vector<std::string>& lines, const std::string& name) {
  fs::path dir = fs::path(testing::TempDir()) / "phrase_gen_test";
  fs::create_directories(dir);
  fs::path input = dir / (name + ".txt");
  fs::path output = dir / (name + ".cpp");
  fs::path errors = dir / (name + ".err");
  // Removes a table left by an earlier run with the same name, so wroteOutput reflects this run
  // only.
  fs::remove(output);
  {
    std::ofstream out(input);
    for (const std::string& line : lines) out << line << '\n';
  }
  // Paths are single-quoted for the shell and only stderr is captured; the status from std::system
  // is checked only for being zero or not.
  std::string command = "'" + kGenerator.string() + "' '" + input.string() + "' '" + output.string() +
                        "' 2> '" + errors.string() + "'";
  int status = std::system(command.c_str());
  return {status, ReadAll(errors), fs::exists(output)};
}

TEST(PhraseGenerator, AcceptsThePhraseFile) {
  // The unmodified phrase file must pass and produce a table.
  RunResult r = Generate(ReadLines(kPhrases), "accepted");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(r.wroteOutput);
}

struct BrokenLine {
  const char* name;
  int set;
  const char* line;  // replaces the set's first phrase; nullptr removes it
  const char* message;
};

TEST(PhraseGenerator, RejectsABrokenPhraseNamingFileAndLine) {
  // Each case breaks the first phrase of one set and names a substring the generator's error must
  // contain.
  const BrokenLine cases[] = {
      {"empty_reading", 0, "犬\t", "empty display text or reading"},
      {"no_tab", 0, "犬 いぬ", "exactly one tab"},
      {"display_too_long", 0, "七文字の言葉だ\tななもじ", "has 7 characters; set 0 needs 1 to 6"},
      {"reading_too_short", 0, "木\tき", "has 1 characters; set 0 needs 2 to 7"},
      {"reading_too_long", 1, "とっても長ーい読みの句\tとってもながーいよみのくですよねえ", "has 17 characters; set 1 needs 6 to 16"},
      {"display_over_38_bytes", 2, "あいうえおかきくけこさしすせそたちつてとa\tあいうえおかきくけこ",
       "41 bytes in code page 932; set 2 allows at most 38"},
      {"straddles_byte_28", 2, "aあいうえおかきくけこさしすせそ\taあいうえおかきくけこさしすせそ",
       "across bytes 28 and 29"},
      {"reading_with_wi", 0, "井戸\tゐど", "cannot be typed"},
      {"reading_with_space", 1, "カエルと セミ\tかえると せみ", "cannot be typed"},
      {"reading_with_katakana", 0, "ネコ\tネコ", "cannot be typed"},
      {"not_code_page_932", 0, "笑顔😀\tえがお", "not representable in code page 932"},
      {"count", 1, nullptr, "has 129 phrases; it needs exactly 130"},
      // survival shows all three sets, so a harder phrase may not repeat an easier one whole
      {"repeats_set_1", 2, "毎朝、猫がキーボードに乗る\tまいあさ、ねこがきーぼーどにのる",
       "repeats the whole set 1 reading \"ねこがきーぼーどにのる\""},
      {"repeats_set_0", 1, "タンポポの綿毛が飛ぶ\tたんぽぽのわたげがとぶ",
       "repeats the whole set 0 reading \"たんぽぽ\""},
  };
  // Read once; each case edits its own copy.
  const std::vector<std::string> base = ReadLines(kPhrases);
  for (const BrokenLine& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = base;
    // 1-based line of the set's first phrase, which is also where the error must be reported.
    std::size_t lineNo = FirstPhraseLine(lines, c.set);
    ASSERT_NE(lineNo, 0u);
    if (c.line) {
      lines[lineNo - 1] = c.line;
    } else {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(lineNo - 1));
      // With a phrase removed the error belongs to the set, so the expected line walks back from
      // the next phrase to the set's header.
      lineNo = FirstPhraseLine(lines, c.set);
      while (lineNo > 1 && lines[lineNo - 1] != "[set " + std::to_string(c.set) + "]") --lineNo;
    }
    RunResult r = Generate(lines, c.name);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(r.wroteOutput) << "a broken phrase file must not produce a table";
    std::string where = c.name + std::string(".txt:") + std::to_string(lineNo) + ": error: ";
    EXPECT_NE(r.errors.find(where), std::string::npos) << "expected \"" << where << "\" in:\n" << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << r.errors;
  }
}

}  // namespace
}  // namespace hk
