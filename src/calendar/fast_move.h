// Closed-form working-day moves and counts: the results of AddWorkDays,
// SubtractWorkDays and CountWorkDays (calendar/arithmetic.h), successes and
// failures alike, without the stepping or the walk.
//
// On a calendar whose run ascends and whose WorkDaysPerWeek equals its number of
// working weekday flags, the count of [a, b) is G(b) - G(a) for one function G (see
// MoveLevels), and G rises by at most 1 a day. The stepping therefore stops at the
// first day x after `day` with G(x) >= G(day) + count (the last one before it with
// G(x) <= G(day) - count going back): no step can jump over it, and no earlier
// target reaches it. Nor can the stepping run out of progress there: after the
// last holiday each run of steps that find nothing spans a working weekday within
// a week. That day is found by a bisection over the per-holiday values of G, then
// in closed form from the weeks and the weekday of the wanted working weekday; the
// roll onto a working day
// follows, as the stepping's.
//
// Where every holiday is a working weekday and none repeats, G counts the working
// days below a day and rises by exactly 1 on each, so the move lands on the working
// day whose G is G(day) + count (the roll back of count 0 on the last one below
// day + 1): two lookups in tables over the holidays' span (MoveLevels::rank,
// by_rank), closed form outside it.
//
// Any other calendar, or tables left unbuilt, and the rare move that would have to
// search more than a few stretches of the run where G falls (holidays on
// consecutive rest days, repeated holidays) are handed to the stepping itself.
#ifndef TALLYCAL_CALENDAR_FAST_MOVE_H
#define TALLYCAL_CALENDAR_FAST_MOVE_H

#include <cstdint>

#include "calendar/arithmetic.h"

namespace tallycal::calendar {

// Fills `levels` for `cal` (an entry's calendar with its index applied): leaves it
// unbuilt when `cal` does not ascend, when WorkDaysPerWeek differs from its flags,
// when it has no working weekday, or when the tables cannot be allocated.
void BuildMoveLevels(const WorkCalendar& cal, MoveLevels& levels);

// AddWorkDays/SubtractWorkDays, with exactly their results. `levels` is the
// ImageIndex's entry for the same entry of the same image as `cal`.
bool AddWorkDaysFast(const WorkCalendar& cal, const MoveLevels& levels, DayUnits day, int16_t count,
                     DayUnits& result);
// CountWorkDays, with exactly its results, as the difference of G at both days.
int16_t CountWorkDaysFast(const WorkCalendar& cal, const MoveLevels& levels, DayUnits from,
                          DayUnits to);

bool SubtractWorkDaysFast(const WorkCalendar& cal, const MoveLevels& levels, DayUnits day,
                          int16_t count, DayUnits& result);

}  // namespace tallycal::calendar

#endif  // TALLYCAL_CALENDAR_FAST_MOVE_H
