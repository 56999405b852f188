# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686-posix).
set(TALLYCAL_MINGW_TRIPLET i686-w64-mingw32)
set(TALLYCAL_MINGW_PROCESSOR X86)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
