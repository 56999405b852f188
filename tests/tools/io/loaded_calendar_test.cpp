// Loading bytes through LOADCALENDAR: what is refused, and the code check.
#include "loaded_calendar.h"

#include <gtest/gtest.h>

#include <string>

#include "support/calendar_builder.h"
#include "tool_status.h"

namespace tallycal::tool {
namespace {

// Gives the message of the CallError that loading throws, or an empty string when the bytes load.
// Any other exception escapes and fails the test.
std::string LoadError(const std::vector<uint8_t>& bytes) {
  try {
    LoadedCalendar loaded(bytes, "x.cal");
  } catch (const CallError& e) {
    return e.message;
  }
  return "";
}

TEST(LoadedCalendar, RefusesWhatTheLibraryCannotLoad) {
  EXPECT_EQ(LoadError(std::vector<uint8_t>(175)),
            "cannot load calendar x.cal: too short for a calendar file (less than 176 bytes)");
  EXPECT_EQ(LoadError(std::vector<uint8_t>(65536)),
            "cannot load calendar x.cal: too long for a calendar file (more than 65535 bytes)");
  // Both limits are themselves accepted, and zero bytes will do: loading looks at the length here,
  // not at the content.
  EXPECT_EQ(LoadError(std::vector<uint8_t>(176)), "");
  EXPECT_EQ(LoadError(std::vector<uint8_t>(65535)), "");
}

TEST(LoadedCalendar, RequireCodeFollowsTheLibrarysLookup) {
  const std::string path = "two.cal";
  LoadedCalendar loaded(
      testing::BuildCalendarFile({{.code = "STD"}, {.code = "SIX", .week = "-MTWTFS"}}), path);
  // Case and blanks around a code do not matter, and an empty code is accepted.
  for (const char* code : {"", "STD", "std", "STD ", "Six", " X"}) {
    SCOPED_TRACE(code);
    EXPECT_NO_THROW(loaded.RequireCode(code));
  }
  const struct {
    const char* code;
    const char* shown;  // as the message quotes it: control bytes visible
  } kUnknown[] = {{"X", "X"}, {"SIXDAY", "SIXDAY"}, {"STD\tX", "STD\\tX"}};
  // SIXDAY shows that a code must match as a whole, not just begin like SIX.
  for (const auto& c : kUnknown) {
    SCOPED_TRACE(c.code);
    try {
      loaded.RequireCode(c.code);
      // Without this a code accepted by mistake would pass unnoticed, as the comparison stands
      // only in the catch.
      ADD_FAILURE() << "accepted";
    } catch (const CallError& e) {
      EXPECT_EQ(e.message, "no calendar \"" + std::string(c.shown) + "\" in " + path +
                               "; its codes are STD, SIX");
    }
  }
}

}  // namespace
}  // namespace tallycal::tool
