#include "file_use.h"

#include "calendar/file_check.h"
#include "calendar/file_format.h"
#include "engine/select.h"

namespace tallycal::tool {

std::vector<Problem> CheckBytesForUse(std::span<const uint8_t> bytes, const std::string& code,
                                      bool force) {
  if (force) return {};
  if (bytes.size() < calendar::kHeaderSize) return calendar::ProblemsForUse(bytes, 0);
  // The calendar that the request uses. An unknown code is no use at all (the
  // caller reports it with the file's codes).
  const engine::Selection selected = engine::Select(bytes, code);
  if (selected.outcome != engine::SelectOutcome::kSelected) return {};
  return calendar::ProblemsForUse(bytes, selected.index);
}

}  // namespace tallycal::tool
