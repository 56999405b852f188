/*
 * Builds the inputs that the library, the floors and QuantLib share, and stops the run when their
 * results differ. Generators with fixed seeds yield days, holidays and intervals, so a case
 * rebuilt later has the same inputs. A holiday list is encoded by CalendarFile, written by
 * WriteFile and loaded through LOADCALENDAR, and the same list goes to the floor and to QuantLib.
 * The loaded calendars and the temporary folder are state of the whole process. LoadCalendars must
 * run before CheckAgreement and CalendarWith, and the cleanup must wait until the last benchmark
 * has run.
 */
#include "data.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <utility>

#include "calendar/file_writer.h"
#include "dates/day_units.h"
#include "tallycal.h"

namespace tallycal::bench {

void Abort(const std::string& why) {
  std::fprintf(stderr, "tallycal-bench: %s\n", why.c_str());
  std::exit(1);
}

// ---- bench data -----------------------------------------------------------------

std::string SqlText(int32_t units) {
  char out[11];
  FloorFormatSql(out, units);
  return out;
}

// Adding kUnitsEpoch turns library day units into days since 1970-01-01, which CivilFromDays
// splits into fields; units 0 give 1989-09-17.
QuantLib::Date QlDate(int32_t units) {
  const Civil c = CivilFromDays(units + kUnitsEpoch);
  return QuantLib::Date(static_cast<QuantLib::Day>(c.d), static_cast<QuantLib::Month>(c.m),
                        static_cast<QuantLib::Year>(c.y));
}

Data MakeData() {
  Data data;
  std::mt19937 rng(19890917);
  std::uniform_int_distribution<int32_t> day(kFirstBenchDay, kLastBenchDay);
  // These texts fail at different steps of FloorParseSql: "2024-1-5" on its length, "2023-13-01"
  // on the month range, "2100-02-3x" where from_chars stops early, and "1999-02-29" only when the
  // day number converts back to March 1.
  const char* const kInvalidSql[] = {"2024-02-30", "2023-13-01", "2023-00-10", "2024-1-5",
                                     "not a date", "",           "2100-02-3x", "1999-02-29"};
  // "32-Dec-99" and "30-Feb-24" have well-formed fields, so FloorParseArt refuses them only after
  // converting back; the others fail on length, separators, month name, year digits or that same
  // conversion.
  const char* const kInvalidArt[] = {"30-Feb-24", "15-Foo-91", "15-Jan-9x", "32-Dec-99",
                                     "15 Jan 91", "",          "29-Feb-99", "x"};
  for (int i = 0; i < kCases; ++i) {
    const int32_t u = day(rng);
    data.days.push_back(u);
    data.sql_texts.push_back(SqlText(u));
    char art[10];
    FloorFormatArt(art, u);
    data.art_texts.push_back(art);
    // Every fourth text is invalid, and the eight are taken in turn: i = 3 takes entry 0, i = 7
    // entry 1, and i = 35 entry 0 again.
    data.mixed_sql.push_back(i % 4 == 3 ? kInvalidSql[(i / 4) % 8] : data.sql_texts.back());
    data.mixed_art.push_back(i % 4 == 3 ? kInvalidArt[(i / 4) % 8] : data.art_texts.back());
    data.ql_days.push_back(QlDate(u));
  }
  return data;
}

const Data& BenchData() {
  // The registered benchmarks keep pointers into this object, so it must stay in place, unchanged,
  // until they have run.
  static const Data data = MakeData();
  return data;
}

// Holidays on distinct Mondays to Fridays, spread over the bench range, ascending.
std::vector<int32_t> MakeHolidays(int count, uint32_t seed) {
  std::vector<int32_t> weekdays;
  for (int32_t u = kFirstBenchDay; u <= kLastBenchDay; ++u)
    if (WeekdayOf(u) != 0 && WeekdayOf(u) != 6) weekdays.push_back(u);
  std::mt19937 rng(seed);
  // Shuffling all the weekdays and keeping the first `count` makes the holidays distinct. The
  // range holds about 52,000 weekdays; a larger count would make resize append zeros.
  std::shuffle(weekdays.begin(), weekdays.end(), rng);
  weekdays.resize(static_cast<size_t>(count));
  // FloorCalendar::Count searches the list with lower_bound, which needs ascending order.
  std::sort(weekdays.begin(), weekdays.end());
  return weekdays;
}

std::vector<uint8_t> CalendarFile(const std::vector<int32_t>& holidays, size_t size) {
  const calendar::CalendarContent std_calendar{
      "STD", {false, true, true, true, true, true, false}, holidays};
  std::vector<uint8_t> out = calendar::EncodeCalendarFile({&std_calendar, 1});
  // Padding only lengthens the file: a `size` below the encoded length, such as the default 0,
  // leaves it as it is.
  if (out.size() < size) out.resize(size, 0);
  return out;
}

namespace {

// 16,338 holidays spread evenly over [first, last], ascending but for elements
// 100 and 101, exchanged.
std::vector<int32_t> SpreadOneOutOfOrder(int32_t first, int32_t last) {
  // The product is taken in 64 bits because it outgrows 32: from -30000 to 2900000 it reaches
  // 2930000 * 16337, about 4.8e10. Dividing by kRun - 1 puts the first element on `first` and the
  // last exactly on `last`.
  constexpr int kRun = 16338;
  std::vector<int32_t> days;
  for (int i = 0; i < kRun; ++i)
    days.push_back(first + static_cast<int32_t>((int64_t{last} - first) * i / (kRun - 1)));
  std::swap(days[100], days[101]);
  return days;
}

// A one-calendar file with the given flags and holidays, its WorkDaysPerWeek then
// set to `work_days_per_week` (the encoder stores the number of flags).
std::vector<uint8_t> CraftedFile(std::array<bool, 7> week, const std::vector<int32_t>& holidays,
                                 uint16_t work_days_per_week) {
  const calendar::CalendarContent described{"STD", week, holidays};
  std::vector<uint8_t> out = calendar::EncodeCalendarFile({&described, 1});
  // The number is stored low byte first, so 5 becomes the bytes 5 and 0.
  out[8] = static_cast<uint8_t>(work_days_per_week);
  out[9] = static_cast<uint8_t>(work_days_per_week >> 8);
  return out;
}

}  // namespace

// The caller skips the eight characters of "crafted/" and names the file after the text up to the
// next slash, for example "idle-forward.bin", so new names must keep this form.
std::vector<CraftedCase> CraftedCases() {
  constexpr std::array<bool, 7> monday{false, true, false, false, false, false, false};
  constexpr std::array<bool, 7> weekdays{false, true, true, true, true, true, false};
  // WorkDaysPerWeek 0 with the Monday flag, the last holiday on 32767-12-31 and one
  // element out of order; its backward twin, from 1900-01-01; a well-formed file
  // but for two holidays exchanged.
  const std::vector<uint8_t> forward =
      CraftedFile(monday, SpreadOneOutOfOrder(0, dates::kLastDay), 0);
  const std::vector<uint8_t> backward =
      CraftedFile(monday, SpreadOneOutOfOrder(dates::kFirstDay, 2900000), 0);
  const std::vector<uint8_t> swapped =
      CraftedFile(weekdays, SpreadOneOutOfOrder(-30000, 2900000), 5);
  // And the costliest shape known for the stepping that remains (WorkDaysPerWeek
  // unlike the flags): WorkDaysPerWeek 1, Monday and Tuesday, a holiday on every
  // Monday, so that a move of 7 steps a week through every holiday.
  constexpr std::array<bool, 7> monday_tuesday{false, true, true, false, false, false, false};
  std::vector<int32_t> mondays;
  for (int i = 0; i < 16338; ++i) mondays.push_back(-32765 + 7 * i);
  const std::vector<uint8_t> weekly = CraftedFile(monday_tuesday, mondays, 1);
  return {{"crafted/idle-forward/DCALADD:7", forward, true, "2024-01-01", 7},
          {"crafted/idle-forward/DCALADD:3", forward, true, "2024-01-01", 3},
          {"crafted/idle-backward/DCALSUB:7", backward, false, "9000-01-01", 7},
          {"crafted/idle-backward/DCALSUB:3", backward, false, "9000-01-01", 3},
          {"crafted/two-swapped/DCALADD:30000", swapped, true, "1950-01-01", 30000},
          {"crafted/two-swapped/DCALSUB:30000", swapped, false, "2090-01-01", 30000},
          {"crafted/weekly-holidays/DCALADD:7", weekly, true, "1900-01-02", 7}};
}

namespace {

// Empty until WriteFile makes the folder, and again after RemoveTempFiles.
std::string g_temp_dir;

}  // namespace

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (g_temp_dir.empty()) {
    // mkdtemp replaces the X's in place, so the template must be a writable array.
    char dir[] = "/tmp/tallycal-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) Abort("cannot make a temporary directory");
    g_temp_dir = dir;
  }
  const std::string path = g_temp_dir + "/" + name;
  // A file of the same name is overwritten. The stream closes on return, before the caller can
  // load the path.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) Abort("cannot write " + path);
  return path;
}

