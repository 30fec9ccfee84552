// A fresh temporary folder as the working directory of each records test,
// with helpers to read and write files there byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "records/records.h"

namespace hk::testing_records {

class RecordsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The temporary folder, also the working directory during the test.
  const std::string& folder() const { return folder_; }

 private:
  std::string previous_;
  std::string folder_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Names in a folder other than "." and "..", sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
// Runs `body` in a child process as an unprivileged user ("nobody" when the
// tests run as root), so that file and folder permissions bind it as they
// bind a player. Returns what `body` returned, or -1 when the child did not
// exit normally (a signal killed it).
int RunAsPlayer(const std::function<int()>& body);
// Gives `path` to that user (nothing to do unless running as root).
void GiveToPlayer(const std::string& path);

// Every record field of the file (slot 10 excluded) set to a distinct value.
Records SampleRecords();
// Compares the stored fields (places 1..10, sending scores, check values, name).
void ExpectSameStoredRecords(const Records& expected, const Records& actual);

}  // namespace hk::testing_records
