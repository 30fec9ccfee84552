// Feeds arbitrary bytes to the game as "hisc.dat". Reading may fail only with
// the invalid-number error; whatever was read must be saved and read back
// unchanged.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "records/records.h"
#include "records/records_io.h"

namespace {

// A private folder for the files of this run, removed at exit.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hk-records-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const TemporaryFolder folder;
  return folder.path();
}

int NoSync(int) { return 0; }  // durability is not what is tested here

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "records_fuzz: %s\n", what);
    std::abort();
  }
}

// Reads `path`, tolerating only the invalid-number error.
hk::Records Load(const std::string& path) {
  hk::Records records;
  try {
    hk::LoadRecords(records, path);
  } catch (const hk::IoError& e) {
    Check(e.code() == 106, "reading failed with an error other than an invalid number");
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hk::RecordsWriteHooks().fsync = NoSync;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string in = Folder() + "/hisc.dat";
  const std::string out = Folder() + "/saved.dat";
  {
    std::ofstream file(in, std::ios::binary | std::ios::trunc);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
    Check(file.good(), "cannot write the input file");
  }

  const hk::Records loaded = Load(in);
  hk::Records parsed;
  try {
    hk::ParseRecords(input, parsed);
  } catch (const hk::IoError&) {
  }
  const std::string text = hk::FormatRecords(loaded);
  Check(hk::FormatRecords(parsed) == text, "the file and the in-memory text were read differently");

  hk::SaveRecords(loaded, out);
  hk::Records reloaded;
  hk::LoadRecords(reloaded, out);  // a saved file always reads back without an error
  Check(hk::FormatRecords(reloaded) == text, "the saved records read back differently");
  return 0;
}
