/* tallycal.h -- the whole public interface of the TALLYCAL library.
 *
 * TALLYCAL does date arithmetic for hosts that keep their dates as text. A date is
 * a DayUnits, a signed 32-bit day number: 1900-01-01 is -32766 and 0 is 1989-09-17,
 * a Sunday. Every year divisible by 4 except 1900 is a leap year (so 2100-02-29
 * exists). Two text forms are read and written: SQL date text ("2024-02-05") and
 * ART date text ("15-Jan-91", " 5-Jan-91").
 *
 * A calendar file holds up to eight working-day calendars, each named by a code
 * of up to eight characters. LOADCALENDAR loads one into memory under a 16-bit
 * handle; DCALDIF, DCALADD and DCALSUB count and move by working days on it;
 * DESTROYCALENDAR releases it.
 *
 * What a host must know:
 *  - Every function except WEP returns 1 for success and 0 for failure; nothing
 *    else says why. Every non-text value is passed by pointer, also when only read.
 *  - Pointers are trusted and never tested. A buffer that receives a date text
 *    needs 11 bytes (at most 10 characters and a zero byte, for every input).
 *  - Date texts are read up to their first zero byte or 31 bytes, whichever comes
 *    first; a file name up to 255 bytes. No zero byte is needed within the bound.
 *  - The calendar code text must be zero-terminated, and writable whenever it holds
 *    a lower-case letter: the working-day functions upper-case it in place, writing
 *    only the bytes that change (an upper-case constant code is never written).
 *  - Working-day counts are signed 16-bit and wrap modulo 65536.
 *  - Every function may be called from any number of threads at once, on one
 *    handle or on many: each call gives what it would give with the calls made one
 *    after another in some order. The working-day functions on one handle do not
 *    wait for each other, and none fails because another thread's call is using the
 *    block. LOADCALENDAR and DESTROYCALENDAR are safe against each other and
 *    against calls in flight. The conversions (DSQLTOUNITS, DUNITSTOSQL,
 *    DARTTOUNITS, DUNITSTOART) and WEP take no lock at all: they read and write
 *    only their arguments.
 *  - A call must not be re-entered on the same thread from a callback that runs
 *    while the error report waits (a window procedure of the host, for instance).
 *  - A handle value names whichever block holds that number at the moment of the
 *    call. Numbers are issued round-robin from 1 to 65535, so one is issued again
 *    only after every other free number: with a copy kept after DESTROYCALENDAR,
 *    every function returns 0 until then, and afterwards the copy names the newer
 *    block, which every function uses as that block's own handle (DESTROYCALENDAR
 *    frees it). A block whose LOADCALENDAR on
 *    another thread has not yet read the whole file counts as no block.
 *  - A code that the loaded calendar file does not hold shows the "Terminating
 *    Error" report (a dialog on a terminal, one line on standard error otherwise)
 *    and waits until it is closed; the call then returns 0. The environment
 *    variable TALLYCAL_REPORT, read once at the first report, chooses how: "tty"
 *    (or unset or empty) as said; "stderr" always the line, never a window;
 *    "tty:SECONDS" (1 to 86400) the window, closed as Close that long after it was
 *    first shown; anything else as "stderr", after a line saying so. It changes no
 *    result. Reports from several threads show one at a time: a call that reports
 *    waits for the one before.
 *  - Calls from a host's exit-time code (atexit handlers, static destructors) work:
 *    the library's state, files and report window are never destroyed.
 */
#ifndef TALLYCAL_H
#define TALLYCAL_H

#include <stdint.h>

/* Calling convention of every export: the Windows API convention on 32-bit
 * Windows, the platform's only one everywhere else. */
#if defined(_WIN32) && !defined(_WIN64)
#define TALLYCAL_CALL __stdcall
#else
#define TALLYCAL_CALL
#endif

/* Visibility: only these ten functions leave the library. */
#if defined(TALLYCAL_BUILDING) && !defined(_WIN32) && defined(__GNUC__)
#define TALLYCAL_API __attribute__((visibility("default")))
#else
#define TALLYCAL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 1. Loads the calendar file named by file_name (blanks and TABs tidied, letter
 * case ignored) into a new block. Sets *handle to 0 first, then to the new block's
 * handle as soon as it exists; a load that fails after that leaves the handle in
 * *handle, to be released with DESTROYCALENDAR. Returns 1 when the whole file was
 * read. */
TALLYCAL_API int32_t TALLYCAL_CALL LOADCALENDAR(uint16_t* handle, const char* file_name);

/* 2. Counts working days in [from, to) (SQL date texts) on the calendar named by
 * code and writes the count to *count, negated when to lies before from. The count
 * wraps at 16 bits. code is upper-cased in place. *count is written only on the
 * success path (and when another lock on the block is held; the result is then 0). */
TALLYCAL_API int32_t TALLYCAL_CALL DCALDIF(const uint16_t* handle, char* code, const char* from,
                                           const char* to, int16_t* count);

/* 3. Moves date (SQL date text) forward by *count working days (back for a
 * negative count), rolls onto a working day, and writes the SQL date text to
 * result (11 bytes). code is upper-cased in place. result is untouched on failure. */
TALLYCAL_API int32_t TALLYCAL_CALL DCALADD(const uint16_t* handle, char* code, const char* date,
                                           char* result, const int16_t* count);

/* 4. As DCALADD, moving backward by *count working days (forward when negative). */
TALLYCAL_API int32_t TALLYCAL_CALL DCALSUB(const uint16_t* handle, char* code, const char* date,
                                           char* result, const int16_t* count);

/* 5. Frees the calendar block of *handle and sets *handle to 0. Returns 0, leaving
 * *handle as it was and freeing nothing, for a handle of 0, one that names no
 * block, and a block that a working-day call on another thread is using at that
 * moment: the host may call it again later. */
TALLYCAL_API int32_t TALLYCAL_CALL DESTROYCALENDAR(uint16_t* handle);

/* 6. Reads an SQL date text ("YYYY-MM-DD", 1900-01-01 to 9999-12-31) into *units.
 * Returns 0 for a text that is not a valid date. When the month field is not 1 to
 * 12, *units is not written; otherwise it receives the day number of the fields as
 * read, even when the result is 0 (2024-02-30 writes the number of 2024-03-01). */
TALLYCAL_API int32_t TALLYCAL_CALL DSQLTOUNITS(const char* text, int32_t* units);

/* 7. Writes the SQL date text of *units to buffer: 10 characters and a zero byte.
 * Years from 10000 on show as "****". Always returns 1. */
TALLYCAL_API int32_t TALLYCAL_CALL DUNITSTOSQL(char* buffer, const int32_t* units);

/* 8. Reads an ART date text ("15-Jan-91", " 5-Jan-91", "15-Jan-1991") into *units.
 * Two-digit years 00-39 are 2000-2039, 40-99 are 1940-1999. Writes 0 to *units and
 * returns 0 for a text that is not a valid date. */
TALLYCAL_API int32_t TALLYCAL_CALL DARTTOUNITS(const char* text, int32_t* units);

/* 9. Writes the ART date text of *units to buffer: at most 10 characters and a
 * zero byte. Always returns 1. */
TALLYCAL_API int32_t TALLYCAL_CALL DUNITSTOART(char* buffer, const int32_t* units);

/* 10. Called by the system when the library is unloaded; frees nothing. Returns 1. */
TALLYCAL_API int16_t TALLYCAL_CALL WEP(int16_t exit_type);

#ifdef __cplusplus
}
#endif

#endif /* TALLYCAL_H */
