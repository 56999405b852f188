// The peers and floors that the library is timed against: the civil-date
// arithmetic of the bench (day numbers of the library, Gregorian up to
// 2100-02-28), hand-written floors that do the same work as an export in the
// cheapest plain way, and the SQL date texts through C++20 std::chrono and Howard
// Hinnant's date library. Everything here is inline: the timed loops see the same
// code as when it all lived in one file.
#ifndef TALLYCAL_BENCH_PEERS_H
#define TALLYCAL_BENCH_PEERS_H

#include <date/date.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tallycal::bench {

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

}  // namespace tallycal::bench

#endif  // TALLYCAL_BENCH_PEERS_H
