// SQL date text as a host passes it: any bytes, read up to the first zero byte or
// 31 bytes. An accepted text must format back to a text that is accepted as the
// same day; the export must agree with the core; no written text is longer than
// 10 characters.
#include <cstddef>
#include <cstdint>

#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "entry/textz.h"
#include "fuzz_support.h"
#include "tallycal.h"

namespace {

using tallycal::dates::DayUnits;

// 9999-12-31, the last day that an SQL date text can name.
DayUnits LastSqlDay() {
  tallycal::dates::DateRec rec;
  rec.Year = 9999;
  rec.Month = 12;
  rec.Day = 31;
  return tallycal::dates::DateRecToUnits(rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace dates = tallycal::dates;
  static const DayUnits kLastSqlDay = LastSqlDay();
  const auto host = tallycal::fuzz::HostText(data, size, tallycal::frame::kDateTextBound);
  const tallycal::text::ShortText text =
      tallycal::frame::TextFromZ(host.get(), tallycal::frame::kDateTextBound);
  FUZZ_CHECK(text.Length() <= 31);

  constexpr DayUnits kUnset = INT32_MIN + 12345;
  DayUnits units = kUnset;
  const bool accepted = dates::ParseSqlDate(text, units);

  int32_t exported = kUnset;
  FUZZ_CHECK(DSQLTOUNITS(host.get(), &exported) == (accepted ? 1 : 0));
  FUZZ_CHECK(exported == units);

  // Whatever was written, formatting it stays within the 11-byte buffer.
  if (units != kUnset) FUZZ_CHECK(dates::FormatSqlDate(units).Length() <= 10);
  if (!accepted) return 0;

  FUZZ_CHECK(units >= dates::kFirstDay && units <= kLastSqlDay);
  const tallycal::text::ShortText back = dates::FormatSqlDate(units);
  FUZZ_CHECK(back.Length() == 10);
  DayUnits again = kUnset;
  FUZZ_CHECK(dates::ParseSqlDate(back, again));
  FUZZ_CHECK(again == units);
  // The written form is the one canonical text of the day.
  FUZZ_CHECK(dates::FormatSqlDate(again) == back);
  return 0;
}
