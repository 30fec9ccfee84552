// Replacing "hisc.dat": a save that fails at any point keeps the old file,
// an unreadable or short file is kept aside as "hisc.dat.bak" and one that
// cannot be read at all is never replaced, links are followed and permission
// bits kept, stale temporary files are cleared.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "records/records.h"
#include "records/records_fixture.h"
#include "records/records_io.h"
#include "text/cp932.h"

namespace hk {
namespace {

using testing_records::FolderEntries;
using testing_records::GiveToPlayer;
using testing_records::RunAsPlayer;
using testing_records::ReadFileBytes;
using testing_records::RecordsFolderTest;
using testing_records::SampleRecords;
using testing_records::WriteFileBytes;

const std::string kOldFile = "5000\r\n02/08/15 21:07\r\n4500\r\n";

// A write that takes the first `g_writeBudget` bytes and then fails with
// `g_writeErrno`, as a disk that fills up part-way would.
std::size_t g_writeBudget;
int g_writeErrno;
ssize_t WriteThenFail(int fd, const void* data, std::size_t size) {
  if (g_writeBudget == 0) {
    errno = g_writeErrno;
    return -1;
  }
  const std::size_t n = size < g_writeBudget ? size : g_writeBudget;
  g_writeBudget -= n;
  return ::write(fd, data, n);
}

ssize_t WriteThenDie(int fd, const void* data, std::size_t size) {
  [[maybe_unused]] const ssize_t written = ::write(fd, data, size / 2);
  ::raise(SIGKILL);
  return -1;
}

int FailWithIo(int) {
  errno = EIO;
  return -1;
}
int FailRename(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class RecordsSaveTest : public RecordsFolderTest {
 protected:
  void ExpectSaveFails(int code, const std::string& message) {
    try {
      SaveRecords(SampleRecords());
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), code);
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // The old file is there byte for byte and no temporary file is left.
  void ExpectOldFileUntouched() {
    EXPECT_EQ(ReadFileBytes("hisc.dat"), kOldFile);
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"hisc.dat"});
  }
};

TEST_F(RecordsSaveTest, AWriteFailingPartWayKeepsTheOldFile) {
  struct Case {
    int err;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {ENOSPC, 101, Sjis("ディスクがいっぱいです")},
      {EDQUOT, 101, Sjis("ディスクがいっぱいです")},
      {EACCES, 5, Sjis("ファイルへのアクセスが拒否されました")},
      {EFBIG, EFBIG, Sjis("I/O エラー (") + std::to_string(EFBIG) + ")"},
      // EIO's number is the run-time's "access denied"; it must not read as that.
      {EIO, 1000 + EIO, Sjis("I/O エラー (") + std::to_string(1000 + EIO) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    WriteFileBytes("hisc.dat", kOldFile);
    g_writeBudget = 100;
    g_writeErrno = c.err;
    RecordsWriteHooks().write = WriteThenFail;
    ExpectSaveFails(c.code, c.message);
    ExpectOldFileUntouched();
  }
}

TEST_F(RecordsSaveTest, AFailedSyncOrRenameKeepsTheOldFile) {
  WriteFileBytes("hisc.dat", kOldFile);
  RecordsWriteHooks().fsync = FailWithIo;
  ExpectSaveFails(1000 + EIO, Sjis("I/O エラー (") + std::to_string(1000 + EIO) + ")");
  ExpectOldFileUntouched();

  RecordsWriteHooks() = SystemWriteOps();
  RecordsWriteHooks().rename = FailRename;
  ExpectSaveFails(EXDEV, Sjis("I/O エラー (") + std::to_string(EXDEV) + ")");
  ExpectOldFileUntouched();
}

TEST_F(RecordsSaveTest, AProcessKilledWhileWritingLeavesTheOldFileWhole) {
  WriteFileBytes("hisc.dat", kOldFile);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordsWriteHooks().write = WriteThenDie;
    try {
      SaveRecords(SampleRecords());
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFileBytes("hisc.dat"), kOldFile);
}

TEST_F(RecordsSaveTest, AWriteProtectedFileIsRefusedAndLeftAsItWas) {
  WriteFileBytes("hisc.dat", kOldFile);
  ASSERT_EQ(::chmod("hisc.dat", 0444), 0);
  ExpectSaveFails(5, Sjis("ファイルへのアクセスが拒否されました"));
  ExpectOldFileUntouched();
  EXPECT_EQ(ModeOf("hisc.dat"), 0444u);
}

// Codes a child run as the player returns: 0 when every step went as expected.
int SaveFailsWith(const Records& r, int code) {
  try {
    SaveRecords(r);
  } catch (const IoError& e) {
    return e.code() == code ? 0 : 2;
  }
  return 1;
}

TEST_F(RecordsSaveTest, AWritableFileInAFolderWithoutWritePermissionIsWrittenInPlace) {
  const Records saved = SampleRecords();
  WriteFileBytes("hisc.dat", kOldFile + std::string(4000, 'x'));  // longer than the new text
  GiveToPlayer("hisc.dat");
  ASSERT_EQ(::chmod(".", 0555), 0);  // the player may enter but not write
  EXPECT_EQ(RunAsPlayer([&] {
              SaveRecords(saved);
              return 0;
            }),
            0);
  EXPECT_EQ(ReadFileBytes("hisc.dat"), FormatRecords(saved));
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"hisc.dat"});

