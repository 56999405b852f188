// Benchmarks of the exported C functions as a host calls them, with peers and
// plain floors in the same run: QuantLib (BespokeCalendar), Howard Hinnant's date
// library and C++20 std::chrono for the date texts, and hand-written floors that
// do the same work in the cheapest plain way. After the table it prints the
// ratios and PASS/FAIL per target. Before timing, every peer's results are
// checked against the library's on the bench data.
//
// Usage: tallycal-bench [Google Benchmark flags]. Exit status 1 when a target
// fails; with TALLYCAL_BENCH_SMOKE set in the environment, no targets are checked.
#include <benchmark/benchmark.h>
#include <date/date.h>
#include <unistd.h>
#include <ql/time/calendars/bespokecalendar.hpp>
#include <ql/time/date.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tallycal.h"

// ---- allocation counter: every operator new of the process -------------------

static long g_allocations = 0;

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
  return operator new(n, t);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

[[noreturn]] void Abort(const std::string& why) {
  std::fprintf(stderr, "tallycal-bench: %s\n", why.c_str());
  std::exit(1);
}

// ---- civil dates: day numbers of the library (Gregorian up to 2100-02-28) --------

constexpr int32_t kFirstBenchDay = -32401;  // 1901-01-01
constexpr int32_t kLastBenchDay = 40341;    // 2100-02-28

// Days since 1970-01-01 of a Gregorian date (H. Hinnant's algorithm).
constexpr int32_t DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int32_t>(doe) - 719468;
}

struct Civil {
  int y;
  unsigned m, d;
};

constexpr Civil CivilFromDays(int32_t z) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int y = static_cast<int>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

// The library's DayUnits 0 is 1989-09-17.
constexpr int32_t kUnitsEpoch = DaysFromCivil(1989, 9, 17);
static_assert(DaysFromCivil(1900, 1, 1) - kUnitsEpoch == -32766);

constexpr int WeekdayOf(int32_t u) {  // 0 Sunday
  const int r = u % 7;
  return r < 0 ? r + 7 : r;
}

// ---- floors ---------------------------------------------------------------------

// The day of (y, m, d) when converting it back gives the same fields.
inline bool UnitsIfCivil(int y, int m, int d, int32_t& units) {
  const int32_t days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  const Civil back = CivilFromDays(days);
  if (back.y != y || back.m != static_cast<unsigned>(m) || back.d != static_cast<unsigned>(d))
    return false;
  units = days - kUnitsEpoch;
  return true;
}

// "YYYY-MM-DD" hand-parsed with from_chars, validated by converting back.
inline bool FloorParseSql(const char* t, int32_t& units) {
  if (strnlen(t, 11) != 10) return false;
  int y = 0, m = 0, d = 0;
  if (std::from_chars(t, t + 4, y).ptr != t + 4 || t[4] != '-') return false;
  if (std::from_chars(t + 5, t + 7, m).ptr != t + 7 || t[7] != '-') return false;
  if (std::from_chars(t + 8, t + 10, d).ptr != t + 10) return false;
  if (m < 1 || m > 12 || d < 1) return false;
  return UnitsIfCivil(y, m, d, units);
}

inline void Put2(char* out, unsigned v) {
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
}

inline void FloorFormatSql(char* out, int32_t units) {
  const Civil c = CivilFromDays(units + kUnitsEpoch);
  Put2(out, static_cast<unsigned>(c.y) / 100);
  Put2(out + 2, static_cast<unsigned>(c.y) % 100);
  out[4] = '-';
  Put2(out + 5, c.m);
  out[7] = '-';
  Put2(out + 8, c.d);
  out[10] = '\0';
}

constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

