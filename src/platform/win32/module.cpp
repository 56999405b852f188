#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/win32/module.h"

namespace tallycal::platform::win32 {
namespace {

// Any address inside this module names it.
constexpr char kAnchor = 0;

HMODULE FindModule() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          &kAnchor, &module)) {
    return nullptr;
  }
  return module;
}

}  // namespace

void* LibraryInstance() {
  static const HMODULE module = FindModule();
  return module;
}

}  // namespace tallycal::platform::win32
