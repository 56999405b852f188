// The ten exports as a host reaches them: through the shared library, loaded
// with dlopen, and through the static form for the exhaustive bounds checks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "dates/day_units.h"
#include "entry/state.h"
#include "tallycal.h"

namespace {

// Each date export writes at most 10 characters and a zero into an 11-byte
// buffer, for every day number; the canary bytes after it stay.
TEST(Exports, ConversionsStayInsideElevenBytes) {
  auto check = [](int32_t u) {
    char buffer[16];
    for (auto* fn : {&DUNITSTOSQL, &DUNITSTOART}) {
      std::memset(buffer, 0x5A, sizeof buffer);
      if (fn(buffer, &u) != 1 || std::memchr(buffer, '\0', 11) == nullptr ||
          std::memcmp(buffer + 11, "\x5A\x5A\x5A\x5A\x5A", 5) != 0) {
        return false;
      }
    }
    return true;
  };
  using tallycal::dates::kFirstDay;
  using tallycal::dates::kLastDay;
  for (int32_t u = kFirstDay - 100000; u <= kLastDay + 100000; ++u) {
    if (!check(u)) FAIL() << u;
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 100000; ++i) ASSERT_TRUE(check(any(rng)));
  ASSERT_TRUE(check(INT32_MIN));
  ASSERT_TRUE(check(INT32_MAX));
}

TEST(Exports, WepReturnsOneForAnyExitType) {
  for (int16_t t : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{32767}, int16_t{-32768}}) {
    EXPECT_EQ(WEP(t), 1);
  }
}

TEST(Exports, CallGuardIsSetByTheFirstWorkingDayCall) {
  EXPECT_EQ(tallycal::frame::CallGuard, 0);
  const uint16_t none = 0;
  char code[] = "std";
  int16_t count = 99;
  EXPECT_EQ(DCALDIF(&none, code, "2024-01-01", "2024-01-02", &count), 0);
  EXPECT_EQ(tallycal::frame::CallGuard, tallycal::frame::kCallGuardMarker);
  EXPECT_STREQ(code, "std");  // no lock, no upper-casing
  EXPECT_EQ(count, 99);
}

class SharedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(TALLYCAL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (lib_ != nullptr) dlclose(lib_);
  }
  template <typename Fn>
  Fn* Get(const char* name) {
    return reinterpret_cast<Fn*>(dlsym(lib_, name));
  }
  void* lib_ = nullptr;
};

TEST_F(SharedLibrary, ExportsConvertDates) {
  auto* to_units = Get<decltype(DSQLTOUNITS)>("DSQLTOUNITS");
  auto* to_sql = Get<decltype(DUNITSTOSQL)>("DUNITSTOSQL");
  auto* art_to_units = Get<decltype(DARTTOUNITS)>("DARTTOUNITS");
  auto* to_art = Get<decltype(DUNITSTOART)>("DUNITSTOART");
  auto* wep = Get<decltype(WEP)>("WEP");
  ASSERT_TRUE(to_units && to_sql && art_to_units && to_art && wep);

  int32_t units = 0;
  EXPECT_EQ(to_units("2024-02-05", &units), 1);
  EXPECT_EQ(units, 12559);
  char buffer[11];
  EXPECT_EQ(to_sql(buffer, &units), 1);
  EXPECT_STREQ(buffer, "2024-02-05");
  EXPECT_EQ(art_to_units(" 5-Jan-91", &units), 1);
  EXPECT_EQ(units, 475);
  EXPECT_EQ(to_art(buffer, &units), 1);
  EXPECT_STREQ(buffer, " 5-Jan-91");
  EXPECT_EQ(art_to_units("31-Feb-91", &units), 0);
  EXPECT_EQ(units, 0);
  EXPECT_EQ(wep(0), 1);
}

TEST_F(SharedLibrary, ExportsNothingButTheTable) {
  EXPECT_EQ(dlsym(lib_, "_ZN8tallycal5dates14DateRecToUnitsERKNS0_7DateRecE"), nullptr);
  for (const char* name : {"LOADCALENDAR", "DCALDIF", "DCALADD", "DCALSUB", "DESTROYCALENDAR",
                           "DSQLTOUNITS", "DUNITSTOSQL", "DARTTOUNITS", "DUNITSTOART", "WEP"}) {
    EXPECT_NE(dlsym(lib_, name), nullptr) << name;
  }
}

}  // namespace