// "DD-Mon-YY" (day right-aligned with a blank), validated by converting back.
inline bool FloorParseArt(const char* t, int32_t& units) {
  if (strnlen(t, 10) != 9 || t[2] != '-' || t[6] != '-') return false;
  const int d = (t[0] == ' ' ? 0 : t[0] - '0') * 10 + (t[1] - '0');
  int m = 0;
  for (int i = 0; i < 12; ++i) {
    if (std::memcmp(t + 3, kMonthNames + 3 * i, 3) == 0) m = i + 1;
  }
  int yy = 0;
  if (m == 0 || std::from_chars(t + 7, t + 9, yy).ptr != t + 9 || d < 1) return false;
  const int y = yy <= 39 ? 2000 + yy : 1900 + yy;
  return UnitsIfCivil(y, m, d, units);
}

inline void FloorFormatArt(char* out, int32_t units) {
  const Civil c = CivilFromDays(units + kUnitsEpoch);
  out[0] = c.d >= 10 ? static_cast<char>('0' + c.d / 10) : ' ';
  out[1] = static_cast<char>('0' + c.d % 10);
  out[2] = '-';
  std::memcpy(out + 3, kMonthNames + 3 * (c.m - 1), 3);
  out[6] = '-';
  Put2(out + 7, static_cast<unsigned>(c.y) % 100);
  out[9] = '\0';
}

// "YYYY-MM-DD" split into its three numbers with from_chars; the peers below
// validate and convert them with their own types.
inline bool SplitSqlFields(const char* t, int& y, unsigned& m, unsigned& d) {
  if (strnlen(t, 11) != 10) return false;
  if (std::from_chars(t, t + 4, y).ptr != t + 4 || t[4] != '-') return false;
  if (std::from_chars(t + 5, t + 7, m).ptr != t + 7 || t[7] != '-') return false;
  if (std::from_chars(t + 8, t + 10, d).ptr != t + 10) return false;
  return true;
}

// The peers write the fields in the same way.
template <class YearMonthDay>
inline void PutSqlFields(char* out, const YearMonthDay& ymd) {
  std::to_chars(out, out + 4, static_cast<int>(ymd.year()));
  out[4] = '-';
  Put2(out + 5, static_cast<unsigned>(ymd.month()));
  out[7] = '-';
  Put2(out + 8, static_cast<unsigned>(ymd.day()));
  out[10] = '\0';
}

// std::chrono: from_chars fields, year_month_day::ok(), sys_days.
inline bool ChronoParseSql(const char* t, int32_t& units) {
  int y = 0;
  unsigned m = 0, d = 0;
  if (!SplitSqlFields(t, y, m, d)) return false;
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m},
                                        std::chrono::day{d}};
  if (!ymd.ok()) return false;
  units = std::chrono::sys_days{ymd}.time_since_epoch().count() - kUnitsEpoch;
  return true;
}

inline void ChronoFormatSql(char* out, int32_t units) {
  const std::chrono::year_month_day ymd{
      std::chrono::sys_days{std::chrono::days{units + kUnitsEpoch}}};
  PutSqlFields(out, ymd);
}

inline bool HinnantParseSql(const char* t, int32_t& units) {
  int y = 0;
  unsigned m = 0, d = 0;
  if (!SplitSqlFields(t, y, m, d)) return false;
  const date::year_month_day ymd{date::year{y}, date::month{m}, date::day{d}};
  if (!ymd.ok()) return false;
  units = date::sys_days{ymd}.time_since_epoch().count() - kUnitsEpoch;
  return true;
}

inline void HinnantFormatSql(char* out, int32_t units) {
  const date::year_month_day ymd{date::sys_days{date::days{units + kUnitsEpoch}}};
  PutSqlFields(out, ymd);
}

// The optimal count on a Monday-to-Friday calendar: whole weeks, the rest by
// mask, the holidays in range by binary search.
struct FloorCalendar {
  uint8_t mask = 0x3E;  // bit w: weekday w (0 Sunday) works
  int per_week = 5;
  std::vector<int32_t> holidays;  // ascending

