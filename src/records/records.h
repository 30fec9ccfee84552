// The high-score records: four all-time top-10 tables with their dates, the
// per-mode scores offered for sending with their check values, and the name
// last used for sending; kept in "hisc.dat" in the working directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hk {

inline constexpr int kModeCount = 4;
inline constexpr int kPlaces = 10;  // slots 0..9 shown and stored; slot 10 takes the entry pushed off

struct Records {
  std::int32_t HighScores[kModeCount][kPlaces + 1] = {};
  std::string HighScoreDates[kModeCount][kPlaces + 1];  // code page 932
  std::int32_t PassValues[kModeCount] = {};
  std::int32_t SubmitScores[kModeCount] = {};
  std::string PlayerName;  // code page 932

  // Not a record: the file LoadRecords found but could not read to the end
  // (it could not be opened or read, it is not a regular file or too large,
  // or it holds an invalid number) or that has fewer than 89 line ends;
  // empty otherwise. The first SaveRecords to that path copies it aside as
  // "<file>.bak" before replacing it, then clears this, so the player can
  // repair it by hand; when it cannot be read even then, it is not replaced.
  mutable std::string UnreadableFile;
};

// An input/output failure of LoadRecords or SaveRecords. `code` is the
// run-time error number (2 file not found, 5 access denied, 101 disk full,
// 106 invalid number, ...); what() is the message shown to the player,
// as a code page 932 byte string.
class IoError : public std::runtime_error {
 public:
  IoError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

inline constexpr const char* kRecordsFileName = "hisc.dat";
// Lines of a whole file.
inline constexpr std::size_t kRecordsFileLines = 89;
// A real file is under 2 KB; a larger one (or a FIFO, device or folder in its
// place) is refused when reading, as a file that cannot be read.
inline constexpr std::size_t kMaxRecordsFileSize = 1 << 20;

// The 89-line text of the file, each line ending in CR LF.
std::string FormatRecords(const Records& records);
// Reads the values of `text` into `records` in file order; throws IoError 106
// at the first invalid number, keeping the values read before it.
void ParseRecords(std::string_view text, Records& records);

// Reads the records in file order; throws IoError at the first failure,
// keeping what was read before it.
void LoadRecords(Records& records, const std::string& path = kRecordsFileName);
// Writes all 89 lines; throws IoError on failure, leaving the old file whole.
// The file is replaced atomically (temporary file, fsync, rename); a symbolic
// link is followed and the file's permission bits are kept. In a folder that
// may not be written to, a writable file is written over in place instead.
void SaveRecords(const Records& records, const std::string& path = kRecordsFileName);
// Fills the four tables with the defaults when the tenth date of mode 2 is empty.
void ApplyDefaultRecords(Records& records);
// Enters `score` into the table of `mode` stamped with FormatRecordDate(now);
// returns the place taken (1..10) or 0. A new first place renews PassValues[mode].
std::int32_t InsertHighScore(Records& records, std::int32_t mode, std::int32_t score, std::time_t now);
// The check value of a score: at most four decimal digits.
std::int32_t PassCode(std::int32_t score, std::int32_t mode);
// "yy/mm/dd hh:nn" in local time.
std::string FormatRecordDate(std::time_t t);

}  // namespace hk
