#include "day_bounds.h"

#include "tallycal.h"

namespace tallycal::tool {

namespace {

int32_t UnitsOf(const char* sql) {
  int32_t units = 0;
  DSQLTOUNITS(sql, &units);
  return units;
}

}  // namespace

int32_t FirstDate() {
  static const int32_t day = UnitsOf("1900-01-01");
  return day;
}

int32_t LastDate() {
  static const int32_t day = UnitsOf("9999-12-31");
  return day;
}

int32_t LastGregorianDay() {
  static const int32_t day = UnitsOf("2100-02-28");
  return day;
}

}  // namespace tallycal::tool
