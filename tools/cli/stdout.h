// Standard output of the command, every write checked.
#ifndef TALLYCAL_TOOLS_STDOUT_H
#define TALLYCAL_TOOLS_STDOUT_H

#include <streambuf>

#include "tool_status.h"

namespace tallycal::tool {

// Standard output through stdio, every write checked: a reader that went away
// (broken pipe) ends the process quietly with success; any other failure (a full
// disk, a closed descriptor) ends it with one message and kExitFailed, as output
// that is lost is no success.
class StdoutBuffer : public std::streambuf {
 public:
  // The exit code of a failed write: kExitFailed, or kExitUsage for is-workday and
  // nth, whose 1 means "no".
  static inline int failure_code = kExitFailed;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Write(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      Write(&ch, 1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override;

 private:
  static void Write(const char* s, size_t n);
  [[noreturn]] static void Fail();
};

// The help and version texts, written by CLI11 to std::cout, checked the same way.
int FinishStdout(int code);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_STDOUT_H
