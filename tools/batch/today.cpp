#include <ctime>
#include <string>

#include "conventions.h"

namespace tallycal::tool {

std::string TodayText() {
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = {};
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) {
    return "today";  // not a date: the request then says so
  }
  return text;
}

}  // namespace tallycal::tool
