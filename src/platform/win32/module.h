// The module that holds this code (TALLYCAL.DLL, or the program that links the
// core statically): its instance handle, from which the window layer loads the
// library's own resources. Declared without windows.h, which only the Windows .cpp
// files (this folder's and window/win32/) include.
#ifndef TALLYCAL_PLATFORM_WIN32_MODULE_H
#define TALLYCAL_PLATFORM_WIN32_MODULE_H

namespace tallycal::platform::win32 {

// The HINSTANCE of this module, found once from an address inside it.
void* LibraryInstance();

}  // namespace tallycal::platform::win32

#endif  // TALLYCAL_PLATFORM_WIN32_MODULE_H
