// The in-place date readers against the literal ones: any 0 to 40 bytes as a
// host's text (zero bytes inside, "$" fields, signs, blanks, texts past the cut
// at 31). ReadSqlDateText and ReadArtDateText must give the literal readers'
// result and write the same number, on the text that TextFromZ takes in, without
// reading past the zero byte or the bound; the exports must agree.
#include <cstddef>
#include <cstdint>

#include "dates/art_date.h"
#include "dates/day_units.h"
#include "dates/literal_dates.h"
#include "dates/sql_date.h"
#include "entry/textz.h"
#include "fuzz_support.h"
#include "tallycal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace dates = tallycal::dates;
  constexpr size_t kMaxInput = 40;
  if (size > kMaxInput) size = kMaxInput;
  constexpr int kBound = tallycal::frame::kDateTextBound;
  const auto host = tallycal::fuzz::HostText(data, size, kBound);
  const tallycal::text::ShortText text = tallycal::frame::TextFromZ(host.get(), kBound);

  constexpr dates::DayUnits kUnset = INT32_MIN + 12345;
  dates::DayUnits fast = kUnset, literal = kUnset;
  const bool sql = dates::ReadSqlDateText(host.get(), kBound, fast);
  FUZZ_CHECK(sql == dates::literal::ParseSqlDate(text, literal));
  FUZZ_CHECK(fast == literal);
  int32_t exported = kUnset;
  FUZZ_CHECK(DSQLTOUNITS(host.get(), &exported) == (sql ? 1 : 0));
  FUZZ_CHECK(exported == fast);

  fast = kUnset;
  dates::DateRec rec;
  const bool art = dates::ReadArtDateText(host.get(), kBound, fast);
  FUZZ_CHECK(art == dates::literal::ParseArtDate(text, rec));
  FUZZ_CHECK(fast == (art ? dates::literal::DateRecToUnits(rec) : 0));
  exported = kUnset;
  FUZZ_CHECK(DARTTOUNITS(host.get(), &exported) == (art ? 1 : 0));
  FUZZ_CHECK(exported == fast);
  return 0;
}