  // Nothing can be made there: no new file, and no backup of a damaged one.
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::unlink("hisc.dat"), 0);
  ASSERT_EQ(::chmod(".", 0555), 0);
  EXPECT_EQ(RunAsPlayer([&] { return SaveFailsWith(saved, 5); }), 0);
  const std::string bad = "100\r\nd\r\nbad\r\n";
  ASSERT_EQ(::chmod(".", 0755), 0);
  WriteFileBytes("hisc.dat", bad);
  GiveToPlayer("hisc.dat");
  ASSERT_EQ(::chmod(".", 0555), 0);
  EXPECT_EQ(RunAsPlayer([&] {
              Records damaged;
              try {
                LoadRecords(damaged);
              } catch (const IoError&) {
                return SaveFailsWith(damaged, 5);
              }
              return 3;
            }),
            0);
  EXPECT_EQ(ReadFileBytes("hisc.dat"), bad);
}

// A write that takes `g_writeBudget` bytes, then kills the process.
ssize_t WriteBudgetThenDie(int fd, const void* data, std::size_t size) {
  const std::size_t n = size < g_writeBudget ? size : g_writeBudget;
  if (n > 0) ::write(fd, data, n);
  ::raise(SIGKILL);
  return -1;
}

TEST_F(RecordsSaveTest, AnInPlaceSaveKilledPartWayNeverLeavesAnEmptyFile) {
  const Records saved = SampleRecords();
  const std::string newText = FormatRecords(saved);
  const std::string oldText = FormatRecords(Records{}) + std::string(2000, '#');  // longer than the new text
  WriteFileBytes("hisc.dat", oldText);
  GiveToPlayer("hisc.dat");
  ASSERT_EQ(::chmod(".", 0555), 0);  // the player may enter but not write: the save goes in place
  for (const std::size_t written : {std::size_t{0}, newText.size() / 2}) {
    SCOPED_TRACE(written);
    WriteFileBytes("hisc.dat", oldText);
    EXPECT_EQ(RunAsPlayer([&] {
                g_writeBudget = written;
                RecordsWriteHooks().write = WriteBudgetThenDie;
                SaveRecords(saved);
                return 0;
              }),
              -1);
    // The new bytes over the old ones, nothing cut.
    EXPECT_EQ(ReadFileBytes("hisc.dat"), newText.substr(0, written) + oldText.substr(written));
  }
}