void RemoveTempFiles() {
  if (!g_temp_dir.empty()) std::filesystem::remove_all(g_temp_dir);
  g_temp_dir.clear();
}

std::vector<LoadedCalendar*>& Calendars() {
  static std::vector<LoadedCalendar*> calendars;
  return calendars;
}

LoadedCalendar& CalendarWith(int holidays) {
  for (LoadedCalendar* c : Calendars())
    if (c->holiday_count == holidays) return *c;
  // Abort does not return, so no return value is needed here. Only the counts in kHolidayCounts
  // can be found.
  Abort("no calendar with " + std::to_string(holidays) + " holidays");
}

void LoadCalendars() {
  for (int count : kHolidayCounts) {
    // Allocated singly, so the pointers that benchmarks capture stay valid while the list grows.
    auto* c = new LoadedCalendar{
        count, 0, {}, QuantLib::BespokeCalendar("bench" + std::to_string(count))};
    c->floor.holidays = MakeHolidays(count, static_cast<uint32_t>(count) + 1);
    const std::string path =
        WriteFile("cal" + std::to_string(count) + ".bin", CalendarFile(c->floor.holidays));
    if (!LOADCALENDAR(&c->handle, path.c_str())) Abort("LOADCALENDAR failed on " + path);
    // A BespokeCalendar starts without weekends; these two days match the flags in CalendarFile
    // and the floor's mask.
    c->ql.addWeekend(QuantLib::Saturday);
    c->ql.addWeekend(QuantLib::Sunday);
    for (int32_t h : c->floor.holidays) c->ql.addHoliday(QlDate(h));
    Calendars().push_back(c);
  }
}