  int64_t Count(int32_t from, int32_t to) const {
    const bool negate = from > to;
    if (negate) std::swap(from, to);
    const int64_t span = int64_t{to} - from;
    int64_t total = per_week * (span / 7);
    for (int i = 0, w = WeekdayOf(from); i < span % 7; ++i, w = w == 6 ? 0 : w + 1)
      total += (mask >> w) & 1;
    total -= std::lower_bound(holidays.begin(), holidays.end(), to) -
             std::lower_bound(holidays.begin(), holidays.end(), from);
    return negate ? -total : total;
  }
};

// ---- bench data -----------------------------------------------------------------

std::string SqlText(int32_t units) {
  char out[11];
  FloorFormatSql(out, units);
  return out;
}

struct Data {
  std::vector<int32_t> days;            // random bench days
  std::vector<std::string> sql_texts;   // their SQL texts
  std::vector<std::string> mixed_sql;   // one in four invalid
  std::vector<std::string> art_texts;   // their ART texts
  std::vector<std::string> mixed_art;   // one in four invalid
  std::vector<QuantLib::Date> ql_days;  // the same days for QuantLib
};

QuantLib::Date QlDate(int32_t units) {
  const Civil c = CivilFromDays(units + kUnitsEpoch);
  return QuantLib::Date(static_cast<QuantLib::Day>(c.d), static_cast<QuantLib::Month>(c.m),
                        static_cast<QuantLib::Year>(c.y));
}

Data MakeData() {
  Data data;
  std::mt19937 rng(19890917);
  std::uniform_int_distribution<int32_t> day(kFirstBenchDay, kLastBenchDay);
  const char* const kInvalidSql[] = {"2024-02-30", "2023-13-01", "2023-00-10", "2024-1-5",
                                     "not a date", "",           "2100-02-3x", "1999-02-29"};
  const char* const kInvalidArt[] = {"30-Feb-24", "15-Foo-91", "15-Jan-9x", "32-Dec-99",
                                     "15 Jan 91", "",          "29-Feb-99", "x"};
  for (int i = 0; i < 1024; ++i) {
    const int32_t u = day(rng);
    data.days.push_back(u);
    data.sql_texts.push_back(SqlText(u));
    char art[10];
    FloorFormatArt(art, u);
    data.art_texts.push_back(art);
    data.mixed_sql.push_back(i % 4 == 3 ? kInvalidSql[(i / 4) % 8] : data.sql_texts.back());
    data.mixed_art.push_back(i % 4 == 3 ? kInvalidArt[(i / 4) % 8] : data.art_texts.back());
    data.ql_days.push_back(QlDate(u));
  }
  return data;
}

const Data& BenchData() {
  static const Data data = MakeData();
  return data;
}

// Holidays on distinct Mondays to Fridays, spread over the bench range, ascending.
std::vector<int32_t> MakeHolidays(int count, uint32_t seed) {
  std::vector<int32_t> weekdays;
  for (int32_t u = kFirstBenchDay; u <= kLastBenchDay; ++u)
    if (WeekdayOf(u) != 0 && WeekdayOf(u) != 6) weekdays.push_back(u);
  std::mt19937 rng(seed);
  std::shuffle(weekdays.begin(), weekdays.end(), rng);
  weekdays.resize(static_cast<size_t>(count));
  std::sort(weekdays.begin(), weekdays.end());
  return weekdays;
}

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// One Monday-to-Friday calendar "STD" in entry 0; entry 1's code starts with a
// blank. `size` pads the file with zero bytes.
std::vector<uint8_t> CalendarFile(const std::vector<int32_t>& holidays, size_t size = 0) {
  std::vector<uint8_t> out(176, 0);
  for (int i = 0; i < 8; ++i) std::memset(out.data() + 22 * i, ' ', 8);
  std::memcpy(out.data(), "STD", 3);
  Put16(out, 8, 5);
  Put16(out, 10, static_cast<uint16_t>(holidays.size()));
  Put16(out, 12, holidays.empty() ? 0 : 1);
  for (int d = 1; d <= 5; ++d) out[14 + d] = 1;
  for (int32_t h : holidays)
    for (int b = 0; b < 4; ++b)
      out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(h) >> 8 * b));
  if (out.size() < size) out.resize(size, 0);
  return out;
}

