// Where the records live: the user's data folder by the XDG rules, the
// --records file, the one-time copy of a working-directory "hisc.dat" and the
// private folder made on first save. Each test runs on a temporary home.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "records/records_fixture.h"
#include "records/records_path.h"

namespace hk {
namespace {

using testing_records::FolderEntries;
using testing_records::ReadFileBytes;
using testing_records::RecordsFolderTest;
using testing_records::WriteFileBytes;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class RecordsPath : public RecordsFolderTest {
 protected:
  std::string home() const { return folder() + "/home"; }
  UserEnvironment Env(std::string xdgData = "") const { return {home(), std::move(xdgData), ""}; }
};

TEST_F(RecordsPath, FolderByTheXdgRules) {
  struct Case {
    const char* xdgDataHome;
    const char* xdgConfigHome;
    const char* home;
    const char* data;
    const char* config;
  } cases[] = {
      {"", "", "/home/a", "/home/a/.local/share/hebikagi", "/home/a/.config/hebikagi"},
      {"/x/data", "/x/conf/", "/home/a", "/x/data/hebikagi", "/x/conf/hebikagi"},
      // Relative values are not valid for these variables and are ignored.
      {"rel/data", "rel", "/home/a/", "/home/a/.local/share/hebikagi", "/home/a/.config/hebikagi"},
      {"/x/data", "", "", "/x/data/hebikagi", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const UserEnvironment env{c.home, c.xdgDataHome, c.xdgConfigHome};
    EXPECT_EQ(DataFolder(env), c.data) << c.xdgDataHome << " " << c.home;
    EXPECT_EQ(ConfigFolder(env), c.config) << c.xdgConfigHome << " " << c.home;
  }
}

TEST_F(RecordsPath, ResolvesFileFolderAndCopySource) {
  // No file anywhere: the data-folder file, made private on first save, nothing to copy.
  RecordsLocation plain = ResolveRecordsLocation(Env(), std::nullopt);
  EXPECT_EQ(plain.file, home() + "/.local/share/hebikagi/hisc.dat");
  EXPECT_EQ(plain.privateFolder, home() + "/.local/share/hebikagi");
  EXPECT_EQ(plain.adoptFrom, "");

  // --records names the file; no folder is made and nothing copied.
  WriteFileBytes("hisc.dat", "1\r\n");
  RecordsLocation named = ResolveRecordsLocation(Env(), std::string("mine.dat"));
  EXPECT_EQ(named.file, "mine.dat");
  EXPECT_EQ(named.privateFolder, "");
  EXPECT_EQ(named.adoptFrom, "");

  // A working-directory file and none in the data folder: copy it over.
  RecordsLocation old = ResolveRecordsLocation(Env(folder() + "/xdg"), std::nullopt);
  EXPECT_EQ(old.file, folder() + "/xdg/hebikagi/hisc.dat");
  EXPECT_EQ(old.adoptFrom, "hisc.dat");

  // Without any home the file stays in the working directory.
  EXPECT_EQ(ResolveRecordsLocation(UserEnvironment{}, std::nullopt).file, "hisc.dat");
}

TEST_F(RecordsPath, CopiesAWorkingDirectoryFileOnceAndKeepsIt) {
  const std::string old = "1000\r\n00/01/01 00:00\r\n";
  WriteFileBytes("hisc.dat", old);
  const RecordsLocation first = ResolveRecordsLocation(Env(), std::nullopt);
  ASSERT_EQ(first.adoptFrom, "hisc.dat");
  EXPECT_EQ(AdoptRecordsFile(first), "");
  EXPECT_EQ(ReadFileBytes(first.file), old);
  EXPECT_EQ(ReadFileBytes("hisc.dat"), old);  // nothing deleted
  EXPECT_EQ(FolderEntries(first.privateFolder), std::vector<std::string>{"hisc.dat"});  // no temporary left
  EXPECT_EQ(ModeOf(first.privateFolder), 0700u);
  EXPECT_EQ(ModeOf(home() + "/.local"), 0700u);  // missing parents are private too

  // The next start uses the copy, also after the game changed it; no second copy.
  WriteFileBytes(first.file, "2000\r\n");
  WriteFileBytes("hisc.dat", "3000\r\n");
  const RecordsLocation second = ResolveRecordsLocation(Env(), std::nullopt);
  EXPECT_EQ(second.adoptFrom, "");
  EXPECT_EQ(ReadFileBytes(second.file), "2000\r\n");

  // A file that appears between the decision and the copy is never replaced.
  WriteFileBytes(first.file + ".new", "");
  RecordsLocation raced = first;
  raced.file = first.file + ".new";
  EXPECT_EQ(AdoptRecordsFile(raced), "");
  EXPECT_EQ(ReadFileBytes(raced.file), "");
}

TEST_F(RecordsPath, CopyFailureIsReportedAndLeavesTheOldFile) {
  WriteFileBytes("hisc.dat", "1\r\n");
  WriteFileBytes("blocker", "");  // a file where the data folder's parent should be
  RecordsLocation location = ResolveRecordsLocation(Env(folder() + "/blocker/data"), std::nullopt);
  ASSERT_EQ(location.adoptFrom, "hisc.dat");
  EXPECT_NE(AdoptRecordsFile(location), "");
  EXPECT_EQ(ReadFileBytes("hisc.dat"), "1\r\n");
}

TEST_F(RecordsPath, PrivateFolderOnFirstSave) {
  const std::string data = home() + "/.local/share/hebikagi";
  CreatePrivateFolder(data);
  EXPECT_EQ(ModeOf(data), 0700u);
  EXPECT_EQ(ModeOf(home() + "/.local/share"), 0700u);
  Records records;
  ApplyDefaultRecords(records);
  SaveRecords(records, data + "/hisc.dat");
  Records back;
  LoadRecords(back, data + "/hisc.dat");
  testing_records::ExpectSameStoredRecords(records, back);

  // An existing folder keeps the mode its owner gave it.
  const std::string shared = folder() + "/shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ::chmod(shared.c_str(), 0755);
  CreatePrivateFolder(shared);
  EXPECT_EQ(ModeOf(shared), 0755u);

  // A file in the way is refused with the records' own error.
  WriteFileBytes("plain", "");
  EXPECT_THROW(CreatePrivateFolder(folder() + "/plain/hebikagi"), IoError);
}

}  // namespace
}  // namespace hk
