#include "stdout.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace tallycal::tool {

int StdoutBuffer::sync() {
  if (std::fflush(stdout) != 0) Fail();
  return 0;
}

void StdoutBuffer::Write(const char* s, size_t n) {
  if (std::fwrite(s, 1, n, stdout) != n) Fail();
}

void StdoutBuffer::Fail() {
  if (errno == EPIPE) _exit(kExitOk);
  Warn(std::cerr, std::string("cannot write standard output: ") + std::strerror(errno));
  _exit(failure_code);
}

int FinishStdout(int code) {
  std::cout.flush();
  if (std::cout.bad() && errno != EPIPE) {
    Warn(std::cerr, std::string("cannot write standard output: ") + std::strerror(errno));
    return kExitFailed;
  }
  return code;
}

}  // namespace tallycal::tool
