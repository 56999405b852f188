// Any int32 into DUNITSTOSQL and DUNITSTOART. The values come from the input twice
// over: each 4-byte group little-endian, and each decimal number written in it
// (wrapping at 32 bits), so that seeds can be readable text. Each text is written
// into an 11-byte heap block (AddressSanitizer) and into an 11-byte buffer followed
// by canary bytes (any build); it must end with a zero byte within the 11 bytes,
// and the days of the model must read back as themselves.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dates/art_date.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "fuzz_support.h"
#include "tallycal.h"

namespace {

namespace dates = tallycal::dates;
using dates::DayUnits;

constexpr size_t kMaxValues = 256;
constexpr size_t kBufferSize = 11;
constexpr unsigned char kCanary = 0xA5;

struct Guarded {
  char buffer[kBufferSize];
  unsigned char canary[16];
};

DayUnits Day(int16_t year, int16_t month, int16_t day) {
  dates::DateRec rec;
  rec.Year = year;
  rec.Month = month;
  rec.Day = day;
  return dates::DateRecToUnits(rec);
}

// Runs one export into both buffers; returns the text written.
std::string_view Write(int32_t (*write)(char*, const int32_t*), int32_t value, Guarded& guarded) {
  std::unique_ptr<char[]> exact(new char[kBufferSize]);
  FUZZ_CHECK(write(exact.get(), &value) == 1);
  FUZZ_CHECK(std::memchr(exact.get(), 0, kBufferSize) != nullptr);

  std::memset(guarded.buffer, 0x7F, sizeof guarded.buffer);
  std::memset(guarded.canary, kCanary, sizeof guarded.canary);
  FUZZ_CHECK(write(guarded.buffer, &value) == 1);
  for (unsigned char c : guarded.canary) FUZZ_CHECK(c == kCanary);
  const size_t length = std::strlen(guarded.buffer);
  FUZZ_CHECK(length <= 10);
  FUZZ_CHECK(std::memcmp(exact.get(), guarded.buffer, length + 1) == 0);
  return std::string_view(guarded.buffer, length);
}

void CheckValue(int32_t value) {
  static const DayUnits kLastSqlDay = Day(9999, 12, 31);
  static const DayUnits kFirstRoundTrip = Day(1940, 1, 1);
  static const DayUnits kLastRoundTrip = Day(2039, 12, 31);
  Guarded guarded;

  const std::string_view sql = Write(DUNITSTOSQL, value, guarded);
  const bool in_model = value >= dates::kFirstDay && value <= dates::kLastDay;
  if (in_model) FUZZ_CHECK(sql.size() == 10);
  int32_t units = 0;
  const int32_t sql_read = DSQLTOUNITS(guarded.buffer, &units);
  if (value >= dates::kFirstDay && value <= kLastSqlDay) {
    FUZZ_CHECK(sql_read == 1 && units == value);
  } else {
    FUZZ_CHECK(sql_read == 0);  // no text outside 1900..9999 reads back
  }

  const std::string_view art = Write(DUNITSTOART, value, guarded);
  if (value >= dates::kFirstDay && value <= Day(9999, 12, 31)) FUZZ_CHECK(art.size() == 9);
  if (value >= kFirstRoundTrip && value <= kLastRoundTrip) {
    FUZZ_CHECK(DARTTOUNITS(guarded.buffer, &units) == 1 && units == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int32_t> values;
  for (size_t at = 0; at + 4 <= size && values.size() < kMaxValues; at += 4) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | data[at + i];
    values.push_back(static_cast<int32_t>(v));
  }
  // Decimal numbers, optionally signed.
  for (size_t at = 0; at < size && values.size() < 2 * kMaxValues;) {
    const bool negative = data[at] == '-';
    size_t digits = negative ? at + 1 : at;
    if (digits >= size || data[digits] < '0' || data[digits] > '9') {
      ++at;
      continue;
    }
    uint32_t v = 0;
    for (; digits < size && data[digits] >= '0' && data[digits] <= '9'; ++digits) {
      v = v * 10 + static_cast<uint32_t>(data[digits] - '0');
    }
    values.push_back(static_cast<int32_t>(negative ? 0u - v : v));
    at = digits;
  }
  for (int32_t v : values) CheckValue(v);
  return 0;
}
