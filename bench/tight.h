// The tight floors: for each conversion export and for DCALDIF and DCALADD, the
// same mandatory work as the export and nothing else, in the fastest form we can
// write. A host's text is read up to its zero byte or the bound (each byte only
// after the one before it was found not to be zero), the code is upper-cased in
// the host's buffer and found among the eight entries, the working-day floors
// hold the pin a thread-safe call must hold on the calendar (see Pin), the
// result is written.
// Dates are the ten (nine) characters at fixed positions with the validity checks
// and the closed-form day number; texts are written by table with two-digit
// pairs; a count is whole weeks times working days per week plus a 7x7 table
// less the holidays between two branch-free bisections; a move is a closed form
// over the working weekdays corrected for the holidays met by one more
// bisection. The floors cover what the bench data holds (the days from
// 1901-01-01 to 2100-02-28, where the library's numbering is Gregorian; the
// usual text shapes; holidays on working weekdays, ascending; counts >= 0); the
// bench checks them against the library on all of it before timing.
#ifndef TALLYCAL_BENCH_TIGHT_H
#define TALLYCAL_BENCH_TIGHT_H

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dates/day_units.h"

namespace tallycal::bench::tight {

// ---- tables -------------------------------------------------------------------------

constexpr int32_t kDay19010101 = -32401;  // the library's number of 1901-01-01
constexpr int32_t kDay19000101 = -32766;

struct Tables {
  char pairs[100][2];
  char sql_md[732][6];  // "-MM-DD" per day of a common year, then of a leap year
  char art_dm[732][7];  // "DD-Mmm-"
  int16_t before_month[2][13];
  uint8_t month_length[2][13];
  uint32_t month_key[16];  // perfect hash of the abbreviations
  uint8_t month_of[16];
};

constexpr uint32_t MonthKey(uint32_t a, uint32_t b, uint32_t c) {
  return a | b << 8 | c << 16;
}
constexpr uint32_t MonthSlot(uint32_t key) {
  return (key * 26597u) >> 28;
}

constexpr Tables MakeTables() {
  Tables t{};
  const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (int i = 0; i < 100; ++i) {
    t.pairs[i][0] = static_cast<char>('0' + i / 10);
    t.pairs[i][1] = static_cast<char>('0' + i % 10);
  }
  for (int leap = 0; leap < 2; ++leap) {
    int slot = 366 * leap, before = 0;
    for (int m = 1; m <= 12; ++m) {
      const int length = dates::kMonthLength[m - 1] + (m == 2 ? leap : 0);
      t.before_month[leap][m] = static_cast<int16_t>(before);
      t.month_length[leap][m] = static_cast<uint8_t>(length);
      before += length;
      for (int d = 1; d <= length; ++d, ++slot) {
        char* s = t.sql_md[slot];
        s[0] = '-', s[1] = t.pairs[m][0], s[2] = t.pairs[m][1], s[3] = '-';
        s[4] = t.pairs[d][0], s[5] = t.pairs[d][1];
        char* a = t.art_dm[slot];
        a[0] = d >= 10 ? t.pairs[d][0] : ' ', a[1] = t.pairs[d][1], a[2] = '-';
        a[3] = months[3 * m - 3], a[4] = months[3 * m - 2], a[5] = months[3 * m - 1], a[6] = '-';
      }
    }
  }
  for (int m = 0; m < 12; ++m) {
    const uint32_t key = MonthKey(static_cast<unsigned char>(months[3 * m]),
                                  static_cast<unsigned char>(months[3 * m + 1]),
                                  static_cast<unsigned char>(months[3 * m + 2]));
    t.month_key[MonthSlot(key)] = key;
    t.month_of[MonthSlot(key)] = static_cast<uint8_t>(m + 1);
  }
  return t;
}

inline constexpr Tables kTables = MakeTables();

inline unsigned Digit(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// The library's number of (y, m, d), 1900 <= y <= 9999, m 1..12, d 1..31.
inline int32_t DayNumber(unsigned y, unsigned m, unsigned d, unsigned leap) {
  const unsigned yy = y - 1900;
  const unsigned leaps_before = (yy + 3) / 4 - (yy != 0);
  return kDay19000101 +
         static_cast<int32_t>(365 * yy + leaps_before +
                              static_cast<unsigned>(kTables.before_month[leap][m]) + d - 1);
}

// ---- conversions ----------------------------------------------------------------------

// "YYYY-MM-DD" within the first 10 bytes; nothing after them is looked at.
inline bool ParseSql(const char* t, int32_t& units) {
  unsigned y0, y1, y2, y3, m0, m1, d0, d1;
  if ((y0 = Digit(t[0])) > 9 || (y1 = Digit(t[1])) > 9 || (y2 = Digit(t[2])) > 9 ||
      (y3 = Digit(t[3])) > 9 || t[4] == '\0' || (m0 = Digit(t[5])) > 9 || (m1 = Digit(t[6])) > 9 ||
      t[7] == '\0' || (d0 = Digit(t[8])) > 9 || (d1 = Digit(t[9])) > 9)
    return false;
  const unsigned y = y0 * 1000 + y1 * 100 + y2 * 10 + y3, m = m0 * 10 + m1, d = d0 * 10 + d1;
  if (m - 1 > 11) return false;
  const unsigned leap = (y % 4 == 0) & (y != 1900);
  units = DayNumber(y, m, d, leap);
  return (y >= 1900) & (d - 1 < kTables.month_length[leap][m]);
}

// "DD-Mmm-YY" (day right-aligned with a blank or a "0"; the month letters after
// the library's one change of case), exactly nine bytes.
inline bool ParseArt(const char* t, int32_t& units) {
  unsigned d0, d1, y0, y1;
  units = 0;
  if (t[0] == '\0' || (d1 = Digit(t[1])) > 9 || t[2] != '-' || t[3] == '\0' || t[4] == '\0' ||
      t[5] == '\0' || t[6] != '-' || (y0 = Digit(t[7])) > 9 || (y1 = Digit(t[8])) > 9 ||
      t[9] != '\0' || (d0 = t[0] == ' ' ? 0 : Digit(t[0])) > 9)
    return false;
  const uint32_t key =
      MonthKey(static_cast<unsigned char>(t[3]) & ~0x20u, static_cast<unsigned char>(t[4]) | 0x20u,
               static_cast<unsigned char>(t[5]) | 0x20u);
  const uint32_t slot = MonthSlot(key);
  const unsigned m = kTables.month_key[slot] == key ? kTables.month_of[slot] : 0;
  const unsigned yy = y0 * 10 + y1, y = yy <= 39 ? 2000 + yy : 1900 + yy, d = d0 * 10 + d1;
  const unsigned leap = y % 4 == 0;
  if (m == 0 || d - 1 >= kTables.month_length[leap][m]) return false;
  units = DayNumber(y, m, d, leap);
  return true;
}

struct YearSlot {
  unsigned year, slot;
};

// 1901-01-01 to 2100-02-28: whole cycles of three common years and a leap year.
inline YearSlot SplitDay(int32_t units) {
  const auto n = static_cast<uint32_t>(units - kDay19010101);
  const uint32_t cycle = n / 1461, r = n % 1461;
  const uint32_t in_cycle = (r - r / 1460) / 365;
  return {1901 + 4 * cycle + in_cycle, r - 365 * in_cycle + (in_cycle == 3 ? 366 : 0)};
}

inline void FormatSql(char* out, int32_t units) {
  const YearSlot ys = SplitDay(units);
  std::memcpy(out, kTables.pairs[ys.year / 100], 2);
  std::memcpy(out + 2, kTables.pairs[ys.year % 100], 2);
  std::memcpy(out + 4, kTables.sql_md[ys.slot], 6);
  out[10] = '\0';
}

inline void FormatArt(char* out, int32_t units) {
  const YearSlot ys = SplitDay(units);
  std::memcpy(out, kTables.art_dm[ys.slot], 7);
  std::memcpy(out + 7, kTables.pairs[ys.year % 100], 2);
  out[9] = '\0';
}

// ---- working days -------------------------------------------------------------------

// Index of the first element not less than `key` in ascending `a` of `n`, by a
// bisection whose steps depend only on n (conditional moves, no branches).
template <typename T>
inline int32_t LowerBound(const T* a, int32_t n, T key) {
  if (n == 0) return 0;
  const T* base = a;
  while (n > 1) {
    const int32_t half = n / 2;
    base = base[half] < key ? base + half : base;
    n -= half;
  }
  return static_cast<int32_t>(base - a) + (*base < key);
}

// The pin that a thread-safe call must hold on its calendar while it reads it,
// so that a DESTROYCALENDAR on another thread cannot free it meanwhile: the
// calendar published in this thread's slot (an exchange, the store-load fence that
// a free's scan of the slots relies on), the handle's entry read again to see it
// still names the calendar, and the slot cleared (a release store) at the end.
struct alignas(64) PinSlot {
  std::atomic<const void*> held{nullptr};
};

inline PinSlot& ThisThreadsSlot() {
  static thread_local PinSlot slot;
  return slot;
}

class Pin {
 public:
  template <typename T>
  explicit Pin(const std::atomic<const T*>& entry, const T* block) : slot_(ThisThreadsSlot()) {
    slot_.held.exchange(block);
    held_ = entry.load() == block;
  }
  ~Pin() { slot_.held.store(nullptr, std::memory_order_release); }
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  bool held() const { return held_; }

 private:
  PinSlot& slot_;
  bool held_ = false;
};

// Weekdays counted from a Sunday far enough below every int32 day that the
// offsets stay non-negative and below 2^32.
constexpr int64_t kOrigin = -7LL * (1LL << 28);

inline uint32_t Offset(int32_t day) {
  return static_cast<uint32_t>(int64_t{day} - kOrigin);
}

struct Calendar {
  uint64_t codes[8] = {};  // the eight entries' codes, blank-padded, as 8 bytes
  uint8_t work[7] = {};    // weekday 0 (Sunday) .. 6 works
  uint32_t per_week = 0;
  uint8_t rest[7][7] = {};                   // working weekdays in the first r days from weekday w
  uint8_t nth[7] = {};                       // weekday of the k-th working weekday of a week
  uint8_t before[7] = {};                    // working weekdays before weekday w in its week
  uint64_t per_week_inverse = 0;             // for m / per_week by one multiplication
  std::vector<int32_t> holidays;             // ascending, each on a working weekday
  std::vector<int64_t> worked_before;        // per holiday: working days before it
  std::atomic<const Calendar*> entry{this};  // the handle's entry: names this calendar

  Calendar(const std::string& code, const bool (&work_days)[7], std::vector<int32_t> days);

  // Working weekdays in [origin, day).
  uint32_t WeekdaysBefore(int32_t day) const {
    const uint32_t o = Offset(day);
    return per_week * (o / 7) + before[o % 7];
  }
  uint32_t DivPerWeek(uint32_t m) const {
    __extension__ using Wide = unsigned __int128;
    return static_cast<uint32_t>((static_cast<Wide>(per_week_inverse) * m) >> 64);
  }
};

// Upper-cases the host's code in place (only the letters that change are
// written) and finds its blank-padded first eight bytes among the eight entries.
inline bool FindCode(const Calendar& cal, char* code) {
  uint64_t key = 0x2020202020202020ull;
  for (int i = 0; code[i] != '\0'; ++i) {
    if (static_cast<unsigned char>(code[i] - 'a') < 26) code[i] = static_cast<char>(code[i] - 0x20);
    if (i < 8) {
      key &= ~(0xFFull << (8 * i));
      key |= uint64_t{static_cast<unsigned char>(code[i])} << (8 * i);
    }
  }
  bool found = false;
  for (uint64_t c : cal.codes) found |= c == key;
  return found;
}

inline int32_t Dif(const Calendar& cal, char* code, const char* from, const char* to,
                   int16_t* count) {
  const Pin pin(cal.entry, &cal);
  int32_t a = 0, b = 0;
  if (!pin.held() || !FindCode(cal, code) || !ParseSql(from, a) || !ParseSql(to, b)) return 0;
  const bool negate = a > b;
  const int32_t lo = negate ? b : a, hi = negate ? a : b;
  const auto span = static_cast<uint32_t>(hi - lo);
  const int32_t n = static_cast<int32_t>(cal.holidays.size());
  const int32_t* h = cal.holidays.data();
  const int64_t total = int64_t{cal.per_week} * (span / 7) + cal.rest[Offset(lo) % 7][span % 7] -
                        (LowerBound(h, n, hi) - LowerBound(h, n, lo));
  *count = static_cast<int16_t>(negate ? -total : total);
  return 1;
}

// The working day whose rank (working days before it) is c.
inline void WriteDayOfRank(const Calendar& cal, int64_t c, char* result) {
  const int32_t n = static_cast<int32_t>(cal.holidays.size());
  // The holidays below the result are those that had at most c working days before them.
  const int64_t j = LowerBound(cal.worked_before.data(), n, c + 1);
  const auto m = static_cast<uint32_t>(c + j);  // working weekdays before the result
  const uint32_t weeks = cal.DivPerWeek(m);
  const int64_t day = kOrigin + 7 * int64_t{weeks} + cal.nth[m - weeks * cal.per_week];
  FormatSql(result, static_cast<int32_t>(day));
}

// The rank of `day`: working weekdays before it less the holidays before it.
inline int64_t RankOf(const Calendar& cal, int32_t day) {
  const int32_t n = static_cast<int32_t>(cal.holidays.size());
  return int64_t{cal.WeekdaysBefore(day)} - LowerBound(cal.holidays.data(), n, day);
}

// `count` >= 0 working days on from `date` (the library's convention: the
// count+1-th working day on or after it, the one of rank rank(date) + count).
inline int32_t Add(const Calendar& cal, char* code, const char* date, char* result,
                   const int16_t* count) {
  const Pin pin(cal.entry, &cal);
  int32_t a = 0;
  if (!pin.held() || !FindCode(cal, code) || !ParseSql(date, a)) return 0;
  WriteDayOfRank(cal, RankOf(cal, a) + *count, result);
  return 1;
}

// `count` >= 0 working days back from `date`: the working day of rank
// rank(date) - count, or for 0 the last working day on or before it (rank
// rank(date + 1) - 1).
inline int32_t Sub(const Calendar& cal, char* code, const char* date, char* result,
                   const int16_t* count) {
  const Pin pin(cal.entry, &cal);
  int32_t a = 0;
  if (!pin.held() || !FindCode(cal, code) || !ParseSql(date, a)) return 0;
  const bool roll = *count == 0;
  WriteDayOfRank(cal, RankOf(cal, a + roll) - (roll ? 1 : *count), result);
  return 1;
}

inline Calendar::Calendar(const std::string& code, const bool (&work_days)[7],
                          std::vector<int32_t> days)
    : holidays(std::move(days)) {
  for (uint64_t& c : codes) c = 0x2020202020202020ull;
  std::memcpy(&codes[0], code.data(), code.size() < 8 ? code.size() : 8);
  for (int w = 0; w < 7; ++w) {
    work[w] = work_days[w];
    before[w] = static_cast<uint8_t>(per_week);
    if (work[w]) nth[per_week++] = static_cast<uint8_t>(w);
  }
  for (int w = 0; w < 7; ++w)
    for (int r = 1; r < 7; ++r)
      rest[w][r] = static_cast<uint8_t>(rest[w][r - 1] + work[(w + r - 1) % 7]);
  per_week_inverse = ~0ull / per_week + 1;
  for (size_t i = 0; i < holidays.size(); ++i)
    worked_before.push_back(int64_t{WeekdaysBefore(holidays[i])} - static_cast<int64_t>(i));
}

}  // namespace tallycal::bench::tight

#endif  // TALLYCAL_BENCH_TIGHT_H
