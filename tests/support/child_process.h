// Runs a piece of a test in a forked child that has called setsid(), so it has no
// controlling terminal (the fatal-error report then writes one line to standard
// error instead of drawing on a terminal and waiting). Captures the child's
// standard output and error and how it ended.
#ifndef TALLYCAL_TESTS_SUPPORT_CHILD_PROCESS_H
#define TALLYCAL_TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <string>

namespace tallycal::testing {

struct ChildResult {
  bool exited = false;  // ended by exit (else by a signal)
  int exit_code = -1;   // when exited
  int signal = 0;       // when killed by a signal
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
};

// Fills in how a child ended from the status that waitpid gave.
void SetEnding(ChildResult& result, int wait_status);

// Runs `body` in a new session; the child exits with body's return value.
ChildResult RunDetached(const std::function<int()>& body);

}  // namespace tallycal::testing

#endif  // TALLYCAL_TESTS_SUPPORT_CHILD_PROCESS_H
