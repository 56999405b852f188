// The tables behind the date text writers and readers: a day of the model split
// into its year and its day of the year in closed form, the month and day part
// of both text forms for every day of a common and of a leap year, two-digit
// pairs, and a perfect hash of the month abbreviations. Internal to src/dates
// (art_date.h's inline reader of the usual text uses the month hash).
#ifndef TALLYCAL_DATES_DATE_TABLES_H
#define TALLYCAL_DATES_DATE_TABLES_H

#include <cstdint>

#include "dates/day_units.h"

namespace tallycal::dates::tables {

// A day of the model: its year and its slot in the day-of-year tables (the day
// of the year, 0-based, plus 366 in a leap year).
struct SplitDay {
  int32_t year;
  int32_t slot;
};

// Day n of the model (0 = 1900-01-01, a common year) is followed from 1901 on by
// whole cycles of 1461 days: three common years and a leap year.
// Precondition: kFirstDay <= u <= kLastDay.
constexpr SplitDay Split(DayUnits u) {
  const auto n = static_cast<uint32_t>(u - kFirstDay);  // [0, 11274535]
  const bool after_1900 = n >= 365;
  const uint32_t m = after_1900 ? n - 365 : 0;
  const uint32_t cycle = m / 1461, in_cycle_days = m % 1461;
  const uint32_t in_cycle = in_cycle_days >= 3 * 365 ? 3 : in_cycle_days / 365;
  const uint32_t doy = after_1900 ? in_cycle_days - 365 * in_cycle : n;
  const uint32_t years = after_1900 ? 1 + 4 * cycle + in_cycle : 0;
  const bool leap = after_1900 && in_cycle == 3;
  return {static_cast<int32_t>(1900 + years), static_cast<int32_t>(doy + (leap ? 366 : 0))};
}

inline constexpr char kMonthLetters[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Per slot, the part of each text after the year: "-MM-DD" (SQL, 6 characters)
// and "DD-Mmm-" (ART, 7 characters, the day right-aligned with a blank). Slot 365
// of a common year does not exist and is never looked up.
struct DayTexts {
  char sql[732][8];
  char art[732][8];
};

constexpr DayTexts MakeDayTexts() {
  DayTexts t{};
  for (int leap = 0; leap < 2; ++leap) {
    const int16_t year = leap ? 2000 : 2001;
    int slot = 366 * leap;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= MonthLength(year, month); ++day, ++slot) {
        char* sql = t.sql[slot];
        sql[0] = '-';
        sql[1] = static_cast<char>('0' + month / 10);
        sql[2] = static_cast<char>('0' + month % 10);
        sql[3] = '-';
        sql[4] = static_cast<char>('0' + day / 10);
        sql[5] = static_cast<char>('0' + day % 10);
        char* art = t.art[slot];
        art[0] = day >= 10 ? static_cast<char>('0' + day / 10) : ' ';
        art[1] = static_cast<char>('0' + day % 10);
        art[2] = '-';
        art[3] = kMonthLetters[3 * (month - 1)];
        art[4] = kMonthLetters[3 * (month - 1) + 1];
        art[5] = kMonthLetters[3 * (month - 1) + 2];
        art[6] = '-';
      }
    }
  }
  return t;
}

inline constexpr DayTexts kDayTexts = MakeDayTexts();

// "00" to "99".
struct DigitPairs {
  char pair[100][2];
};

constexpr DigitPairs MakeDigitPairs() {
  DigitPairs p{};
  for (int i = 0; i < 100; ++i) {
    p.pair[i][0] = static_cast<char>('0' + i / 10);
    p.pair[i][1] = static_cast<char>('0' + i % 10);
  }
  return p;
}

inline constexpr DigitPairs kDigitPairs = MakeDigitPairs();

// The three month letters as read, packed little-endian into 24 bits.
constexpr uint32_t MonthKey(char a, char b, char c) {
  return uint32_t{static_cast<unsigned char>(a)} | uint32_t{static_cast<unsigned char>(b)} << 8 |
         uint32_t{static_cast<unsigned char>(c)} << 16;
}

// A multiplier that sends the twelve keys to twelve distinct slots of sixteen.
inline constexpr uint32_t kMonthHashMultiplier = 26597;

constexpr uint32_t MonthSlot(uint32_t key) {
  return (key * kMonthHashMultiplier) >> 28;
}

struct MonthHash {
  uint32_t key[16];
  uint8_t month[16];  // 1..12; 0 for a free slot
};

constexpr MonthHash MakeMonthHash() {
  MonthHash h{};
  for (int m = 0; m < 12; ++m) {
    const uint32_t key =
        MonthKey(kMonthLetters[3 * m], kMonthLetters[3 * m + 1], kMonthLetters[3 * m + 2]);
    const uint32_t slot = MonthSlot(key);
    if (h.month[slot] != 0) throw "the month hash is not perfect";  // fails the build
    h.key[slot] = key;
    h.month[slot] = static_cast<uint8_t>(m + 1);
  }
  return h;
}

inline constexpr MonthHash kMonthHash = MakeMonthHash();

// The month (1..12) whose abbreviation is exactly `key`, or 0.
constexpr int MonthOfKey(uint32_t key) {
  const uint32_t slot = MonthSlot(key);
  return kMonthHash.key[slot] == key ? kMonthHash.month[slot] : 0;
}

}  // namespace tallycal::dates::tables

#endif  // TALLYCAL_DATES_DATE_TABLES_H
