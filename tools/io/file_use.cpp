#include "file_use.h"

#include <algorithm>

#include "engine/select.h"

namespace tallycal::tool {

std::vector<engine::FileProblem> CheckBytesForUse(std::span<const uint8_t> bytes,
                                                  const std::string& code, bool force) {
  if (force) return {};
  // An unknown code is no use at all (the caller reports it with the file's codes).
  return engine::ProblemsForCode(bytes, code);
}

std::string RefusalForUse(std::span<const uint8_t> bytes, std::string_view code,
                          std::string_view file) {
  const std::vector<engine::FileProblem> problems =
      CheckBytesForUse(bytes, std::string(code), false);
  std::string selected;
  if (bytes.size() >= engine::kMinFileSize) {
    const engine::Selection chosen = engine::Select(bytes, code);
    if (chosen.outcome != engine::SelectOutcome::kSelected) return {};
    // The calendar by its code when that prints plainly, else by its entry (the
    // blanks of its padding print plainly).
    const std::string used = engine::StoredCode(bytes, chosen.index);
    const bool plain = std::all_of(used.begin(), used.end(), [](char c) {
      return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    selected = plain ? "calendar \"" + used + "\"" : "entry " + std::to_string(chosen.index);
  }
  if (problems.empty()) return {};
  std::string out = "calendar file ";
  out.append(file);
  if (!selected.empty()) out.append(" (").append(selected).append(")");
  out += " has problems that change results (--force uses it anyway):";
  for (const engine::FileProblem& p : problems) {
    out.append("\n  ").append(file).append(": ").append(p.text);
  }
  return out;
}

}  // namespace tallycal::tool
