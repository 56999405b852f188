// The report's setting (TALLYCAL_REPORT), as read from the variable's value.
#include "report/setting.h"

#include <gtest/gtest.h>

#include <string>

namespace tallycal::report {
namespace {

using Mode = platform::Presentation::Mode;

// Unset, empty and plain tty all give the window with 0 seconds. A number after "tty:" must be
// plain digits worth 1 to 86400. Leading zeros are accepted, so 00012 gives 12, while 0, 86401, a
// sign, a blank or a unit is refused. Matching is exact, so TTY and "stderr " fail too. Each
// refused value falls back to standard error with 0 seconds and a notice.
TEST(ReportSettingTest, EachValueGivesItsPresentation) {
  struct Case {
    const char* value;  // null: unset
    Mode mode;
    int32_t seconds;
    bool notice;
  };
  const Case cases[] = {
      {nullptr, Mode::kWindow, 0, false},
      {"", Mode::kWindow, 0, false},
      {"tty", Mode::kWindow, 0, false},
      {"stderr", Mode::kStandardError, 0, false},
      {"tty:1", Mode::kWindow, 1, false},
      {"tty:30", Mode::kWindow, 30, false},
      {"tty:86400", Mode::kWindow, 86400, false},
      {"tty:00012", Mode::kWindow, 12, false},
      {"tty:0", Mode::kStandardError, 0, true},
      {"tty:86401", Mode::kStandardError, 0, true},
      {"tty:", Mode::kStandardError, 0, true},
      {"tty:+5", Mode::kStandardError, 0, true},
      {"tty:5s", Mode::kStandardError, 0, true},
      {"tty: 5", Mode::kStandardError, 0, true},
      {"tty:999999", Mode::kStandardError, 0, true},
      {"TTY", Mode::kStandardError, 0, true},
      {"stderr ", Mode::kStandardError, 0, true},
      {"window", Mode::kStandardError, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    const ReportSetting setting = ParseReportSetting(c.value);
    EXPECT_EQ(setting.presentation.mode, c.mode);
    EXPECT_EQ(setting.presentation.close_after_seconds, c.seconds);
    EXPECT_EQ(setting.presentation.notice != nullptr, c.notice);
    if (c.notice) {
      // Both sides are character pointers, so this compares addresses, not text: the presentation
      // must point into the setting's own string.
      EXPECT_EQ(setting.presentation.notice, setting.notice.c_str());
      EXPECT_EQ(setting.notice, std::string("TALLYCAL_REPORT=\"") + c.value +
                                    "\" is not understood (tty, stderr or tty:SECONDS); "
                                    "reporting on standard error\n");
    }
  }
}

TEST(ReportSettingTest, ANoticeQuotesAShortPrintableFormOfTheValue) {
  // The literal is split after \x1b because the letters c to f are hex digits and would extend the
  // escape. The expected text keeps 40 characters before the dots: 4 for a?b?, 24 letters, 10
  // digits and AB.
  const ReportSetting setting = ParseReportSetting(
      "a\tb\x1b"
      "cdefghijklmnopqrstuvwxyz0123456789ABCDEFGH");
  EXPECT_EQ(setting.notice,
            "TALLYCAL_REPORT=\"a?b?cdefghijklmnopqrstuvwxyz0123456789AB...\" is not understood "
            "(tty, stderr or tty:SECONDS); reporting on standard error\n");
  const ReportSetting copy = setting;  // the copy's notice is its own
  EXPECT_EQ(copy.presentation.notice, copy.notice.c_str());
}

}  // namespace
}  // namespace tallycal::report
