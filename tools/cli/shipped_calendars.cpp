#include "shipped_calendars.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "calendar_rules_cmd.h"
#include "nearest_name.h"
#include "tool_status.h"

namespace tallycal::tool {

namespace {

constexpr std::string_view kSuffix = ".toml";
constexpr std::string_view kPeersSuffix = ".peers.toml";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return text;
}

std::string Joined(const std::vector<std::string>& codes) {
  std::string out;
  for (const std::string& c : codes) out += (out.empty() ? "" : ", ") + c;
  return out.empty() ? "none" : out;
}

}  // namespace

std::string ShippedFolder(std::string& why) {
  const char* named = std::getenv("TALLYCAL_CALENDARS");
  if (named != nullptr && *named != '\0') return named;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) {
    why = "no TALLYCAL_CALENDARS set and the executable's folder is unknown";
    return {};
  }
  std::string dir(exe, static_cast<size_t>(n));
  dir.erase(dir.rfind('/'));
  const std::string installed = dir + "/../share/tallycal/calendars";
  for (const std::string& candidate : {installed, dir + "/calendars"}) {
    // The folder is the executable's real one, so its ".." is its parent.
    std::error_code error;
    if (std::filesystem::is_directory(candidate, error)) {
      return std::filesystem::path(candidate).lexically_normal().string();
    }
  }
  why = "no TALLYCAL_CALENDARS set and no shipped calendars at " +
        std::filesystem::path(installed).lexically_normal().string();
  return {};
}

std::vector<std::string> ShippedCodes(const std::string& folder, std::string& why) {
  std::vector<std::string> codes;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!EndsWith(name, kSuffix) || EndsWith(name, kPeersSuffix) || name.size() == kSuffix.size()) {
      continue;
    }
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    codes.push_back(name.substr(0, name.size() - kSuffix.size()));
  }
  if (error) {
    why = "cannot read the shipped calendars' folder " + folder + ": " + error.message();
    return {};
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

ShippedFile LoadShippedCalendar(const std::string& code) {
  ShippedFile shipped;
  std::string why;
  const std::string folder = ShippedFolder(why);
  if (folder.empty()) {
    shipped.error = why;
    return shipped;
  }
  std::vector<std::string> codes = ShippedCodes(folder, why);
  if (!why.empty()) {
    shipped.error = why;
    return shipped;
  }
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
    shipped.codes = std::move(codes);
    return shipped;
  }
  const std::string path = folder + "/" + code + std::string(kSuffix);
  SourceFile file = LoadSourceFile(path);
  if (!file.found) {
    shipped.error = path + ": " + file.error;
    return shipped;
  }
  shipped.found = true;
  shipped.file = path;
  shipped.text = std::move(file.text);
  return shipped;
}

std::string ShippedSourcePath(const std::string& code) {
  std::string why;
  const std::string folder = ShippedFolder(why);
  if (folder.empty()) throw InputError{why};
  const std::vector<std::string> codes = ShippedCodes(folder, why);
  if (!why.empty()) throw InputError{why};
  const std::string upper = Upper(code);
  if (std::find(codes.begin(), codes.end(), upper) != codes.end()) {
    return folder + "/" + upper + std::string(kSuffix);
  }
  // Two edits make any code of two letters near another: only longer ones are
  // offered.
  const std::string nearest = upper.size() >= 4 ? NearestName(upper, codes) : "";
  throw InputError{"no shipped calendar \"" + code + "\"" +
                   (nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?") +
                   " (shipped: " + Joined(codes) + ")"};
}

}  // namespace tallycal::tool