std::string g_temp_dir;

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (g_temp_dir.empty()) {
    char dir[] = "/tmp/tallycal-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) Abort("cannot make a temporary directory");
    g_temp_dir = dir;
  }
  const std::string path = g_temp_dir + "/" + name;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) Abort("cannot write " + path);
  return path;
}

struct LoadedCalendar {
  int holiday_count = 0;
  uint16_t handle = 0;
  FloorCalendar floor;
  QuantLib::BespokeCalendar ql;
};

const int kHolidayCounts[] = {0, 10, 500, 16000};
const int kSpans[] = {7, 365, 3650, 36500};
const char* const kPositions[] = {"early", "middle", "late"};
const int16_t kCounts[] = {0, 1, 20, 250, 2500, 30000};

std::vector<LoadedCalendar*>& Calendars() {
  static std::vector<LoadedCalendar*> calendars;
  return calendars;
}

LoadedCalendar& CalendarWith(int holidays) {
  for (LoadedCalendar* c : Calendars())
    if (c->holiday_count == holidays) return *c;
  Abort("no calendar with " + std::to_string(holidays) + " holidays");
}

void LoadCalendars() {
  for (int count : kHolidayCounts) {
    auto* c = new LoadedCalendar{
        count, 0, {}, QuantLib::BespokeCalendar("bench" + std::to_string(count))};
    c->floor.holidays = MakeHolidays(count, static_cast<uint32_t>(count) + 1);
    const std::string path =
        WriteFile("cal" + std::to_string(count) + ".bin", CalendarFile(c->floor.holidays));
    if (!LOADCALENDAR(&c->handle, path.c_str())) Abort("LOADCALENDAR failed on " + path);
    c->ql.addWeekend(QuantLib::Saturday);
    c->ql.addWeekend(QuantLib::Sunday);
    for (int32_t h : c->floor.holidays) c->ql.addHoliday(QlDate(h));
    Calendars().push_back(c);
  }
}

// Sixteen intervals of `span` days starting near the early, middle or late part
// of the holiday list (a few days apart, so that the branches are not all alike).
struct Interval {
  int32_t from, to;
  std::string from_text, to_text;
  QuantLib::Date ql_from, ql_to;
};

std::vector<Interval> Intervals(int span, int position) {
  const int32_t room = kLastBenchDay - kFirstBenchDay - span - 40;
  const int32_t start = kFirstBenchDay + (position == 0 ? 0 : position == 1 ? room / 2 : room);
  std::vector<Interval> out;
  for (int i = 0; i < 16; ++i) {
    const int32_t from = start + 2 * i + (i % 3);
    const int32_t to = from + span;
    out.push_back({from, to, SqlText(from), SqlText(to), QlDate(from), QlDate(to)});
  }
  return out;
}

// ---- agreement before timing -------------------------------------------------------