void DestroyCalendars() {
  // The timed lambdas pass these handles to the library, so this must come after the last
  // benchmark.
  for (LoadedCalendar* c : Calendars()) DESTROYCALENDAR(&c->handle);
}

std::vector<Interval> Intervals(int span, int position) {
  constexpr int32_t kWindow = 2000;
  // Leaving out the span and the window keeps each end inside the bench range. For span 36500,
  // room is 34242, the late window starts at 1841, its last start is 3840 and that interval ends
  // on 40340, one day before kLastBenchDay.
  const int32_t room = kLastBenchDay - kFirstBenchDay - span - kWindow;
  const int32_t start = kFirstBenchDay + (position == 0 ? 0 : position == 1 ? room / 2 : room);
  std::vector<Interval> out;
  // The seed differs for each pair of span and position but depends on nothing else, so
  // CheckAgreement tests the very intervals that are timed.
  for (int32_t from : RandomDays(start, kWindow, static_cast<uint32_t>(span * 3 + position))) {
    const int32_t to = from + span;
    out.push_back({from, to, SqlText(from), SqlText(to), QlDate(from), QlDate(to)});
  }
  return out;
}

std::vector<int32_t> RandomDays(int32_t first, int32_t window, uint32_t seed) {
  std::mt19937 rng(seed);
  // Both bounds are inclusive, hence the - 1; `window` must be at least 1. Days may repeat and are
  // not sorted.
  std::uniform_int_distribution<int32_t> day(first, first + window - 1);
  std::vector<int32_t> out;
  for (int i = 0; i < kCases; ++i) out.push_back(day(rng));
  return out;
}

