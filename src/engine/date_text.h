// The date texts of the conversion exports, for hosts: DSQLTOUNITS's and
// DARTTOUNITS's reading (their first 31 bytes count), DUNITSTOSQL's and
// DUNITSTOART's writing, in one copy.
#ifndef TALLYCAL_ENGINE_DATE_TEXT_H
#define TALLYCAL_ENGINE_DATE_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tallycal::engine {

// False when the text is no date; `text` may hold any bytes.
bool SqlToUnits(std::string_view text, int32_t& units);
bool ArtToUnits(std::string_view text, int32_t& units);
// The texts of any day number: at most 10 characters.
std::string UnitsToSql(int32_t units);
std::string UnitsToArt(int32_t units);

}  // namespace tallycal::engine

#endif  // TALLYCAL_ENGINE_DATE_TEXT_H
