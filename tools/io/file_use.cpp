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

std::string RefusalForUse(std::span<const uint8_t> bytes, std::string_view code,
                          std::string_view file) {
  const std::vector<calendar::Problem> problems = CheckBytesForUse(bytes, std::string(code), false);
  std::string selected;
  if (bytes.size() >= calendar::kHeaderSize) {
    const engine::Selection chosen = engine::Select(bytes, code);
    if (chosen.outcome != engine::SelectOutcome::kSelected) return {};
    const calendar::CalendarIndex index = chosen.index;
    // The calendar by its code when that prints plainly, else by its entry.
    const calendar::CalendarCode& used = calendar::ReadEntry(bytes.data(), index).code;
    const bool plain = std::all_of(used.bytes, used.bytes + calendar::kCodeLength, [](char c) {
      return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    selected = plain ? "calendar " + CodeSource(used) : "entry " + std::to_string(index);
  }
  if (problems.empty()) return {};
  std::string out = "calendar file ";
  out.append(file);
  if (!selected.empty()) out.append(" (").append(selected).append(")");
  out += " has problems that change results (--force uses it anyway):";
  for (const calendar::Problem& p : problems) {
    out.append("\n  ").append(file).append(": ").append(calendar::FormatProblem(p));
  }
  return out;
}

}  // namespace tallycal::tool
