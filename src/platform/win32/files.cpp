// The file layer on Windows. The name is the ANSI text that the host gave, used as
// it is: the file system ignores letter case itself. A file that carries the
// read-only attribute is refused (kReadOnly), as is a directory or anything that is
// not a file on disk (kNotRegular); other files open for reading only, shared with
// other readers.
//
// A FileId is the file's kernel handle. Kernel handles have 32 significant bits on
// 64-bit Windows too, so the handle is kept truncated and sign-extended back;
// INVALID_HANDLE_VALUE is -1 either way.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/file.h"
#include "platform/no_destroy.h"

namespace tallycal::platform {
namespace {

FileStatus StatusOfError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FileStatus::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileStatus::kAccessDenied;
    default:
      return FileStatus::kIoError;
  }
}

HANDLE HandleOf(FileId file) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
}

FileId IdOf(HANDLE handle) {
  return static_cast<FileId>(reinterpret_cast<intptr_t>(handle));
}

class Win32Files final : public Files {
 public:
  FileStatus Open(std::string_view name, FileId& file) override {
    if (name.empty() || name.size() >= MAX_PATH || name.find('\0') != std::string_view::npos) {
      return FileStatus::kNotFound;
    }
    char path[MAX_PATH];
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';

    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return StatusOfError(GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileStatus::kNotRegular;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return FileStatus::kReadOnly;

    const HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return StatusOfError(GetLastError());
    if (GetFileType(handle) != FILE_TYPE_DISK) {  // a device such as NUL or CON
      CloseHandle(handle);
      return FileStatus::kNotRegular;
    }
    file = IdOf(handle);
    return FileStatus::kOk;
  }

  FileStatus Size(FileId file, uint64_t& bytes) override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(HandleOf(file), &size) || size.QuadPart < 0) return FileStatus::kIoError;
    bytes = static_cast<uint64_t>(size.QuadPart);
    return FileStatus::kOk;
  }

  FileStatus Read(FileId file, void* into, uint32_t count) override {
    const HANDLE handle = HandleOf(file);
    auto* const bytes = static_cast<unsigned char*>(into);
    uint32_t done = 0;
    // A read of nothing still tells a valid file from an invalid one.
    do {
      DWORD got = 0;
      if (!ReadFile(handle, bytes + done, count - done, &got, nullptr)) return FileStatus::kIoError;
      if (got == 0 && count != 0) return FileStatus::kShortRead;
      done += got;
    } while (done < count);
    return FileStatus::kOk;
  }

  FileStatus Close(FileId file) override {
    return CloseHandle(HandleOf(file)) ? FileStatus::kOk : FileStatus::kIoError;
  }
};

}  // namespace

Files& SystemFiles() {
  static constinit NoDestroy<Win32Files> files;
  return files.value;
}

}  // namespace tallycal::platform
