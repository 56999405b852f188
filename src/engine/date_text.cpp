#include "engine/date_text.h"

#include "dates/art_date.h"
#include "dates/sql_date.h"
#include "text/short_text.h"

namespace tallycal::engine {

namespace {

// The texts that the conversion exports read: their first 31 bytes.
constexpr int kDateTextBound = 31;

}  // namespace

bool SqlToUnits(std::string_view text, int32_t& units) {
  const text::ShortText s(kDateTextBound, text);
  int32_t u = 0;
  if (!dates::ParseSqlDate(s, u)) return false;
  units = u;
  return true;
}

bool ArtToUnits(std::string_view text, int32_t& units) {
  const text::ShortText s(kDateTextBound, text);
  int32_t u = 0;
  if (!dates::ArtTextToUnits(s, u)) return false;
  units = u;
  return true;
}

std::string UnitsToSql(int32_t units) {
  char out[16];
  const int n = dates::WriteSqlDate(units, out);
  return std::string(out, static_cast<size_t>(n));
}

std::string UnitsToArt(int32_t units) {
  char out[16];
  const int n = dates::WriteArtDate(units, out);
  return std::string(out, static_cast<size_t>(n));
}

}  // namespace tallycal::engine
