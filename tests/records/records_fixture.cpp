/*
 * Gives each records test its own working folder, made by mkdtemp under the system temporary
 * directory, so tests name files relatively; TearDown resets the write hooks, returns to the
 * previous directory and deletes the folder. When the tests run as root, RunAsPlayer and
 * GiveToPlayer run code and hand files to uid 65534, so permission bits bind. SampleRecords builds
 * distinct values that ExpectSameStoredRecords compares field by field.
 */
#include "records/records_fixture.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "records/records_io.h"
#include "text/cp932.h"

namespace hk::testing_records {

void RecordsFolderTest::SetUp() {
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  previous_ = cwd;
  // mkdtemp rewrites the six X's in place, so the pattern must be a writable buffer; afterwards it
  // holds the new folder's name.
  std::string pattern = (std::filesystem::temp_directory_path() / "hk-records-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  ::umask(022);
}

void RecordsFolderTest::TearDown() {
  // Resetting the hooks first keeps a test's replaced write, fsync or rename from reaching the
  // next test, even when the chdir assertion below returns early.
  RecordsWriteHooks() = SystemWriteOps();
  ASSERT_EQ(::chdir(previous_.c_str()), 0);
  std::error_code ignored;
  // Give back write permission that a test took away, so everything can go.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, ignored)) {
    // chmod follows links, so links are skipped; otherwise a link such as one to /dev/zero would
    // change its target's mode.
    if (!entry.is_symlink()) ::chmod(entry.path().c_str(), 0755);
  }
  std::filesystem::remove_all(folder_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {
constexpr uid_t kNobody = 65534;
}  // namespace

int RunAsPlayer(const std::function<int()>& body) {
  // fork copies the whole test process; the child leaves only by _exit, so it never returns into
  // the test runner.
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Groups and gid are dropped before the uid, because once the uid is no longer root the other
    // two calls would fail; any failure exits with 120.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(120);
    }
    // 121 is replaced by body's result; a throw gives 122, so no exception leaves the child.
    int result = 121;
    try {
      result = body();
    } catch (...) {
      result = 122;
    }
    ::_exit(result);
  }
  int status = 0;
  // Only the low eight bits of the code come back, so a body returning 256 would read as 0.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void GiveToPlayer(const std::string& path) {
  // Without root, files the test makes already belong to the user that RunAsPlayer runs as.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
  }
}

Records SampleRecords() {
  Records r;
  for (int m = 0; m < kModeCount; ++m) {
    for (int p = 0; p < kPlaces; ++p) {
      // Each place lowers the score by 977, so mode 0 runs from 50000 down to 41207 at place index
      // 9; modes lie 100000 apart, so no two scores match.
      r.HighScores[m][p] = (m + 1) * 100000 - p * 977 - 50000;  // some negative
      // Gives dates such as "01/04/13 21:03" for mode 1, place index 3; p % 9 + 1 keeps the second
      // field to one digit, so place index 9 repeats "/01/" while its other fields still differ.
      r.HighScoreDates[m][p] = "0" + std::to_string(m) + "/0" + std::to_string(p % 9 + 1) + "/1" +
                               std::to_string(p) + " 2" + std::to_string(m) + ":0" + std::to_string(p);
    }
    r.SubmitScores[m] = -(m + 1) * 12345;
    // Gives -2000, -889, 222 and 1333 for modes 0 to 3.
    r.PassValues[m] = m * 1111 - 2000;
  }
  r.HighScores[0][0] = INT32_MAX;
  r.HighScores[3][9] = INT32_MIN;
  r.HighScoreDates[1][3] = Sjis("０２年　まつり");  // any text is stored as it is
  r.HighScoreDates[2][5] = "";
  r.PlayerName = Sjis("ヘビ使い・太郎");
  return r;
}

void ExpectSameStoredRecords(const Records& expected, const Records& actual) {
  for (int m = 0; m < kModeCount; ++m) {
    for (int p = 0; p < kPlaces; ++p) {
      // Places are printed one-based, so index 0 is reported as place 1.
      EXPECT_EQ(expected.HighScores[m][p], actual.HighScores[m][p]) << "mode " << m << " place " << p + 1;
      EXPECT_EQ(expected.HighScoreDates[m][p], actual.HighScoreDates[m][p]) << "mode " << m << " place " << p + 1;
    }
    EXPECT_EQ(expected.SubmitScores[m], actual.SubmitScores[m]) << "mode " << m;
    EXPECT_EQ(expected.PassValues[m], actual.PassValues[m]) << "mode " << m;
  }
  EXPECT_EQ(expected.PlayerName, actual.PlayerName);
}

}  // namespace hk::testing_records
