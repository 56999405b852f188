// A calendar file loaded through LOADCALENDAR for the working-day subcommands.
#ifndef TALLYCAL_TOOLS_LOADED_CALENDAR_H
#define TALLYCAL_TOOLS_LOADED_CALENDAR_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tallycal::tool {

// The sample calendar: installed under share/tallycal beside the bin folder, or
// next to the executable in the build tree, as a path without "..". Throws
// InputError when there is none.
std::string SampleCalendarPath();

class LoadedCalendar {
 public:
  // Loads exactly `bytes` (the file `name` as the tool read it) under a new
  // handle. The bytes go into an anonymous memory file that only this process
  // holds, and the library is given its name /proc/self/fd/N: what the library
  // loads is what the tool checked, whatever happens to the file on disk, and
  // none of the library's rules for names and read-only files apply. Throws
  // CallError when the calendar does not load.
  LoadedCalendar(std::vector<uint8_t> bytes, std::string name);
  ~LoadedCalendar();
  LoadedCalendar(const LoadedCalendar&) = delete;
  LoadedCalendar& operator=(const LoadedCalendar&) = delete;

  const uint16_t* handle() const { return &handle_; }
  std::span<const uint8_t> bytes() const { return bytes_; }

  // Throws CallError, naming the file's codes, for a code that selects no
  // calendar by engine::Select: one the library would answer with its
  // fatal-error report, one longer than 8 characters, and one that is not the
  // stored code of a file with one calendar (unless that code is blank). The
  // file's problems for that calendar are the gate's (CheckBytesForUse), before
  // the load.
  void RequireCode(const std::string& code) const;

 private:
  std::string name_;
  uint16_t handle_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_LOADED_CALENDAR_H
