// The calendar exports end to end on real files, in children without a terminal,
// so the fatal-error report takes its one-line form on standard error.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "support/calendar_builder.h"
#include "support/child_process.h"
#include "tallycal.h"

namespace {

using tallycal::testing::BuildCalendarFile;
using tallycal::testing::RunDetached;
using tallycal::testing::WriteTempFile;

std::string SampleFile() {
  return WriteTempFile(
      BuildCalendarFile({{.code = "STD", .holidays = {3}}, {.code = "SAT", .week = "-MTWTFS"}}),
      "std.cal");
}

TEST(CalendarExports, LoadComputeDestroy) {
  const std::string path = SampleFile();
  const auto r = RunDetached([&] {
    uint16_t handle = 0;
    if (LOADCALENDAR(&handle, path.c_str()) != 1 || handle == 0) return 10;
    char code[] = "std";
    int16_t count = 0;
    if (DCALDIF(&handle, code, "1989-09-18", "1989-09-25", &count) != 1 || count != 4) return 11;
    if (std::strcmp(code, "STD") != 0) return 12;
    char out[11];
    const int16_t one = 1;
    if (DCALADD(&handle, code, "1989-09-19", out, &one) != 1) return 13;
    if (std::strcmp(out, "1989-09-21") != 0) return 14;
    if (DCALSUB(&handle, code, "1989-09-25", out, &one) != 1) return 15;
    if (std::strcmp(out, "1989-09-22") != 0) return 16;
    const uint16_t stale = handle;
    if (DESTROYCALENDAR(&handle) != 1 || handle != 0) return 17;
    if (DESTROYCALENDAR(&handle) != 0) return 18;
    // A stale copy of the handle reaches nothing.
    if (DCALDIF(&stale, code, "1989-09-18", "1989-09-25", &count) != 0) return 19;
    return 0;
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(CalendarExports, UnknownCodeWritesOneLineAndFails) {
  const std::string path = SampleFile();
  const auto r = RunDetached([&] {
    uint16_t handle = 0;
    if (LOADCALENDAR(&handle, path.c_str()) != 1) return 10;
    char code[] = "nope";
    int16_t count = 99;
    if (DCALDIF(&handle, code, "1989-09-18", "1989-09-25", &count) != 0 || count != 99) return 11;
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "Terminating Error: Kestrune-Network data contains invalid calendar codes\n");
}

TEST(CalendarExports, FileNamesAreNormalisedAndReadOnlyFilesRefused) {
  const std::string path = SampleFile();
  const std::string dir = path.substr(0, path.rfind('/'));
  const auto r = RunDetached([&] {
    uint16_t handle = 0;
    // Blanks, a TAB and another letter case still find the file.
    const std::string messy = "  \t" + dir + "/STD.CAL  ";
    if (LOADCALENDAR(&handle, messy.c_str()) != 1) return 10;
    DESTROYCALENDAR(&handle);
    if (LOADCALENDAR(&handle, (dir + "/missing.cal").c_str()) != 0 || handle != 0) return 11;
    if (LOADCALENDAR(&handle, dir.c_str()) != 0 || handle != 0) return 12;  // a directory
    chmod(path.c_str(), 0444);
    if (LOADCALENDAR(&handle, path.c_str()) != 0 || handle != 0) return 13;
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0);
}

TEST(CalendarExports, ThroughTheSharedLibrary) {
  const std::string path = SampleFile();
  const auto r = RunDetached([&] {
    void* lib = dlopen(TALLYCAL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return 10;
    auto* load = reinterpret_cast<decltype(LOADCALENDAR)*>(dlsym(lib, "LOADCALENDAR"));
    auto* dif = reinterpret_cast<decltype(DCALDIF)*>(dlsym(lib, "DCALDIF"));
    auto* destroy = reinterpret_cast<decltype(DESTROYCALENDAR)*>(dlsym(lib, "DESTROYCALENDAR"));
    uint16_t handle = 0;
    if (load(&handle, path.c_str()) != 1) return 11;
    char code[] = "sat";
    int16_t count = 0;
    if (dif(&handle, code, "1989-09-18", "1989-09-25", &count) != 1 || count != 6) return 12;
    char unknown[] = "zzz";
    if (dif(&handle, unknown, "1989-09-18", "1989-09-25", &count) != 0) return 13;
    if (destroy(&handle) != 1) return 14;
    return 0;
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "Terminating Error: Kestrune-Network data contains invalid calendar codes\n");
}

}  // namespace
