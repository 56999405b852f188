// Opening hours over real zones: the named changes of offset worked by hand, then
// the schedule against the literal reference (reference.h) on random calendars,
// instants and durations, and second by second through each named change.
#include "hours/hours.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reference.h"
#include "zone/zone.h"

namespace tallycal::hours {
namespace {

using testing::Reference;

// Days since 1970-01-01 of a Gregorian date.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

DayUnits Day(int y, int m, int d) {
  return static_cast<DayUnits>(DaysFromCivil(y, m, d) + kUnixEpochDay);
}

// "2024-03-31 01:30:00" as seconds: a local time, or an instant when read as UTC.
int64_t Seconds(const std::string& text) {
  int y = std::stoi(text.substr(0, 4)), mo = std::stoi(text.substr(5, 2));
  int d = std::stoi(text.substr(8, 2)), h = std::stoi(text.substr(11, 2));
  int mi = std::stoi(text.substr(14, 2)), s = std::stoi(text.substr(17, 2));
  return DaysFromCivil(y, mo, d) * kDaySeconds + h * 3600 + mi * 60 + s;
}

ZoneRules Zone(const std::string& name) {
  std::string error;
  auto zone = zone::LoadZone(name, error);
  EXPECT_TRUE(zone) << error;
  return zone.value_or(ZoneRules{"UTC", {INT64_MIN}, {0}});
}

Interval Hours(int oh, int om, int ch, int cm) {
  int32_t open = oh * 3600 + om * 60, close = ch * 3600 + cm * 60;
  return {open, close <= open ? close + 86400 : close};
}

HoursData Every(DayHours hours) {
  HoursData data;
  for (auto& w : data.weekday) w = hours;
  return data;
}

bool AllDays(DayUnits) {
  return true;
}

TEST(ZoneTest, UnknownZoneIsAnErrorNeverUtc) {
  // Names that are files but no zones of the database are refused too.
  for (const char* name :
       {"Europe/Londn", "", "localtime", "Nowhere", "/usr/share/zoneinfo/UTC", "../zoneinfo/UTC",
        "Europe//London", "Europe/London/", ":UTC", "Fixed/UTC+05:00"}) {
    std::string error;
    EXPECT_FALSE(zone::LoadZone(name, error)) << name;
    EXPECT_NE(error.find("unknown time zone"), std::string::npos);
  }
}

TEST(ZoneTest, RulesAfter2037ComeFromTheZonesRule) {
  ZoneRules ny = Zone("America/New_York");
  EXPECT_EQ(ny.OffsetAt(Seconds("2090-07-01 12:00:00")), -4 * 3600);
  EXPECT_EQ(ny.OffsetAt(Seconds("2090-01-01 12:00:00")), -5 * 3600);
}

// Each named change of offset: the working time of one day's hours across it.
struct ChangeCase {
  const char* zone;
  const char* day;  // the local day of the change
  Interval hours;
  int64_t seconds;  // the day's working time
};

TEST(HoursTest, WorkingTimeAcrossEachNamedChange) {
  const ChangeCase cases[] = {
      // 00:30-03:30 across the changed hour: an hour less in spring, more in autumn.
      {"Europe/London", "2024-03-31", Hours(0, 30, 3, 30), 2 * 3600},
      {"Europe/London", "2024-10-27", Hours(0, 30, 3, 30), 4 * 3600},
      {"Europe/London", "2025-03-30", Hours(0, 30, 3, 30), 2 * 3600},
      {"Europe/London", "2025-10-26", Hours(0, 30, 3, 30), 4 * 3600},
      {"America/New_York", "2024-03-10", Hours(0, 30, 3, 30), 2 * 3600},
      {"America/New_York", "2024-11-03", Hours(0, 30, 3, 30), 4 * 3600},
      {"America/New_York", "2025-03-09", Hours(0, 30, 3, 30), 2 * 3600},
      {"America/New_York", "2025-11-02", Hours(0, 30, 3, 30), 4 * 3600},
      // Wholly inside the skipped hour: no length; inside the repeated one: its
      // length and the hour.
      {"Europe/London", "2024-03-31", Hours(1, 15, 1, 45), 0},
      {"Europe/London", "2024-10-27", Hours(1, 15, 1, 45), 90 * 60},
      // Lord Howe moves its clock by half an hour.
      {"Australia/Lord_Howe", "2024-10-06", Hours(0, 30, 3, 30), 150 * 60},
      {"Australia/Lord_Howe", "2024-04-07", Hours(0, 30, 3, 30), 210 * 60},
      // Samoa skipped 2011-12-30 altogether.
      {"Pacific/Apia", "2011-12-30", Hours(9, 0, 17, 0), 0},
      {"Pacific/Apia", "2011-12-31", Hours(9, 0, 17, 0), 8 * 3600},
      // Moscow: to +04:00 for good in 2011, back to +03:00 in 2014.
      {"Europe/Moscow", "2011-03-27", Hours(0, 30, 3, 30), 2 * 3600},
      {"Europe/Moscow", "2014-10-26", Hours(0, 30, 3, 30), 4 * 3600},
      {"UTC", "2024-03-31", Hours(0, 30, 3, 30), 3 * 3600},
      {"Etc/GMT-3", "2024-10-27", Hours(0, 30, 3, 30), 3 * 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.day);
    Schedule schedule(Every({c.hours}), Zone(c.zone), AllDays);
    DayUnits day =
        Day(std::stoi(std::string(c.day).substr(0, 4)), std::stoi(std::string(c.day).substr(5, 2)),
            std::stoi(std::string(c.day).substr(8, 2)));
    auto sessions = schedule.Sessions(day, day + 1);
    ASSERT_TRUE(sessions);
    int64_t total = 0;
    for (const Session& s : *sessions) total += s.close - s.open;
    EXPECT_EQ(total, c.seconds);
    EXPECT_EQ(sessions->size(), c.seconds == 0 ? 0u : 1u);
  }
}

// A night shift 22:00-06:00 from the evening before each change.
TEST(HoursTest, NightShiftAcrossEachChange) {
  const ChangeCase cases[] = {
      {"Europe/London", "2024-03-30", {}, 7 * 3600},
      {"Europe/London", "2024-10-26", {}, 9 * 3600},
      {"Europe/London", "2025-03-29", {}, 7 * 3600},
      {"Europe/London", "2025-10-25", {}, 9 * 3600},
      {"America/New_York", "2024-03-09", {}, 7 * 3600},
      {"America/New_York", "2024-11-02", {}, 9 * 3600},
      {"America/New_York", "2025-03-08", {}, 7 * 3600},
      {"America/New_York", "2025-11-01", {}, 9 * 3600},
      {"Australia/Lord_Howe", "2024-10-05", {}, 450 * 60},
      {"Australia/Lord_Howe", "2024-04-06", {}, 510 * 60},
      // The night of 29 December 2011 in Samoa ended at midnight: 2 hours.
      {"Pacific/Apia", "2011-12-29", {}, 2 * 3600},
      {"Europe/Moscow", "2011-03-26", {}, 7 * 3600},
      {"Europe/Moscow", "2014-10-25", {}, 9 * 3600},
      {"UTC", "2024-03-30", {}, 8 * 3600},
      {"Etc/GMT-3", "2024-03-30", {}, 8 * 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.day);
    ZoneRules zone = Zone(c.zone);
    // Open only on the evening named, so the shift is one session of its own.
    int64_t local = Seconds(std::string(c.day) + " 00:00:00");
    DayUnits day = static_cast<DayUnits>(local / kDaySeconds + kUnixEpochDay);
    HoursData data;
    data.dated[day] = {Hours(22, 0, 6, 0)};
    Schedule schedule(data, zone, [](DayUnits) { return false; });
    Instant open = ResolveOpen(zone, local + 22 * 3600);
    EXPECT_EQ(schedule.NextOpen(open - 1), open);
    auto close = schedule.NextClose(open);
    ASSERT_TRUE(close);
    EXPECT_EQ(*close - open, c.seconds);
    EXPECT_EQ(schedule.WorkingTime(open - 3600, *close + 3600), c.seconds);
    EXPECT_EQ(schedule.Add(open, c.seconds), *close);
    EXPECT_EQ(schedule.Add(*close, -c.seconds), open);
  }
}

// Monday to Friday 09:00-17:00 in London, 2024-03-25 a Monday.
TEST(HoursTest, DeadlinesEndAtTheClosingInstant) {
  HoursData data;
  for (int wd = 1; wd <= 5; ++wd) data.weekday[wd] = DayHours{Hours(9, 0, 17, 0)};
  Schedule s(data, Zone("Europe/London"), [](DayUnits d) {
    int wd = dates::WeekdayOf(d);
    return wd >= 1 && wd <= 5;
  });
  // 2024-03-25 is GMT, 2024-04-01 BST (Easter Monday is a working day here).
  Instant mon16 = Seconds("2024-03-25 16:00:00");
  EXPECT_EQ(s.Add(mon16, 3600), Seconds("2024-03-25 17:00:00"));
  EXPECT_EQ(s.Add(mon16, 3601), Seconds("2024-03-26 09:00:01"));
  EXPECT_EQ(s.Add(Seconds("2024-03-26 09:00:00"), -3600), mon16);
  EXPECT_EQ(s.Add(mon16, 0), mon16);
  // Friday 16:00 GMT plus two hours: Monday 10:00 BST, 09:00 UTC.
  EXPECT_EQ(s.Add(Seconds("2024-03-29 16:00:00"), 7200), Seconds("2024-04-01 09:00:00"));
  EXPECT_EQ(s.WorkingTime(Seconds("2024-03-29 16:00:00"), Seconds("2024-04-01 09:00:00")), 7200);
  EXPECT_EQ(s.WorkingTime(Seconds("2024-04-01 09:00:00"), Seconds("2024-03-29 16:00:00")), -7200);
  EXPECT_EQ(s.IsOpen(Seconds("2024-03-25 17:00:00")), false);
  EXPECT_EQ(s.IsOpen(Seconds("2024-03-25 09:00:00")), true);
  EXPECT_EQ(s.NextOpen(Seconds("2024-03-25 09:00:00")), Seconds("2024-03-26 09:00:00"));
  EXPECT_EQ(s.PreviousClose(Seconds("2024-03-25 17:00:00")), Seconds("2024-03-22 17:00:00"));
  EXPECT_EQ(s.PreviousOpen(Seconds("2024-03-25 09:00:01")), Seconds("2024-03-25 09:00:00"));
  EXPECT_FALSE(s.WorkingTime(s.first() - 1, mon16));
  EXPECT_FALSE(s.Add(s.last(), 1));
}

// Days open throughout, and a night shift running into the next day's first
// interval, are one session: its close is the end of the whole stretch.
TEST(HoursTest, TouchingIntervalsAreOneSession) {
  HoursData data;
  for (int wd = 1; wd <= 5; ++wd) data.weekday[wd] = DayHours{Hours(0, 0, 24, 0)};
  data.weekday[0] = DayHours{Hours(17, 0, 24, 0)};  // opens Sunday 17:00
  auto weekdays = [](DayUnits d) { return dates::WeekdayOf(d) != 6; };
  Schedule s(data, Zone("UTC"), weekdays);
  EXPECT_EQ(s.NextClose(Seconds("2024-03-25 12:00:00")), Seconds("2024-03-30 00:00:00"));
  EXPECT_EQ(s.PreviousOpen(Seconds("2024-03-27 12:00:00")), Seconds("2024-03-24 17:00:00"));
  auto sessions = s.Sessions(Day(2024, 3, 24), Day(2024, 3, 31));
  ASSERT_TRUE(sessions);
  EXPECT_EQ(
      *sessions,
      (std::vector<Session>{{Seconds("2024-03-24 17:00:00"), Seconds("2024-03-30 00:00:00")}}));
  // The week's session belongs to Sunday: none opens on the days after it.
  EXPECT_EQ(s.Sessions(Day(2024, 3, 25), Day(2024, 3, 31))->size(), 0u);
}

// Special hours: a dated entry wins over everything, a rule's only on working days.
TEST(HoursTest, SpecialHoursPrecedence) {
  HoursData data = Every({Hours(9, 0, 17, 0)});
  DayUnits holiday = Day(2024, 12, 25), sat = Day(2024, 12, 28), eve = Day(2024, 12, 24);
  data.dated[sat] = {Hours(10, 0, 12, 0)};
  data.by_rule[eve] = {Hours(9, 0, 13, 0)};
  data.by_rule[holiday] = {Hours(9, 0, 13, 0)};  // a holiday: stays closed
  Schedule s(data, Zone("UTC"), [&](DayUnits d) {
    return d != holiday && dates::WeekdayOf(d) != 6 && dates::WeekdayOf(d) != 0;
  });
  EXPECT_EQ(
      s.DaySessions(eve),
      (std::vector<Session>{{Seconds("2024-12-24 09:00:00"), Seconds("2024-12-24 13:00:00")}}));
  EXPECT_TRUE(s.DaySessions(holiday).empty());
  EXPECT_EQ(s.DaySessions(sat).size(), 1u);
  EXPECT_TRUE(s.DaySessions(sat + 1).empty());
}

// A day of zero to three intervals in order (some past midnight), or one open
// throughout; to the minute or to the second.
DayHours RandomDay(std::mt19937_64& rng, bool seconds) {
  DayHours hours;
  int n = static_cast<int>(rng() % 4);
  if (rng() % 10 == 0) return {Interval{0, 86400}};
  int32_t at = static_cast<int32_t>(rng() % 20000);
  for (int i = 0; i < n && at < 86400; ++i) {
    int32_t step = seconds ? 1 : 60;
    int32_t len = static_cast<int32_t>(1 + rng() % 40000) / step * step + step;
    int32_t open = at / step * step;
    if (open >= 86400) break;
    int32_t close = std::min(open + len, open + 86400);
    hours.push_back({open, close});
    at = close + static_cast<int32_t>(rng() % 20000);
  }
  return hours;
}

// Random calendars: each weekday working or not with its hours, holidays, dated
// and rule entries, in each zone, around its changes; with `periods`, earlier
// regular hours (hours_until) ending on days of the walked week too.
void CompareOnRandomCalendar(std::mt19937_64& rng, int round, bool periods) {
  const char* zones[] = {"Europe/London", "America/New_York", "Australia/Lord_Howe",
                         "Pacific/Apia",  "Europe/Moscow",    "UTC",
                         "Etc/GMT+5"};
  // Days near the changes, where the rules are most likely to go wrong.
  const char* near[] = {"2024-03-29", "2024-10-25", "2025-03-07", "2025-10-31", "2024-10-04",
                        "2024-04-05", "2011-12-27", "2011-03-25", "2014-10-24", "2050-03-10"};
  ZoneRules zone = Zone(zones[rng() % std::size(zones)]);
  bool seconds = rng() % 2 == 0;
  int64_t local = Seconds(std::string(near[rng() % std::size(near)]) + " 00:00:00");
  DayUnits base = static_cast<DayUnits>(local / kDaySeconds + kUnixEpochDay);
  HoursData data;
  std::array<bool, 7> works{};
  for (int wd = 0; wd < 7; ++wd) {
    works[wd] = rng() % 4 != 0;
    if (works[wd]) data.weekday[wd] = RandomDay(rng, seconds);
  }
  if (periods) {
    DayUnits until = base - 6 + static_cast<DayUnits>(rng() % 4);
    for (int p = 0, n = 1 + static_cast<int>(rng() % 3); p < n; ++p) {
      until += 1 + static_cast<DayUnits>(rng() % 5);
      EarlierHours earlier{until, {}};
      for (int wd = 0; wd < 7; ++wd) {
        if (works[wd]) earlier.weekday[wd] = RandomDay(rng, seconds);
      }
      data.earlier.push_back(earlier);
    }
  }
  std::vector<DayUnits> holidays;
  for (DayUnits d = base - 5; d < base + 12; ++d) {
    if (rng() % 6 == 0) holidays.push_back(d);
    if (rng() % 8 == 0) data.dated[d] = RandomDay(rng, seconds);
    if (rng() % 8 == 0) data.by_rule[d] = RandomDay(rng, seconds);
  }
  WorkingDay working = [works, holidays](DayUnits d) {
    return works[dates::WeekdayOf(d)] &&
           std::find(holidays.begin(), holidays.end(), d) == holidays.end();
  };
  Schedule s(data, zone, working);
  Instant from = ResolveOpen(zone, local), to = ResolveOpen(zone, local + 7 * kDaySeconds);
  Reference ref(data, zone, working, from - 3 * kDaySeconds, to + 3 * kDaySeconds);
  for (int q = 0; q < 40; ++q) {
    Instant t = from + static_cast<Instant>(rng() % static_cast<uint64_t>(to - from));
    Instant u = from + static_cast<Instant>(rng() % static_cast<uint64_t>(to - from));
    if (q % 4 == 0) t = ResolveOpen(zone, local + (rng() % 7) * kDaySeconds + (rng() % 48) * 1800);
    SCOPED_TRACE(zone.name + " round " + std::to_string(round) + " t " + std::to_string(t));
    EXPECT_EQ(s.IsOpen(t), ref.OpenAt(t));
    EXPECT_EQ(s.WorkingTime(t, u), ref.WorkingTime(t, u));
    EXPECT_EQ(s.WalkWorkingTime(t, u), ref.WorkingTime(t, u));
    int64_t d = static_cast<int64_t>(rng() % (2 * kDaySeconds)) - kDaySeconds;
    if (auto r = ref.Add(t, d)) {
      EXPECT_EQ(s.Add(t, d), r) << d;
      EXPECT_EQ(s.WalkAdd(t, d), r) << d;
    }
    if (auto r = ref.Next(t, true)) {
      EXPECT_EQ(s.NextOpen(t), r);
    }
    if (auto r = ref.Next(t, false)) {
      EXPECT_EQ(s.NextClose(t), r);
    }
    if (auto r = ref.Previous(t, true)) {
      EXPECT_EQ(s.PreviousOpen(t), r);
    }
    if (auto r = ref.Previous(t, false)) {
      EXPECT_EQ(s.PreviousClose(t), r);
    }
  }
}

TEST(HoursEquivalenceTest, ScheduleEqualsTheReferenceOnRandomCalendars) {
  std::mt19937_64 rng(20250125);
  for (int round = 0; round < 300; ++round) CompareOnRandomCalendar(rng, round, false);
}

TEST(HoursEquivalenceTest, ScheduleEqualsTheReferenceWithEarlierRegularHours) {
  std::mt19937_64 rng(20241105);
  for (int round = 0; round < 300; ++round) CompareOnRandomCalendar(rng, round, true);
}

// A calendar of the index's tests: hours on each weekday that works, earlier
// regular hours up to random days, holidays and dated and rule entries on random
// days of the whole range.
struct YearsCalendar {
  HoursData data;
  std::array<bool, 7> works{};
  std::vector<DayUnits> holidays;
  WorkingDay Working() const {
    return [works = works, holidays = holidays](DayUnits d) {
      return works[dates::WeekdayOf(d)] && !std::binary_search(holidays.begin(), holidays.end(), d);
    };
  }
};

YearsCalendar RandomYears(std::mt19937_64& rng) {
  YearsCalendar c;
  for (int wd = 0; wd < 7; ++wd) {
    c.works[wd] = rng() % 4 != 0;
    if (c.works[wd]) c.data.weekday[wd] = RandomDay(rng, rng() % 2 == 0);
  }
  const uint64_t days = static_cast<uint64_t>(kLastHoursDay - kFirstHoursDay + 1);
  for (int k = 0; k < 400; ++k) {
    c.holidays.push_back(kFirstHoursDay + static_cast<DayUnits>(rng() % days));
    c.data.dated[kFirstHoursDay + static_cast<DayUnits>(rng() % days)] = RandomDay(rng, true);
    c.data.by_rule[kFirstHoursDay + static_cast<DayUnits>(rng() % days)] = RandomDay(rng, false);
  }
  std::sort(c.holidays.begin(), c.holidays.end());
  // Earlier regular hours (hours_until) up to random days, in order.
  DayUnits until = kFirstHoursDay;
  for (int p = 0, n = static_cast<int>(rng() % 4); p < n; ++p) {
    until += 1 + static_cast<DayUnits>(rng() % (days / 4));
    EarlierHours earlier{until, {}};
    for (int wd = 0; wd < 7; ++wd) {
      if (c.works[wd]) earlier.weekday[wd] = RandomDay(rng, true);
    }
    c.data.earlier.push_back(earlier);
  }
  return c;
}

// The index (WorkingTime, Add) against the walk on spans of a day to ten years,
// across its blocks, up to both ends of the range, and past them.
TEST(HoursEquivalenceTest, IndexEqualsTheWalkOverYears) {
  const char* zones[] = {"Europe/London", "America/New_York", "Pacific/Apia", "Europe/Moscow",
                         "Etc/GMT+5"};
  std::mt19937_64 rng(20270103);
  for (int round = 0; round < 12; ++round) {
    YearsCalendar c = RandomYears(rng);
    // Every third calendar opens seven times a day on Mondays: more pieces in a
    // UTC day than the index keeps beside its sums.
    if (round % 3 == 0) {
      c.works[1] = true;
      c.data.weekday[1] = DayHours{};
      for (int32_t h = 0; h < 7; ++h)
        c.data.weekday[1]->push_back({h * 3 * 3600, h * 3 * 3600 + 5400});
    }
    Schedule s(c.data, Zone(zones[round % std::size(zones)]), c.Working());
    const uint64_t range = static_cast<uint64_t>(s.last() - s.first());
    for (int q = 0; q < 60; ++q) {
      const int64_t span_days[] = {1, 7, 40, 365, 3650};
      int64_t span = span_days[rng() % std::size(span_days)] * kDaySeconds;
      Instant t = s.first() + static_cast<Instant>(rng() % range);
      if (q % 10 == 0)
        t = q % 20 == 0 ? s.first() + static_cast<Instant>(rng() % kDaySeconds)
                        : s.last() - static_cast<Instant>(rng() % kDaySeconds);
      Instant u = std::clamp<Instant>(
          t + static_cast<Instant>(rng() % (2 * static_cast<uint64_t>(span))) - span, s.first(),
          s.last());
      SCOPED_TRACE(s.zone().name + " round " + std::to_string(round) + " t " + std::to_string(t));
      EXPECT_EQ(s.WorkingTime(t, u), s.WalkWorkingTime(t, u)) << u;
      if (t < s.last()) {
        EXPECT_EQ(s.IsOpen(t), s.WalkWorkingTime(t, t + 1) == 1);
      }
      int64_t d = static_cast<int64_t>(rng() % static_cast<uint64_t>(span)) / 3;
      if (rng() % 2 == 0) d = -d;
      EXPECT_EQ(s.Add(t, d), s.WalkAdd(t, d)) << d;
      // A deadline that uses up exactly the working time to u lands on u's side.
      if (auto w = s.WorkingTime(t, u); w && *w != 0) {
        EXPECT_EQ(s.Add(t, *w), s.WalkAdd(t, *w));
      }
    }
    // Past the ends: none, both ways.
    EXPECT_EQ(s.Add(s.first() + 10, static_cast<int64_t>(range) / 2),
              s.WalkAdd(s.first() + 10, static_cast<int64_t>(range) / 2));
    EXPECT_EQ(s.Add(s.last() - 10, -static_cast<int64_t>(range) / 2),
              s.WalkAdd(s.last() - 10, -static_cast<int64_t>(range) / 2));
    EXPECT_EQ(s.WorkingTime(s.first(), s.last()), s.WalkWorkingTime(s.first(), s.last()));
  }
}

// Threads that share a fresh schedule make its index's blocks at the same time
// and get the walk's answers (run under the tsan preset).
TEST(HoursEquivalenceTest, IndexMadeByManyThreadsAtOnce) {
  std::mt19937_64 rng(7);
  YearsCalendar c = RandomYears(rng);
  const Schedule s(c.data, Zone("Europe/London"), c.Working());
  const Instant t0 = ResolveOpen(s.zone(), Seconds("2024-01-01 00:00:00"));
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([&, k] {
      for (int q = 0; q < 20; ++q) {
        Instant a = t0 + (k * 20 + q) * 7 * kDaySeconds, b = a + 3000 * kDaySeconds;
        wrong[k] += s.WorkingTime(a, b) != s.WalkWorkingTime(a, b);
        wrong[k] += s.Add(a, 9000 * 3600) != s.WalkAdd(a, 9000 * 3600);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

// Second by second through two local days around each named change, on small
// calendars with every quarter-hour interval of up to two hours.
TEST(HoursEquivalenceTest, EverySecondAroundTheChanges) {
  const std::pair<const char*, const char*> changes[] = {
      {"Europe/London", "2024-03-31"},       {"Europe/London", "2024-10-27"},
      {"America/New_York", "2025-03-09"},    {"America/New_York", "2025-11-02"},
      {"Australia/Lord_Howe", "2024-10-06"}, {"Pacific/Apia", "2011-12-30"},
      {"Europe/Moscow", "2011-03-27"},       {"Europe/Moscow", "2014-10-26"},
  };
  for (const auto& [name, day] : changes) {
    ZoneRules zone = Zone(name);
    int64_t local = Seconds(std::string(day) + " 00:00:00");
    Instant from = ResolveOpen(zone, local - kDaySeconds / 2);
    Instant to = ResolveOpen(zone, local + 3 * kDaySeconds / 2);
    for (int32_t open = 0; open < 4 * 3600; open += 15 * 60) {
      for (int32_t len = 15 * 60; len <= 2 * 3600; len += 15 * 60) {
        HoursData data = Every({Interval{open, open + len}, Interval{22 * 3600, 30 * 3600}});
        Schedule s(data, zone, AllDays);
        Reference ref(data, zone, AllDays, from - kDaySeconds, to + kDaySeconds);
        int64_t count = 0;
        for (Instant t = from; t < to; ++t) count += ref.OpenAt(t);
        ASSERT_EQ(s.WorkingTime(from, to), count) << name << " " << open << "+" << len;
        for (Instant t = from; t < to; t += 97) ASSERT_EQ(s.IsOpen(t), ref.OpenAt(t)) << t;
      }
    }
  }
}

}  // namespace
}  // namespace tallycal::hours
