// A calendar file loaded through LOADCALENDAR for the working-day subcommands.
#ifndef TALLYCAL_TOOLS_LOADED_CALENDAR_H
#define TALLYCAL_TOOLS_LOADED_CALENDAR_H

#include <cstdint>
#include <string>
#include <vector>

namespace tallycal::tool {

// The sample calendar: installed under share/tallycal beside the bin folder, or
// next to the executable in the build tree. Throws InputError when there is none.
std::string SampleCalendarPath();

class LoadedCalendar {
 public:
  // Loads `path` under a new handle. The library tidies names (blanks, 79 bytes),
  // so the tool opens the user's path itself and hands the library the path of
  // that open descriptor, which survives the tidying whatever the user's path
  // looks like. A refused load is explained from the tool's own look at the open
  // file. Throws CallError when the calendar does not load.
  explicit LoadedCalendar(const std::string& path);
  ~LoadedCalendar();
  LoadedCalendar(const LoadedCalendar&) = delete;
  LoadedCalendar& operator=(const LoadedCalendar&) = delete;

  const uint16_t* handle() const { return &handle_; }

  // Throws CallError, naming the file's codes, for a code that would select no
  // calendar (which the library would answer with its fatal-error report), and,
  // listing them, when the file has problems that change the selected calendar's
  // results (RefusalForUse).
  void RequireCode(const std::string& code) const;

 private:
  std::string path_;
  uint16_t handle_ = 0;
  std::vector<uint8_t> bytes_;  // the file as it was read after the load
};

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_LOADED_CALENDAR_H
