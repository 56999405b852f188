// Loading through LOADCALENDAR: why a file is refused, and the code check.
#include "loaded_calendar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/calendar_builder.h"
#include "tool_status.h"

namespace tallycal::tool {
namespace {

std::string LoadError(const std::string& path) {
  try {
    LoadedCalendar loaded(path);
  } catch (const CallError& e) {
    return e.message;
  }
  return "";
}

TEST(LoadedCalendar, ExplainsEachRefusedFile) {
  const std::vector<uint8_t> good = testing::BuildCalendarFile({{.code = "STD"}});
  const std::string read_only = testing::WriteTempFile(good, "ro.cal");
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  const std::string missing = read_only + ".missing";
  const std::string folder = std::filesystem::path(read_only).parent_path();
  const std::string short_file = testing::WriteTempFile(std::vector<uint8_t>(175), "short.cal");
  const std::string long_file = testing::WriteTempFile(std::vector<uint8_t>(65536), "long.cal");

  const struct {
    std::string path;
    std::string why;
  } kCases[] = {
      {missing, "no such file"},
      {folder, "not a regular file"},
      {read_only, "read-only (no write permission bit); the library refuses read-only files"},
      {short_file, "too short for a calendar file (less than 176 bytes)"},
      {long_file, "too long for a calendar file (more than 65535 bytes)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LoadError(c.path), "cannot load calendar " + c.path + ": " + c.why);
  }
  EXPECT_EQ(LoadError(testing::WriteTempFile(std::vector<uint8_t>(176), "smallest.cal")), "");
}

TEST(LoadedCalendar, RequireCodeFollowsTheLibrarysLookup) {
  const std::string path = testing::WriteTempFile(
      testing::BuildCalendarFile({{.code = "STD"}, {.code = "SIX", .week = "-MTWTFS"}}));
  LoadedCalendar loaded(path);
  for (const char* code : {"", "STD", "std", "STD ", "Six", " X"}) {
    SCOPED_TRACE(code);
    EXPECT_NO_THROW(loaded.RequireCode(code));
  }
  for (const char* code : {"X", "SIXDAY", "STD\tX"}) {
    SCOPED_TRACE(code);
    try {
      loaded.RequireCode(code);
      ADD_FAILURE() << "accepted";
    } catch (const CallError& e) {
      EXPECT_EQ(e.message, "no calendar \"" + std::string(code) + "\" in " + path +
                               "; its codes are STD, SIX");
    }
  }
}

}  // namespace
}  // namespace tallycal::tool