void CheckAgreement() {
  const Data& data = BenchData();
  for (size_t i = 0; i < data.days.size(); ++i) {
    const int32_t u = data.days[i];
    for (const std::string* t : {&data.sql_texts[i], &data.mixed_sql[i]}) {
      int32_t a = 0, b = 0, c = 0, d = 0;
      const bool ok = DSQLTOUNITS(t->c_str(), &a) != 0;
      if (ok != FloorParseSql(t->c_str(), b) || ok != ChronoParseSql(t->c_str(), c) ||
          ok != HinnantParseSql(t->c_str(), d) || (ok && (a != b || a != c || a != d)))
        Abort("SQL parse disagrees on \"" + *t + "\"");
    }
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
  for (LoadedCalendar* c : Calendars()) {
    for (int span : kSpans) {
      for (int p = 0; p < 3; ++p) {
        for (const Interval& iv : Intervals(span, p)) {
          char code[] = "std";
          int16_t got = 0;
          if (!DCALDIF(&c->handle, code, iv.from_text.c_str(), iv.to_text.c_str(), &got))
            Abort("DCALDIF failed");
          const int64_t floor = c->floor.Count(iv.from, iv.to);
          const auto ql = c->ql.businessDaysBetween(iv.ql_from, iv.ql_to, true, false);
          if (got != floor || floor != ql)
            Abort("DCALDIF " + iv.from_text + ".." + iv.to_text + " on " +
                  std::to_string(c->holiday_count) + " holidays: " + std::to_string(got) +
                  ", floor " + std::to_string(floor) + ", QuantLib " + std::to_string(ql));
        }
      }
    }
  }
}

// ---- benchmarks ---------------------------------------------------------------------

// Runs `body(i)` for i cycling over [0, n), and records operator new calls per call.
template <typename Body>
void Loop(benchmark::State& state, size_t n, Body body) {
  size_t i = 0;
  const long before = g_allocations;
  for (auto _ : state) {
    body(i);
    if (++i == n) i = 0;
  }
  state.counters["allocs"] =
      static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations());
}

