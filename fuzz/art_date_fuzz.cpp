// ART date text as a host passes it. An accepted text of a day from 1940-01-01 to
// 2039-12-31 must format back to a text accepted as the same day (outside that
// span the two-digit year of the written form names another century); the export
// must agree with the core; no written text is longer than 10 characters.
#include <cstddef>
#include <cstdint>

#include "dates/art_date.h"
#include "dates/day_units.h"
#include "entry/textz.h"
#include "fuzz_support.h"
#include "tallycal.h"

namespace {

using tallycal::dates::DayUnits;

DayUnits Day(int16_t year, int16_t month, int16_t day) {
  tallycal::dates::DateRec rec;
  rec.Year = year;
  rec.Month = month;
  rec.Day = day;
  return tallycal::dates::DateRecToUnits(rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace dates = tallycal::dates;
  static const DayUnits kFirstRoundTrip = Day(1940, 1, 1);
  static const DayUnits kLastRoundTrip = Day(2039, 12, 31);
  const auto host = tallycal::fuzz::HostText(data, size, tallycal::frame::kDateTextBound);
  const tallycal::text::ShortText text =
      tallycal::frame::TextFromZ(host.get(), tallycal::frame::kDateTextBound);

  constexpr DayUnits kUnset = INT32_MIN + 12345;
  DayUnits units = kUnset;
  const bool accepted = dates::ArtTextToUnits(text, units);
  FUZZ_CHECK(accepted || units == 0);

  int32_t exported = kUnset;
  FUZZ_CHECK(DARTTOUNITS(host.get(), &exported) == (accepted ? 1 : 0));
  FUZZ_CHECK(exported == units);
  if (!accepted) return 0;

  const tallycal::text::ShortText back = dates::UnitsToArtText(units);
  FUZZ_CHECK(back.Length() <= 10);
  if (units < kFirstRoundTrip || units > kLastRoundTrip) return 0;
  FUZZ_CHECK(back.Length() == 9);
  DayUnits again = kUnset;
  FUZZ_CHECK(dates::ArtTextToUnits(back, again));
  FUZZ_CHECK(again == units);
  FUZZ_CHECK(dates::UnitsToArtText(again) == back);
  return 0;
}