TEST_F(RecordsSaveTest, PermissionBitsAreKept) {
  WriteFileBytes("hisc.dat", kOldFile);
  ASSERT_EQ(::chmod("hisc.dat", 0640), 0);
  SaveRecords(SampleRecords());
  EXPECT_EQ(ModeOf("hisc.dat"), 0640u);

  // A new file gets the usual mode for the process's mask (022 here).
  SaveRecords(SampleRecords(), "new.dat");
  EXPECT_EQ(ModeOf("new.dat"), 0644u);
}

TEST_F(RecordsSaveTest, ALinkIsFollowedAndStaysALink) {
  ASSERT_EQ(::mkdir("data", 0755), 0);
  WriteFileBytes("data/real.dat", kOldFile);
  ASSERT_EQ(::symlink("data/real.dat", "hisc.dat"), 0);
  ASSERT_EQ(::symlink("data/missing.dat", "dangling.dat"), 0);

  const Records saved = SampleRecords();
  SaveRecords(saved);
  SaveRecords(saved, "dangling.dat");
  for (const char* link : {"hisc.dat", "dangling.dat"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(link, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(ReadFileBytes("data/real.dat"), FormatRecords(saved));
  EXPECT_EQ(ReadFileBytes("data/missing.dat"), FormatRecords(saved));
  EXPECT_EQ(FolderEntries("data"), (std::vector<std::string>{"missing.dat", "real.dat"}));
}

TEST_F(RecordsSaveTest, AFileWithAnInvalidNumberIsKeptAsBackupBeforeItIsReplaced) {
  const std::string damaged = "5000\r\n02/08/15 21:07\r\n45OO\r\n02/08/14 20:00\r\n4000\r\n";
  WriteFileBytes("hisc.dat", damaged);
  Records r;
  EXPECT_THROW(LoadRecords(r), IoError);
  ApplyDefaultRecords(r);
  SaveRecords(r);
  EXPECT_EQ(ReadFileBytes("hisc.dat.bak"), damaged);
  EXPECT_EQ(ReadFileBytes("hisc.dat"), FormatRecords(r));

  // Only the first save keeps the damaged file; later ones leave the backup alone.
  r.PlayerName = "x";
  SaveRecords(r);
  EXPECT_EQ(ReadFileBytes("hisc.dat.bak"), damaged);
  EXPECT_EQ(ReadFileBytes("hisc.dat"), FormatRecords(r));
}

TEST_F(RecordsSaveTest, NoBackupForAGoodOrMissingFile) {
  Records r;
  EXPECT_THROW(LoadRecords(r), IoError);  // missing
  ApplyDefaultRecords(r);
  SaveRecords(r);
  LoadRecords(r);  // complete
  SaveRecords(r);
  WriteFileBytes("hisc.dat", "");  // empty: nothing to keep
  LoadRecords(r);
  SaveRecords(r);
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"hisc.dat"});
}

TEST_F(RecordsSaveTest, AFailedBackupStopsTheSave) {
  const std::string damaged = "bad\r\n";
  WriteFileBytes("hisc.dat", damaged);
  Records r;
  EXPECT_THROW(LoadRecords(r), IoError);
  g_writeBudget = 2;
  g_writeErrno = ENOSPC;
  RecordsWriteHooks().write = WriteThenFail;
  EXPECT_THROW(SaveRecords(r), IoError);
  EXPECT_EQ(ReadFileBytes("hisc.dat"), damaged);
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"hisc.dat"});

  // Once there is room again the backup is made after all.
  RecordsWriteHooks() = SystemWriteOps();
  SaveRecords(r);
  EXPECT_EQ(ReadFileBytes("hisc.dat.bak"), damaged);
}