std::string CaseName(const char* what, int span, int holidays, int position) {
  // `position` indexes kPositions and must be 0, 1 or 2.
  return std::string(what) + "/span:" + std::to_string(span) + "/hol:" + std::to_string(holidays) +
         "/" + kPositions[position];
}

// ---- agreement before timing -------------------------------------------------------

void CheckAgreement() {
  const Data& data = BenchData();
  for (size_t i = 0; i < data.days.size(); ++i) {
    const int32_t u = data.days[i];
    for (const std::string* t : {&data.sql_texts[i], &data.mixed_sql[i]}) {
      int32_t a = 0, b = 0, c = 0, d = 0;
      const bool ok = DSQLTOUNITS(t->c_str(), &a) != 0;
      // All must agree on accepting or refusing a text; the values are compared only when it was
      // accepted.
      if (ok != FloorParseSql(t->c_str(), b) || ok != ChronoParseSql(t->c_str(), c) ||
          ok != HinnantParseSql(t->c_str(), d) || (ok && (a != b || a != c || a != d)))
        Abort("SQL parse disagrees on \"" + *t + "\"");
    }
    // The result is compared between the parsers and not with u, because two year digits lose the
    // century: a day of 1901 is written with 01, which the floor reads as 2001.
    for (const std::string* t : {&data.art_texts[i], &data.mixed_art[i]}) {
      int32_t a = 0, b = 0;
      const bool ok = DARTTOUNITS(t->c_str(), &a) != 0;
      if (ok != FloorParseArt(t->c_str(), b) || (ok && a != b))
        Abort("ART parse disagrees on \"" + *t + "\"");
    }
    char lib[11], floor[11], chrono[11], hinnant[11];
    DUNITSTOSQL(lib, &u);
    FloorFormatSql(floor, u);
    ChronoFormatSql(chrono, u);
    HinnantFormatSql(hinnant, u);
    if (std::strcmp(lib, floor) || std::strcmp(lib, chrono) || std::strcmp(lib, hinnant))
      Abort(std::string("SQL format disagrees: ") + lib + " " + floor + " " + chrono);
    DUNITSTOART(lib, &u);
    FloorFormatArt(floor, u);
    if (std::strcmp(lib, floor)) Abort(std::string("ART format disagrees: ") + lib + " " + floor);
  }
  // With no calendars loaded this loop would check nothing.
  for (LoadedCalendar* c : Calendars()) {
    for (int span : kSpans) {
      for (int p = 0; p < 3; ++p) {
        const std::vector<Interval> intervals = Intervals(span, p);
        for (size_t i = 0; i < intervals.size(); ++i) {
          const Interval& iv = intervals[i];
          // The file names the calendar "STD"; the lower-case code has to find it too, or the run
          // aborts.
          char code[] = "std";
          int16_t got = 0;
          if (!DCALDIF(&c->handle, code, iv.from_text.c_str(), iv.to_text.c_str(), &got))
            Abort("DCALDIF failed");
          // All three counts include `from` and exclude `to`; the flags true and false ask
          // QuantLib for the same.
          const int64_t floor = c->floor.Count(iv.from, iv.to);
          // QuantLib walks day by day: the first sixteen intervals of each case.
          const auto ql =
              i < 16 ? c->ql.businessDaysBetween(iv.ql_from, iv.ql_to, true, false) : floor;
          // From the seventeenth interval on, ql is the floor's own count, so only the library and
          // the floor are really compared.
          if (got != floor || floor != ql)
            Abort("DCALDIF " + iv.from_text + ".." + iv.to_text + " on " +
                  std::to_string(c->holiday_count) + " holidays: " + std::to_string(got) +
                  ", floor " + std::to_string(floor) + ", QuantLib " + std::to_string(ql));
        }
      }
    }
  }
}

}  // namespace tallycal::bench
