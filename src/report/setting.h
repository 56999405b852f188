// The report's one setting, the environment variable TALLYCAL_REPORT: how the
// report's window is presented, so that a host can keep the library from waiting
// on a terminal or a desktop that nobody watches. It never changes a result.
//
//   tty (or unset, or empty)  the window: on Linux the box on a foreground terminal
//                             (else the line on standard error), on Windows the dialog
//   stderr                    never a window: the one line on standard error
//   tty:SECONDS               the window, closed as Close SECONDS (1 to 86400, digits
//                             only) after it was first shown
//   anything else             as stderr, each line preceded by one saying that the
//                             value was not understood
#ifndef TALLYCAL_REPORT_SETTING_H
#define TALLYCAL_REPORT_SETTING_H

#include <string>

#include "window/ui.h"

namespace tallycal::report {

inline constexpr char kSettingName[] = "TALLYCAL_REPORT";

struct ReportSetting {
  platform::Presentation presentation;  // its notice points into `notice`
  std::string notice;

  ReportSetting() = default;
  ReportSetting(const ReportSetting& other) { *this = other; }
  ReportSetting& operator=(const ReportSetting& other);
};

// The setting for the variable's value (null: unset).
ReportSetting ParseReportSetting(const char* value);

// The setting of this process: the variable is read at the first call, once.
const ReportSetting& ProcessReportSetting();

}  // namespace tallycal::report

#endif  // TALLYCAL_REPORT_SETTING_H