void RegisterDateBenchmarks() {
  const Data& data = BenchData();
  const size_t n = data.days.size();
  auto parse = [&data, n](const char* name, const std::vector<std::string>* texts, auto fn) {
    benchmark::RegisterBenchmark(name, [texts, n, fn](benchmark::State& state) {
      Loop(state, n, [&](size_t i) {
        int32_t units = 0;
        benchmark::DoNotOptimize(fn((*texts)[i].c_str(), &units));
        benchmark::DoNotOptimize(units);
      });
    });
  };
  parse("DSQLTOUNITS/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return DSQLTOUNITS(t, u); });
  parse("floor_sql_parse/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return FloorParseSql(t, *u); });
  parse("chrono_sql_parse/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return ChronoParseSql(t, *u); });
  parse("hinnant_sql_parse/valid", &data.sql_texts,
        [](const char* t, int32_t* u) { return HinnantParseSql(t, *u); });
  parse("DSQLTOUNITS/mixed", &data.mixed_sql,
        [](const char* t, int32_t* u) { return DSQLTOUNITS(t, u); });
  parse("floor_sql_parse/mixed", &data.mixed_sql,
        [](const char* t, int32_t* u) { return FloorParseSql(t, *u); });
  parse("DARTTOUNITS/valid", &data.art_texts,
        [](const char* t, int32_t* u) { return DARTTOUNITS(t, u); });
  parse("floor_art_parse/valid", &data.art_texts,
        [](const char* t, int32_t* u) { return FloorParseArt(t, *u); });
  parse("DARTTOUNITS/mixed", &data.mixed_art,
        [](const char* t, int32_t* u) { return DARTTOUNITS(t, u); });
  parse("floor_art_parse/mixed", &data.mixed_art,
        [](const char* t, int32_t* u) { return FloorParseArt(t, *u); });

  auto format = [&data, n](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, [&data, n, fn](benchmark::State& state) {
      char out[16];
      Loop(state, n, [&](size_t i) {
        fn(out, &data.days[i]);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
      });
    });
  };
  format("DUNITSTOSQL", [](char* o, const int32_t* u) { DUNITSTOSQL(o, u); });
  format("floor_sql_format", [](char* o, const int32_t* u) { FloorFormatSql(o, *u); });
  format("chrono_sql_format", [](char* o, const int32_t* u) { ChronoFormatSql(o, *u); });
  format("hinnant_sql_format", [](char* o, const int32_t* u) { HinnantFormatSql(o, *u); });
  format("DUNITSTOART", [](char* o, const int32_t* u) { DUNITSTOART(o, u); });
  format("floor_art_format", [](char* o, const int32_t* u) { FloorFormatArt(o, *u); });
}

std::string CaseName(const char* what, int span, int holidays, int position) {
  return std::string(what) + "/span:" + std::to_string(span) + "/hol:" + std::to_string(holidays) +
         "/" + kPositions[position];
}

void RegisterCalendarBenchmarks() {
  for (int holidays : kHolidayCounts) {
    LoadedCalendar* c = &CalendarWith(holidays);
    for (int span : kSpans) {
      for (int p = 0; p < 3; ++p) {
        const auto intervals = std::make_shared<std::vector<Interval>>(Intervals(span, p));
        benchmark::RegisterBenchmark(CaseName("DCALDIF", span, holidays, p).c_str(),
                                     [c, intervals](benchmark::State& state) {
                                       char code[] = "STD";
                                       Loop(state, intervals->size(), [&](size_t i) {
                                         int16_t count = 0;
                                         benchmark::DoNotOptimize(DCALDIF(
                                             &c->handle, code, (*intervals)[i].from_text.c_str(),
                                             (*intervals)[i].to_text.c_str(), &count));
                                         benchmark::DoNotOptimize(count);
                                       });
                                     });
        benchmark::RegisterBenchmark(
            CaseName("floor_dif", span, holidays, p).c_str(),
            [c, intervals](benchmark::State& state) {
              Loop(state, intervals->size(), [&](size_t i) {
                int32_t from = 0, to = 0;
                int64_t count = 0;
                if (FloorParseSql((*intervals)[i].from_text.c_str(), from) &&
                    FloorParseSql((*intervals)[i].to_text.c_str(), to))
                  count = c->floor.Count(from, to);
                benchmark::DoNotOptimize(count);
              });
            });
        if (p != 1) continue;
        benchmark::RegisterBenchmark(
            CaseName("quantlib_dif", span, holidays, p).c_str(),
            [c, intervals](benchmark::State& state) {
              Loop(state, intervals->size(), [&](size_t i) {
                benchmark::DoNotOptimize(c->ql.businessDaysBetween(
                    (*intervals)[i].ql_from, (*intervals)[i].ql_to, true, false));
              });
            });
      }
    }
  }
  // Moves: forward from around 1950, backward from around 2090, so that 30,000
  // working days stay inside the bench range.
  for (int holidays : {0, 500, 16000}) {
    LoadedCalendar* c = &CalendarWith(holidays);
    for (int16_t count : kCounts) {
      auto starts = std::make_shared<std::vector<std::pair<std::string, QuantLib::Date>>>();
      auto ends = std::make_shared<std::vector<std::string>>();
      for (int i = 0; i < 16; ++i) {
        const int32_t forward = -14600 + 3 * i, backward = 36500 - 3 * i;
        starts->emplace_back(SqlText(forward), QlDate(forward));
        ends->push_back(SqlText(backward));
      }
      const std::string suffix =
          "/count:" + std::to_string(count) + "/hol:" + std::to_string(holidays);
      benchmark::RegisterBenchmark(
          ("DCALADD" + suffix).c_str(), [c, starts, count](benchmark::State& state) {
            char code[] = "STD";
            char out[11];
            Loop(state, starts->size(), [&](size_t i) {
              benchmark::DoNotOptimize(
                  DCALADD(&c->handle, code, (*starts)[i].first.c_str(), out, &count));
              benchmark::ClobberMemory();
            });
          });
      benchmark::RegisterBenchmark(
          ("DCALSUB" + suffix).c_str(), [c, ends, count](benchmark::State& state) {
            char code[] = "STD";
            char out[11];
            Loop(state, ends->size(), [&](size_t i) {
              benchmark::DoNotOptimize(DCALSUB(&c->handle, code, (*ends)[i].c_str(), out, &count));
              benchmark::ClobberMemory();
            });
          });
      benchmark::RegisterBenchmark(
          ("quantlib_advance" + suffix).c_str(), [c, starts, count](benchmark::State& state) {
            Loop(state, starts->size(), [&](size_t i) {
              benchmark::DoNotOptimize(c->ql.advance((*starts)[i].second, count, QuantLib::Days));
            });
          });
    }
  }
  // Load and destroy: a small file and the largest one (65,535 bytes).
  const std::string small = WriteFile("small.bin", CalendarFile(MakeHolidays(10, 3)));
  const std::string large = WriteFile("large.bin", CalendarFile(MakeHolidays(16339, 4), 65535));
  for (const auto& [name, path] :
       {std::pair<std::string, std::string>{"LOADCALENDAR+DESTROY/small", small},
        std::pair<std::string, std::string>{"LOADCALENDAR+DESTROY/65535", large}}) {
    benchmark::RegisterBenchmark(name.c_str(), [path = path](benchmark::State& state) {
      for (auto _ : state) {
        uint16_t handle = 0;
        if (!LOADCALENDAR(&handle, path.c_str())) state.SkipWithError("LOADCALENDAR failed");
        if (!DESTROYCALENDAR(&handle)) state.SkipWithError("DESTROYCALENDAR failed");
      }
    });
  }
}

// ---- results: ratios and targets -------------------------------------------------

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double ns =
          run.GetAdjustedRealTime() * (run.time_unit == benchmark::kNanosecond    ? 1
                                       : run.time_unit == benchmark::kMicrosecond ? 1e3
                                       : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                  : 1e9);
      time_ns[run.benchmark_name()] = ns;
      const auto it = run.counters.find("allocs");
      if (it != run.counters.end()) allocs[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> time_ns, allocs;
};

int g_failures = 0;

void CheckTarget(const std::string& what, bool pass, const std::string& detail) {
  std::printf("%s  %-58s %s\n", pass ? "PASS" : "FAIL", what.c_str(), detail.c_str());
  if (!pass) ++g_failures;
}

std::string Ratio(double r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, r >= 100 ? "%.0fx" : "%.2fx", r);
  return buf;
}

void Report(const Collector& c) {
  // A target is checked only when the run measured every case it reads (a run
  // filtered with --benchmark_filter may leave some out); t() notes a missing one.
  bool missing = false;
  auto t = [&c, &missing](const std::string& name) {
    const auto it = c.time_ns.find(name);
    if (it != c.time_ns.end()) return it->second;
    missing = true;
    return 1.0;
  };
  auto Target = [&missing](const std::string& what, bool pass, const std::string& detail) {
    if (missing)
      std::printf("SKIP  %-58s not measured in this run\n", what.c_str());
    else
      CheckTarget(what, pass, detail);
    missing = false;
  };
  auto have = [&c](const std::string& name) { return c.time_ns.count(name) != 0; };
  std::printf("\nRatios (library time / peer time; below 1 is faster than the peer)\n");
  auto vs = [&](const std::string& lib, const std::string& peer) {
    if (have(lib) && have(peer))
      std::printf("  %-40s vs %-34s %8.1f ns / %8.1f ns = %s\n", lib.c_str(), peer.c_str(), t(lib),
                  t(peer), Ratio(t(lib) / t(peer)).c_str());
  };
  for (const char* kind : {"valid", "mixed"}) {
    vs(std::string("DSQLTOUNITS/") + kind, std::string("floor_sql_parse/") + kind);
    vs(std::string("DARTTOUNITS/") + kind, std::string("floor_art_parse/") + kind);
  }
  vs("DSQLTOUNITS/valid", "chrono_sql_parse/valid");
  vs("DSQLTOUNITS/valid", "hinnant_sql_parse/valid");
  vs("DUNITSTOSQL", "floor_sql_format");
  vs("DUNITSTOSQL", "chrono_sql_format");
  vs("DUNITSTOSQL", "hinnant_sql_format");
  vs("DUNITSTOART", "floor_art_format");

  std::printf("\nTargets\n");
  for (const char* kind : {"valid", "mixed"}) {
    const double r =
        t(std::string("DSQLTOUNITS/") + kind) / t(std::string("floor_sql_parse/") + kind);
    Target(std::string("DSQLTOUNITS/") + kind + " within 2x of the floor", r <= 2, Ratio(r));
    const double a =
        t(std::string("DARTTOUNITS/") + kind) / t(std::string("floor_art_parse/") + kind);
    Target(std::string("DARTTOUNITS/") + kind + " within 3x of the floor", a <= 3, Ratio(a));
  }
  const double sql = t("DUNITSTOSQL") / t("floor_sql_format");
  Target("DUNITSTOSQL within 2x of the floor", sql <= 2, Ratio(sql));
  const double art = t("DUNITSTOART") / t("floor_art_format");
  Target("DUNITSTOART within 3x of the floor", art <= 3, Ratio(art));

  double worst = 0;
  std::string worst_case;
  for (int holidays : kHolidayCounts)
    for (int span : kSpans)
      for (int p = 0; p < 3; ++p) {
        const double r =
            t(CaseName("DCALDIF", span, holidays, p)) / t(CaseName("floor_dif", span, holidays, p));
        if (r > worst) worst = r, worst_case = CaseName("DCALDIF", span, holidays, p);
      }
  Target("DCALDIF within 2x of the floor, every case", worst <= 2,
         "worst " + Ratio(worst) + " (" + worst_case + ")");
  for (int span : {365, 36500}) {
    const double need = span == 365 ? 500 : 50000;
    double least = 1e300;
    for (int holidays : kHolidayCounts)
      least = std::min(least, t(CaseName("quantlib_dif", span, holidays, 1)) /
                                  t(CaseName("DCALDIF", span, holidays, 1)));
    Target("DCALDIF span " + std::to_string(span) + " >= " + Ratio(need) + " faster than QuantLib",
           least >= need, "least " + Ratio(least) + " over the holiday counts");
  }
  const int add_holidays[] = {0, 500, 16000};
  double least_add = 1e300;
  for (int holidays : add_holidays) {
    const std::string h = "/hol:" + std::to_string(holidays);
    least_add =
        std::min(least_add, t("quantlib_advance/count:250" + h) / t("DCALADD/count:250" + h));
  }
  Target("DCALADD count 250 >= 100x faster than QuantLib advance", least_add >= 100,
         "least " + Ratio(least_add));
  double worst_growth = 0;
  for (int holidays : add_holidays) {
    const std::string h = "/hol:" + std::to_string(holidays);
    worst_growth = std::max(worst_growth, t("DCALADD/count:2500" + h) / t("DCALADD/count:20" + h));
  }
  Target("DCALADD cost at 2500 <= 5x its cost at 20", worst_growth <= 5,
         "worst " + Ratio(worst_growth));
  double most_allocs = 0;
  missing = true;
  for (const auto& [name, n] : c.allocs) {
    if (name.rfind("D", 0) == 0) most_allocs = std::max(most_allocs, n), missing = false;
  }
  Target("no allocation in any working-day or conversion call", most_allocs == 0,
         "most operator new per call: " + std::to_string(most_allocs));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  LoadCalendars();
  CheckAgreement();
  RegisterDateBenchmarks();
  RegisterCalendarBenchmarks();
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // A smoke run (CI) only shows that everything runs: no ratios, no targets.
  const bool smoke = std::getenv("TALLYCAL_BENCH_SMOKE") != nullptr;
  if (!smoke) Report(collector);
  benchmark::Shutdown();
  for (LoadedCalendar* c : Calendars()) DESTROYCALENDAR(&c->handle);
  if (!g_temp_dir.empty()) std::filesystem::remove_all(g_temp_dir);
  return g_failures == 0 ? 0 : 1;
}
