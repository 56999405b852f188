#include "file_use.h"

namespace tallycal::tool {

namespace {

// Whether a problem of the file changes the results of working-day calls on the
// calendar of `code`. None does yet: the file check's problems are only reported
// by `calendar check` and `show`.
bool ChangesResults(const Problem& /*problem*/, const std::string& /*code*/) {
  return false;
}

}  // namespace

std::vector<Problem> CheckBytesForUse(std::span<const uint8_t> bytes, const std::string& code,
                                      bool force) {
  std::vector<Problem> refused;
  if (force) return refused;
  for (Problem& p : CheckCalendarFile(bytes)) {
    if (ChangesResults(p, code)) refused.push_back(std::move(p));
  }
  return refused;
}

}  // namespace tallycal::tool
