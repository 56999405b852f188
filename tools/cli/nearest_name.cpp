#include "nearest_name.h"

#include <algorithm>
#include <vector>

namespace tallycal::tool {

namespace {

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string NearestName(std::string_view given, const std::vector<std::string>& names) {
  std::string best;
  size_t best_distance = 3;
  size_t prefixed = 0;
  std::string prefix_match;
  for (const std::string& name : names) {
    const size_t d = EditDistance(given, name);
    if (d < best_distance) {
      best_distance = d;
      best = name;
    }
    if (!given.empty() && name.starts_with(given)) {
      ++prefixed;
      prefix_match = name;
    }
  }
  if (best.empty() && prefixed == 1) return prefix_match;
  return best_distance <= std::max<size_t>(1, given.size() / 3) ? best : "";
}

}  // namespace tallycal::tool
