// Replacing "hisc.dat": a save that fails at any point keeps the old file,
// an unreadable file is kept aside as "hisc.dat.bak", links are followed and
// permission bits kept.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "records/records.h"
#include "records/records_fixture.h"
#include "records/records_io.h"
#include "text/cp932.h"

namespace hk {
namespace {

using testing_records::FolderEntries;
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

TEST_F(RecordsSaveTest, AWritableFileInAFolderWithoutWritePermissionIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind a privileged user";
  WriteFileBytes("hisc.dat", kOldFile + std::string(4000, 'x'));  // longer than the new text
  ASSERT_EQ(::chmod(".", 0555), 0);
  const Records saved = SampleRecords();
  EXPECT_NO_THROW(SaveRecords(saved));
  EXPECT_EQ(ReadFileBytes("hisc.dat"), FormatRecords(saved));
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"hisc.dat"});

  // Nothing can be made there: no new file, and no backup of a damaged one.
  ::chmod(".", 0755);
  ASSERT_EQ(::unlink("hisc.dat"), 0);
  ASSERT_EQ(::chmod(".", 0555), 0);
  ExpectSaveFails(5, Sjis("ファイルへのアクセスが拒否されました"));
  ::chmod(".", 0755);
  const std::string bad = "100\r\nd\r\nbad\r\n";
  WriteFileBytes("hisc.dat", bad);
  Records damaged;
  EXPECT_THROW(LoadRecords(damaged), IoError);
  ASSERT_EQ(::chmod(".", 0555), 0);
  EXPECT_THROW(SaveRecords(damaged), IoError);
  ::chmod(".", 0755);
  EXPECT_EQ(ReadFileBytes("hisc.dat"), bad);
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
  WriteFileBytes("hisc.dat", "100\r\n");  // ends early: read to its end without error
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

}  // namespace
}  // namespace hk
