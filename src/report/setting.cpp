#include "report/setting.h"

#include <cstdlib>
#include <string_view>

namespace tallycal::report {

namespace {

constexpr int32_t kMostSeconds = 86400;
// Of a value that is not understood, this many bytes are quoted in the notice.
constexpr size_t kQuotedBytes = 40;

// The whole number of `digits` (nothing else) if it lies in [1, kMostSeconds].
bool ParseSeconds(std::string_view digits, int32_t& seconds) {
  if (digits.empty() || digits.size() > 5) return false;
  int32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMostSeconds) return false;
  seconds = value;
  return true;
}

}  // namespace

ReportSetting& ReportSetting::operator=(const ReportSetting& other) {
  presentation = other.presentation;
  notice = other.notice;
  presentation.notice = notice.empty() ? nullptr : notice.c_str();
  return *this;
}

ReportSetting ParseReportSetting(const char* value) {
  ReportSetting setting;
  const std::string_view text = value != nullptr ? value : "";
  if (text.empty() || text == "tty") return setting;
  if (text == "stderr") {
    setting.presentation.mode = platform::Presentation::Mode::kStandardError;
    return setting;
  }
  constexpr std::string_view kTimed = "tty:";
  int32_t seconds = 0;
  if (text.substr(0, kTimed.size()) == kTimed &&
      ParseSeconds(text.substr(kTimed.size()), seconds)) {
    setting.presentation.close_after_seconds = seconds;
    return setting;
  }
  setting.presentation.mode = platform::Presentation::Mode::kStandardError;
  // Quoted in part, with anything but printable ASCII shown as '?'.
  std::string quoted;
  for (size_t i = 0; i < text.size() && i < kQuotedBytes; ++i) {
    const char c = text[i];
    quoted += c >= 0x20 && c < 0x7F ? c : '?';
  }
  if (text.size() > kQuotedBytes) quoted += "...";
  setting.notice = kSettingName;
  setting.notice += "=\"";
  setting.notice += quoted;
  setting.notice +=
      "\" is not understood (tty, stderr or tty:SECONDS); reporting on standard error\n";
  setting.presentation.notice = setting.notice.c_str();
  return setting;
}

const ReportSetting& ProcessReportSetting() {
  static const ReportSetting setting = ParseReportSetting(std::getenv(kSettingName));
  return setting;
}

}  // namespace tallycal::report