TEST_F(RecordsSaveTest, AFileCutShortOrWithLfLineEndsIsKeptAsBackupBeforeItIsReplaced) {
  const std::string whole = FormatRecords(SampleRecords());
  std::size_t cut = 0;
  for (int line = 0; line < 44; ++line) cut = whole.find("\r\n", cut) + 2;
  std::string lfOnly;
  for (char c : whole) {
    if (c != '\r') lfOnly += c;
  }
  for (const std::string& file : {whole.substr(0, cut), lfOnly}) {
    SCOPED_TRACE(file.size());
    ::unlink("hisc.dat.bak");
    WriteFileBytes("hisc.dat", file);
    Records r;
    EXPECT_NO_THROW(LoadRecords(r));  // no message: ending early is no error
    ApplyDefaultRecords(r);
    EXPECT_EQ(r.HighScores[3][0], 20000);  // the defaults replaced the tables
    SaveRecords(r);
    EXPECT_EQ(ReadFileBytes("hisc.dat.bak"), file);
    EXPECT_EQ(ReadFileBytes("hisc.dat"), FormatRecords(r));
  }
}

TEST_F(RecordsSaveTest, AFileThatCannotBeReadAtAllIsNeverReplaced) {
  const std::string records = FormatRecords(SampleRecords());
  WriteFileBytes("hisc.dat", records);
  GiveToPlayer("hisc.dat");
  GiveToPlayer(".");
  ASSERT_EQ(::chmod("hisc.dat", 0200), 0);  // the player may write it but not read it
  EXPECT_EQ(RunAsPlayer([] {
              Records r;
              try {
                LoadRecords(r);
                return 1;
              } catch (const IoError& e) {
                if (e.code() != 5) return 2;
              }
              ApplyDefaultRecords(r);
              return SaveFailsWith(r, 5) == 0 ? 0 : 3;  // the save's message instead of the defaults
            }),
            0);
  ASSERT_EQ(::chmod("hisc.dat", 0644), 0);
  EXPECT_EQ(ReadFileBytes("hisc.dat"), records);
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"hisc.dat"});
}

TEST_F(RecordsSaveTest, AFifoDeviceOrHugeFileIsRefusedAtOnce) {
  ::alarm(20);  // a start that blocks fails here instead of hanging the run
  ASSERT_EQ(::mkfifo("fifo.dat", 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", "zero.dat"), 0);
  const std::string huge(kMaxRecordsFileSize + 1, '7');
  WriteFileBytes("huge.dat", huge);
  struct Case {
    const char* path;
    int code;
    std::string message;
    bool replaced;  // at exit, after the old content was kept as "<file>.bak"
  };
  const Case cases[] = {
      {"fifo.dat", 5, Sjis("ファイルへのアクセスが拒否されました"), false},
      {"zero.dat", 5, Sjis("ファイルへのアクセスが拒否されました"), false},
      {"huge.dat", EFBIG, Sjis("I/O エラー (") + std::to_string(EFBIG) + ")", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Records r;
    try {
      LoadRecords(r, c.path);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    ApplyDefaultRecords(r);
    if (c.replaced) {
      SaveRecords(r, c.path);
      EXPECT_EQ(ReadFileBytes(std::string(c.path) + ".bak"), huge);
      EXPECT_EQ(ReadFileBytes(c.path), FormatRecords(r));
    } else {
      EXPECT_THROW(SaveRecords(r, c.path), IoError);
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat("fifo.dat", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat("zero.dat", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat("/dev/zero", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  ::alarm(0);
}

TEST_F(RecordsSaveTest, TemporaryFilesOfProcessesThatNoLongerRunAreRemoved) {
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string deadPid = std::to_string(dead);
  const std::string livePid = std::to_string(::getppid());
  const std::vector<std::string> kept = {
      "hisc.dat.tmp-" + livePid + "-3",  // a save still running elsewhere
      "hisc.dat.tmp-" + deadPid,         // not the pattern
      "hisc.dat.tmp-x-0",
      "other.dat.tmp-" + deadPid + "-0",
  };
  for (const std::string& name : kept) WriteFileBytes(name, "x");
  WriteFileBytes("hisc.dat.tmp-" + deadPid + "-0", "half a save");
  WriteFileBytes("hisc.dat.bak.tmp-" + deadPid + "-7", "half a backup");
  SaveRecords(SampleRecords());
  std::vector<std::string> expected = kept;
  expected.push_back("hisc.dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries("."), expected);
}

}  // namespace
}  // namespace hk
