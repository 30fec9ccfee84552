// The score tables: defaults, insertion of a finished game, the check value
// of a best score and the date text of a record.

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "records/records.h"
#include "settings.h"

namespace hk {
namespace {

constexpr std::int64_t kModulus1 = settings::kPassCodeModulus1;
constexpr std::int64_t kModulus2 = settings::kPassCodeModulus2;
constexpr std::int64_t kModulus3 = settings::kPassCodeModulus3;
static_assert(kModulus1 > 0 && kModulus2 > 0 && kModulus3 > 0, "check value moduli must be positive");
static_assert(kModulus3 <= 10000, "the check value has at most four digits");
// Each remainder lies in -(m-1) .. m-1 and is increased by a mode of 0..3, so
// the product stays within (m1 + 3) * (m2 + 3) in either sign.
static_assert((kModulus1 + 3) * (kModulus2 + 3) <= INT32_MAX, "check value product must fit 32 signed bits");

constexpr const char* kDefaultDate = "00/01/01 00:00";  // 1 January 1900, midnight

}  // namespace

void ApplyDefaultRecords(Records& records) {
  if (!records.HighScoreDates[2][kPlaces - 1].empty()) return;
  for (int m = 0; m < kModeCount; ++m) {
    for (int p = 1; p <= kPlaces; ++p) {
      records.HighScores[m][p - 1] = (m + 1) * (11 - p) * 500;
      records.HighScoreDates[m][p - 1] = kDefaultDate;
    }
  }
}

std::int32_t InsertHighScore(Records& records, std::int32_t mode, std::int32_t score, std::time_t now) {
  assert(mode >= 0 && mode < kModeCount);
  std::int32_t* scores = records.HighScores[mode];
  std::string* dates = records.HighScoreDates[mode];
  std::int32_t place = 0;
  // Every place is tried from the bottom up, so the new score bubbles up to
  // just below the last entry that is equal or higher.
  for (int n = kPlaces; n >= 1; --n) {
    if (scores[n - 1] < score) {
      scores[n] = scores[n - 1];
      dates[n] = dates[n - 1];
      scores[n - 1] = score;
      dates[n - 1] = FormatRecordDate(now);
      place = n;
    }
  }
  if (place == 1) records.PassValues[mode] = PassCode(score, mode);
  return place;
}

std::int32_t PassCode(std::int32_t score, std::int32_t mode) {
  // The remainders take the sign of the score, as 32-bit arithmetic does.
  // Computed in 64 bits, which gives the same value for every mode 0..3.
  const std::int64_t a = score % kModulus1 + mode;
  const std::int64_t b = score % kModulus2 + mode;
  return static_cast<std::int32_t>((a * b) % kModulus3);
}

std::string FormatRecordDate(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", (local.tm_year + 1900) % 100, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

}  // namespace hk
