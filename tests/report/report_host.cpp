// A host that shows one report on the real window layer and exits 0: run by the
// system window tests under `script`, on a terminal that nobody types on.
#include "report/report.h"
#include "window/ui.h"

int main() {
  tallycal::report::ReportFatalError(tallycal::platform::SystemUi(),
                                     tallycal::report::kMessageInvalidCalendarCode,
                                     tallycal::report::kCallGuardMarker);
  return 0;
}
