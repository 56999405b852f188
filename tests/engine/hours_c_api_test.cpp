// The working-hours calls of the C interface, as a host links them: a night shift
// in London across the autumn change, a calendar without hours beside it, and the
// refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tallycal_engine.h"

namespace {

const char kSource[] = R"(
[[calendar]]
code = "NIGHT"
workdays = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
holidays = [2024-10-30]
timezone = "Europe/London"
hours = ["22:00-06:00"]

[[calendar]]
code = "DAY"
workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]
)";

// 2024-10-26 00:00:00Z and the hour.
constexpr int64_t kOct26 = 1729900800;
constexpr int64_t kHour = 3600;

class HoursCApi : public ::testing::Test {
 protected:
  void SetUp() override {
    char* messages = nullptr;
    ASSERT_EQ(tce_open_source(kSource, std::strlen(kSource), "night.toml", nullptr, nullptr, &cal_,
                              &messages),
              TCE_OK)
        << (messages ? messages : "");
    std::free(messages);
  }
  void TearDown() override { tce_close(cal_); }
  tce_calendar* cal_ = nullptr;
};

TEST_F(HoursCApi, NightShiftAcrossTheAutumnChange) {
  ASSERT_EQ(tce_has_hours(cal_, 0), 1);
  // Saturday 26 October 22:00 BST (21:00Z) to Sunday 06:00 GMT (06:00Z): 9 hours.
  const int64_t open = kOct26 + 21 * kHour, close = kOct26 + 30 * kHour;
  int64_t r = 0;
  ASSERT_EQ(tce_next_open(cal_, 0, kOct26 + 12 * kHour, &r), TCE_OK);
  EXPECT_EQ(r, open);
  ASSERT_EQ(tce_next_close(cal_, 0, open, &r), TCE_OK);
  EXPECT_EQ(r, close);
  ASSERT_EQ(tce_working_time(cal_, 0, kOct26, kOct26 + 24 * kHour * 2, &r), TCE_OK);
  // Friday's night from midnight UTC to 06:00 BST, Saturday's, Sunday's to midnight.
  EXPECT_EQ(r, 5 * kHour + 9 * kHour + 2 * kHour);
  ASSERT_EQ(tce_working_time(cal_, 0, close, open, &r), TCE_OK);
  EXPECT_EQ(r, -9 * kHour);
  ASSERT_EQ(tce_add_working_time(cal_, 0, open, 9 * kHour, &r), TCE_OK);
  EXPECT_EQ(r, close);
  ASSERT_EQ(tce_add_working_time(cal_, 0, close, -1, &r), TCE_OK);
  EXPECT_EQ(r, close - 1);
  ASSERT_EQ(tce_previous_close(cal_, 0, close + 1, &r), TCE_OK);
  EXPECT_EQ(r, close);
  ASSERT_EQ(tce_previous_open(cal_, 0, open, &r), TCE_OK);
  EXPECT_EQ(r, open - 24 * kHour);
  int yes = -1;
  ASSERT_EQ(tce_is_open(cal_, 0, close - 1, &yes), TCE_OK);
  EXPECT_EQ(yes, 1);
  ASSERT_EQ(tce_is_open(cal_, 0, close, &yes), TCE_OK);
  EXPECT_EQ(yes, 0);
  // The holiday of Wednesday 30 October has no night: Tuesday's is followed by
  // Thursday's.
  ASSERT_EQ(tce_next_open(cal_, 0, kOct26 + 3 * 24 * kHour, &r), TCE_OK);
  EXPECT_EQ(r, kOct26 + 3 * 24 * kHour + 22 * kHour);
  ASSERT_EQ(tce_next_open(cal_, 0, r, &r), TCE_OK);
  EXPECT_EQ(r, kOct26 + 5 * 24 * kHour + 22 * kHour);
}

TEST_F(HoursCApi, SessionsZoneAndLocalTimes) {
  int64_t pairs[4] = {};
  size_t count = 0;
  const int32_t sat = tce_units_of(2024, 10, 26);
  ASSERT_EQ(tce_sessions(cal_, 0, sat, sat + 2, pairs, 1, &count), TCE_OK);
  EXPECT_EQ(count, 2u);  // only the first written
  EXPECT_EQ(pairs[0], kOct26 + 21 * kHour);
  EXPECT_EQ(pairs[1], kOct26 + 30 * kHour);
  EXPECT_EQ(pairs[2], 0);
  int32_t offset = 0;
  ASSERT_EQ(tce_utc_offset(cal_, 0, kOct26, &offset), TCE_OK);
  EXPECT_EQ(offset, 3600);
  // 01:30 on 27 October occurs twice: its first occurrence is 00:30Z.
  const int64_t local = kOct26 + 24 * kHour + 90 * 60;
  int64_t t = 0;
  ASSERT_EQ(tce_local_to_instant(cal_, 0, local, &t), TCE_OK);
  EXPECT_EQ(t, kOct26 + 24 * kHour + 30 * 60);
}

TEST_F(HoursCApi, Refusals) {
  int64_t r = 0;
  int yes = 0;
  EXPECT_EQ(tce_has_hours(cal_, 1), 0);
  EXPECT_EQ(tce_working_time(cal_, 1, 0, 1, &r), TCE_NO_HOURS);
  EXPECT_EQ(tce_is_open(cal_, 7, 0, &yes), TCE_NO_HOURS);  // a blank entry
  EXPECT_EQ(tce_is_open(cal_, 8, 0, &yes), TCE_BAD_ARGUMENT);
  EXPECT_EQ(tce_is_open(nullptr, 0, 0, &yes), TCE_BAD_ARGUMENT);
  // Before 1900 and after 2099: outside the hours.
  EXPECT_EQ(tce_is_open(cal_, 0, -2300000000LL, &yes), TCE_BAD_ARGUMENT);
  EXPECT_EQ(tce_working_time(cal_, 0, 0, 4200000000LL, &r), TCE_BAD_ARGUMENT);
  EXPECT_EQ(tce_local_to_instant(cal_, 0, INT64_MIN, &r), TCE_BAD_ARGUMENT);
  // The range's ends are answered, a second outside them is not.
  int64_t first = 0, last = 0;
  ASSERT_EQ(tce_hours_range(cal_, 0, &first, &last), TCE_OK);
  EXPECT_EQ(tce_is_open(cal_, 0, first, &yes), TCE_OK);
  EXPECT_EQ(tce_is_open(cal_, 0, last, &yes), TCE_OK);
  EXPECT_EQ(tce_is_open(cal_, 0, first - 1, &yes), TCE_BAD_ARGUMENT);
  EXPECT_EQ(tce_is_open(cal_, 0, last + 1, &yes), TCE_BAD_ARGUMENT);
  EXPECT_EQ(tce_hours_range(cal_, 1, &first, &last), TCE_NO_HOURS);
  EXPECT_EQ(tce_add_working_time(cal_, 0, 0, INT64_MIN, &r), TCE_NO_RESULT);
  EXPECT_EQ(tce_add_working_time(cal_, 0, 0, INT64_MAX, &r), TCE_NO_RESULT);
  size_t count = 0;
  EXPECT_EQ(tce_sessions(cal_, 0, 10, 5, nullptr, 0, &count), TCE_BAD_ARGUMENT);
  EXPECT_STREQ(tce_status_text(TCE_NO_HOURS), "the calendar has no working hours");
}

}  // namespace
