// Reading and writing "hisc.dat": the exact file, hand-written forms, files
// that end early or hold an invalid number, and open failures.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>
#include <vector>

#include "records/records.h"
#include "records/records_fixture.h"
#include "text/cp932.h"

namespace hk {
namespace {

using testing_records::ExpectSameStoredRecords;
using testing_records::ReadFileBytes;
using testing_records::RecordsFolderTest;
using testing_records::SampleRecords;
using testing_records::WriteFileBytes;

// Splits text at each CR LF and returns the pieces without it. Bytes after the last CR LF are
// dropped and fail the check below, so "a\r\nb" gives {"a"} plus a failure. An empty text gives no
// lines and passes.
std::vector<std::string> SplitCrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each search starts just past the previous CR LF, so "\r\n\r\n" yields two empty lines.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// The lines of a file holding the defaults' scores with numbered dates, cut
// after `count` lines.
std::string FirstLines(int count) {
  Records r;
  ApplyDefaultRecords(r);
  for (int m = 0; m < kModeCount; ++m) {
    for (int p = 0; p < kPlaces; ++p) r.HighScoreDates[m][p] = "d" + std::to_string(m) + "-" + std::to_string(p);
  }
  std::string text;
  const std::vector<std::string> lines = SplitCrLfLines(FormatRecords(r));
  // count must not exceed the lines FormatRecords produced (89, as the next tests show); each kept
  // line gets its CR LF back.
  for (int i = 0; i < count; ++i) text += lines[i] + "\r\n";
  return text;
}

using RecordsFileTest = RecordsFolderTest;

// Runs once with a CP932 name and once with an empty one. For both, every stored field comes back
// and the file holds 89 CR LF lines, the empty name still giving a last, empty line.
TEST_F(RecordsFileTest, SavingAndLoadingGiveBackEveryStoredValue) {
  for (const std::string& name : {Sjis("ヘビ使い・太郎"), std::string()}) {
    Records saved = SampleRecords();
    saved.PlayerName = name;
    SaveRecords(saved);
    Records loaded;
    LoadRecords(loaded);
    ExpectSameStoredRecords(saved, loaded);
    EXPECT_EQ(SplitCrLfLines(ReadFileBytes("hisc.dat")).size(), 89u);
  }
}

TEST_F(RecordsFileTest, DefaultTablesAreWrittenLineByLine) {
  Records r;
  ApplyDefaultRecords(r);
  SaveRecords(r);
  const std::vector<std::string> lines = SplitCrLfLines(ReadFileBytes("hisc.dat"));
  ASSERT_EQ(lines.size(), 89u);
  const std::pair<int, std::string> expected[] = {
      {1, "5000"}, {2, "00/01/01 00:00"}, {3, "4500"},  {19, "500"},  {20, "00/01/01 00:00"},
      {21, "10000"}, {59, "1500"}, {61, "20000"}, {79, "2000"}, {80, "00/01/01 00:00"},
      {81, "0"}, {84, "0"}, {88, "0"}, {89, ""},
  };
  for (const auto& [line, text] : expected) EXPECT_EQ(lines[line - 1], text) << "line " << line;
}

// Each case checks only mode 0's first two scores and first date; the name stays empty because no
// case reaches its line.
TEST_F(RecordsFileTest, HandWrittenForms) {
  struct Case {
    const char* what;
    std::string file;
    std::int32_t score;  // mode 0, place 1
    std::string date;    // mode 0, place 1
    std::int32_t next;   // mode 0, place 2
  };
  // Two cases traced. 31 zeros and "12" are cut to their first 32 characters, 31 zeros and "1",
  // giving 1 while the "2" is skipped with the rest of the line. With LF only, the whole file is
  // one line, so after 12 the skip reaches the end of the file and nothing else is read.
  const Case cases[] = {
      {"empty lines, blanks and tabs before numbers", "\r\n\r\n \t42\r\nd1\r\n\r\n\t 7\r\n", 42, "d1", 7},
      {"the rest of a number's line is skipped", "12 points\r\nd1\r\n-3\tthree\r\n", 12, "d1", -3},
      {"dollar hexadecimal", "$1F\r\nd\r\n$ff\r\n", 31, "d", 255},
      {"x hexadecimal", "x1F\r\nd\r\nX10\r\n", 31, "d", 16},
      {"0x hexadecimal, signed", "0x1F\r\nd\r\n-0x10\r\n", 31, "d", -16},
      {"plus sign", "+15\r\nd\r\n+0\r\n", 15, "d", 0},
      {"32-bit limits", "2147483647\r\nd\r\n-2147483648\r\n", INT32_MAX, "d", INT32_MIN},
      {"hexadecimal limits", "0x7FFFFFFF\r\nd\r\n-$80000000\r\n", INT32_MAX, "d", INT32_MIN},
      {"CR alone ends a line", "12\rdate\r34\r", 12, "date", 34},
      {"LF alone does not end a line", "12\ndate\n34\n", 12, "", 0},
      {"a text keeps LF and everything up to CR", "5\r\n\n a\nb \r\n6\r\n", 5, "\n a\nb ", 6},
      {"a number is cut after 32 characters", std::string(31, '0') + "12\r\nd\r\n8\r\n", 1, "d", 8},
      {"end of file before the first digit", " \r\n\t", 0, "", 0},
      {"end of file right after a number", "77", 77, "", 0},
      {"an empty file", "", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("hisc.dat", c.file);
    Records r;
    // Ending early is no error: whatever the file did not reach keeps the zero or empty value of a
    // fresh Records.
    EXPECT_NO_THROW(LoadRecords(r));
    EXPECT_EQ(r.HighScores[0][0], c.score);
    EXPECT_EQ(r.HighScoreDates[0][0], c.date);
    EXPECT_EQ(r.HighScores[0][1], c.next);
    EXPECT_EQ(r.PlayerName, "");
  }
}

TEST_F(RecordsFileTest, InvalidNumbersFailWithTheirMessage) {
  const std::string invalid[] = {
      "2147483648",  "-2147483649", "0x80000000", "$100000000", "12a", "abc", "-", "+", "$", "0x", "x",
      "1.5",         "1,000",       "--1",        "0x-1",
      std::string(33, '9'),  // cut to 32 nines, still far too large
      "\x01" "5",            // a control character ends the number before it starts
      "\x82\x50",            // a full-width digit
  };
  for (const std::string& word : invalid) {
    SCOPED_TRACE(word);
    WriteFileBytes("hisc.dat", "100\r\nd1\r\n" + word + "\r\nd2\r\n300\r\n");
    Records r;
    try {
      LoadRecords(r);
      // Reaching this line means the load threw nothing, which fails the case.
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), 106);
      EXPECT_EQ(std::string(e.what()), Sjis("入力値が数値ではありません"));
    }
    // What came before the bad number stays; it and everything after stay empty.
    EXPECT_EQ(r.HighScores[0][0], 100);
    EXPECT_EQ(r.HighScoreDates[0][0], "d1");
    // The bad score itself stays 0, not a partly read value such as 12 from "12a".
    EXPECT_EQ(r.HighScores[0][1], 0);
    EXPECT_EQ(r.HighScoreDates[0][1], "");
    EXPECT_EQ(r.HighScores[0][2], 0);
  }
}

TEST_F(RecordsFileTest, AnInvalidNumberBeforeTheThirtiethDateBringsTheDefaults) {
  // Line 59 is mode 2's tenth score, line 60 its date, line 61 mode 3's first score.
  struct Case {
    int badLine;
    bool defaults;
  };
  for (const Case c : {Case{59, true}, Case{61, false}}) {
    SCOPED_TRACE(c.badLine);
    // The lines before the bad one come from FirstLines, then "oops" as the bad score and a "d"
    // the load never reaches.
    WriteFileBytes("hisc.dat", FirstLines(c.badLine - 1) + "oops\r\n" + "d\r\n");
    Records r;
    EXPECT_THROW(LoadRecords(r), IoError);
    ApplyDefaultRecords(r);
    if (c.defaults) {
      EXPECT_EQ(r.HighScores[2][9], 1500);
      EXPECT_EQ(r.HighScoreDates[0][0], "00/01/01 00:00");
      EXPECT_EQ(r.HighScores[3][0], 20000);
    } else {
      EXPECT_EQ(r.HighScoreDates[0][0], "d0-0");
      EXPECT_EQ(r.HighScoreDates[2][9], "d2-9");
      EXPECT_EQ(r.HighScores[3][0], 0);
      EXPECT_EQ(r.HighScoreDates[3][0], "");
    }
  }
}

// Sixty lines end right after the thirtieth date, so the load stops without error. The tables of
// modes 0 to 2 stay, and ApplyDefaultRecords fills nothing: mode 3, the sending scores, the check
// values and the name stay zero or empty.
TEST_F(RecordsFileTest, AFileOfSixtyLinesKeepsItsTablesAndLeavesTheRestEmpty) {
  WriteFileBytes("hisc.dat", FirstLines(60));
  Records r;
  EXPECT_NO_THROW(LoadRecords(r));
  ApplyDefaultRecords(r);
  // 1500 is also the default, since FirstLines writes the default scores; the date "d2-9" is what
  // proves the file's table was kept.
  EXPECT_EQ(r.HighScores[2][9], 1500);
  EXPECT_EQ(r.HighScoreDates[2][9], "d2-9");
  EXPECT_EQ(r.HighScoreDates[0][0], "d0-0");
  for (int p = 0; p < kPlaces; ++p) {
    EXPECT_EQ(r.HighScores[3][p], 0);
    EXPECT_EQ(r.HighScoreDates[3][p], "");
  }
  for (int m = 0; m < kModeCount; ++m) {
    EXPECT_EQ(r.SubmitScores[m], 0);
    EXPECT_EQ(r.PassValues[m], 0);
  }
  EXPECT_EQ(r.PlayerName, "");
}

// Twenty lines hold mode 0 only. LoadRecords keeps them, as "d0-9" shows, but ApplyDefaultRecords
// then replaces every table, mode 0 included.
TEST_F(RecordsFileTest, AFileOfTwentyLinesGetsTheDefaultTables) {
  WriteFileBytes("hisc.dat", FirstLines(20));
  Records r;
  EXPECT_NO_THROW(LoadRecords(r));
  EXPECT_EQ(r.HighScoreDates[0][9], "d0-9");
  ApplyDefaultRecords(r);
  EXPECT_EQ(r.HighScoreDates[0][9], "00/01/01 00:00");
  EXPECT_EQ(r.HighScores[1][0], 10000);
  EXPECT_EQ(r.HighScores[3][9], 2000);
}

// Three ways to fail opening: no file (code 2), a path running through a plain file (code 3) and a
// folder in place of the file (code 5).
TEST_F(RecordsFileTest, OpenFailuresGiveTheRunTimeMessages) {
  ::mkdir("folder", 0755);
  WriteFileBytes("plain", "1\r\n");
  struct Case {
    const char* path;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"hisc.dat", 2, "ファイルが見つかりません"},
      {"plain/hisc.dat", 3, "不正なファイル名です"},
      {"folder", 5, "ファイルへのアクセスが拒否されました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Records r;
    // A marker value that a failed open must leave as it was.
    r.HighScores[0][0] = 99;
    try {
      LoadRecords(r, c.path);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()), Sjis(c.message));
    }
    EXPECT_EQ(r.HighScores[0][0], 99);
  }
}

}  // namespace
}  // namespace hk
