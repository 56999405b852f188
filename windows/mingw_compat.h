// What the shared test support needs of POSIX and MinGW lacks: mkdtemp.
#ifndef TALLYCAL_WINDOWS_MINGW_COMPAT_H
#define TALLYCAL_WINDOWS_MINGW_COMPAT_H

#include <direct.h>
#include <io.h>

inline char* mkdtemp(char* name_template) {
  if (_mktemp(name_template) == nullptr || _mkdir(name_template) != 0) return nullptr;
  return name_template;
}

#endif  // TALLYCAL_WINDOWS_MINGW_COMPAT_H
