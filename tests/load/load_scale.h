// How much work the soak tests do: a short form by default, the full form when the
// test binary is given --soak-full.
#ifndef TALLYCAL_TESTS_LOAD_LOAD_SCALE_H
#define TALLYCAL_TESTS_LOAD_LOAD_SCALE_H

#include <cstdint>

namespace tallycal::testing {

struct SoakScale {
  int64_t loads;    // LOADCALENDAR/DESTROYCALENDAR pairs
  int64_t calls;    // random working-day calls
  int exhaustions;  // times the handle table is filled and emptied
};

inline constexpr SoakScale kShortSoak{20'000, 200'000, 1};
inline constexpr SoakScale kFullSoak{1'000'000, 10'000'000, 3};

// Set by main before the tests run.
extern SoakScale soak_scale;

}  // namespace tallycal::testing

#endif  // TALLYCAL_TESTS_LOAD_LOAD_SCALE_H
