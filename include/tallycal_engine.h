/* tallycal_engine.h -- the host interface of TALLYCAL: one calendar object for
 * every host (the tallycal command, the Python package, the PostgreSQL
 * extension, a host of its own), in the library libtallycal_engine.so.1.
 *
 * Dates are day numbers as in tallycal.h: 1900-01-01 is -32766 and 0 is
 * 1989-09-17, a Sunday; every year divisible by 4 except 1900 is a leap year (the
 * library's numbering has 2100-02-29). The day numbers run from 1900-01-01 to
 * 32767-12-31; the conventions take and give dates up to 9999-12-31 only, the
 * dates an SQL date text names.
 *
 * What a host must know:
 *  - A calendar (tce_calendar) is made from a calendar file's bytes, which it
 *    copies: the host may free its buffer at once. Made, it never changes, so any
 *    number of threads may use one calendar at once; tce_close ends it, after
 *    every call on it has returned.
 *  - Nothing here touches the state of libtallycal.so.1 (its handles, its current
 *    calendar, its error report): both libraries may serve one process. No
 *    function shows a report, waits, or reads a file.
 *  - Every function that can fail returns a tce_status; TCE_OK is 0. Results go
 *    through pointers, written only on TCE_OK unless a function says otherwise;
 *    tce_status_text names a status.
 *    No C++ exception crosses this interface; a failure to allocate is
 *    TCE_NO_MEMORY.
 *  - Pointers are trusted and never tested, except that a null calendar, where a
 *    calendar is asked for, is TCE_BAD_ARGUMENT.
 *  - A calendar file holds up to eight calendars ("entries" 0 to 7). A host
 *    chooses one by its code with tce_select, the one rule of every host, and
 *    passes the entry number to the working-day functions.
 *  - Texts given with a length may hold any bytes (a zero byte is a byte);
 *    texts returned in a buffer are zero-terminated and cut to its capacity.
 *  - Counts are exact 64-bit numbers (not the 16-bit counts of DCALDIF).
 *  - A calendar may also be made from a calendar source (its TOML text), as
 *    `tallycal calendar build` compiles it: tce_open_source, which reads the
 *    files the source includes through a loader the host passes (none: every
 *    include is refused), and tce_open_source_shipped, which also finds the
 *    shipped calendars whose sets a source takes through a second loader.
 */
#ifndef TALLYCAL_ENGINE_H
#define TALLYCAL_ENGINE_H

#include <stddef.h>
#include <stdint.h>

/* Visibility: only the tce_ functions leave the library. */
#if defined(TALLYCAL_ENGINE_BUILDING) && !defined(_WIN32) && defined(__GNUC__)
#define TCE_API __attribute__((visibility("default")))
#else
#define TCE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tce_calendar tce_calendar;

typedef enum tce_status {
  TCE_OK = 0,
  TCE_NOT_A_CALENDAR_FILE = 1, /* fewer than 176 or more than 65535 bytes */
  TCE_UNKNOWN_CODE = 2,        /* no calendar of the file answers for the code */
  TCE_HOLIDAYS_OUTSIDE = 3,    /* the entry's holiday list leaves the file: no
                                  working-day call is made on it */
  TCE_NO_RESULT = 4,           /* the dates hold no such working day */
  TCE_BAD_ARGUMENT = 5,        /* a date, count or entry outside its range */
  TCE_NO_MEMORY = 6,
  TCE_FAILED = 7,       /* anything else that went wrong inside */
  TCE_SOURCE_ERROR = 8, /* a calendar source that does not compile */
  TCE_NO_HOURS = 9      /* the entry has no working hours */
} tce_status;

/* A short English text for a status (any int: "failed" for one that is no
 * tce_status); never null. */
TCE_API const char* tce_status_text(int status);

/* ---- the calendar object */

/* Makes a calendar of `size` bytes at `bytes` (copied) into *out. The file is
 * taken as it is, problems and all (a forced use): tce_problems says what is
 * wrong with it, and a host that wants the tool's refusal asks
 * tce_problems_for_use of the entry it selected. TCE_NOT_A_CALENDAR_FILE for
 * fewer than 176 or more than 65535 bytes. */
TCE_API tce_status tce_open(const uint8_t* bytes, size_t size, tce_calendar** out);

/* Reads a file that a source includes, for tce_open_source: `path` (zero-
 * terminated) is the include's text resolved against the folder of the file
 * naming it (unless absolute) and lexically normalised, as the tool resolves it.
 * Returns 1 with the file's text in *text and *length, or 0 with why not (a
 * zero-terminated text such as "No such file or directory") in *error. Either
 * text stays the host's and must stay valid until the loader is called again or
 * tce_open_source returns. */
typedef int (*tce_source_loader)(void* user_data, const char* path, const char** text,
                                 size_t* length, const char** error);

/* Compiles the calendar source of `length` bytes at `text` (TOML: calendars,
 * holiday sets of dates and rules, includes, joins) as `tallycal calendar
 * build` does, holidays on rest days left out, and makes a calendar of the file
 * it gives into *out. `file_name` (zero-terminated) names the source in the
 * messages, and includes are resolved against its folder; `loader` (called
 * with `user_data`) reads them, and a null loader refuses every include.
 * TCE_SOURCE_ERROR when the source does not compile: *messages then holds its
 * errors, one a line ("file:line:column: message"). On TCE_OK *messages holds
 * what the build warns of (one a line), or is null when nothing. Free the text
 * with tce_free; *messages is null on other statuses. */
TCE_API tce_status tce_open_source(const char* text, size_t length, const char* file_name,
                                   tce_source_loader loader, void* user_data, tce_calendar** out,
                                   char** messages);

/* Finds a shipped calendar for tce_open_source_shipped: `code` (zero-terminated,
 * upper-cased) is a code that a source names in `shipped = ["GB-EAW"]`. Returns
 * 1 with the calendar's source in *text and *length and the name its messages
 * give it (zero-terminated; a path, against whose folder its own includes are
 * resolved) in *file_name; 0 when the host ships no calendar of that code, with
 * the codes it does ship in *message, joined by ", " (null or "" for none); -1
 * when the calendar's file cannot be read, with why in *message. The texts stay
 * the host's and must stay valid until the loader is called again or the call
 * returns. */
typedef int (*tce_shipped_loader)(void* user_data, const char* code, const char** file_name,
                                  const char** text, size_t* length, const char** message);

/* tce_open_source, and the holiday sets of the shipped calendars that the source
 * names (`shipped = [...]`) found through `shipped` (called with
 * `shipped_data`); a null `shipped` refuses them, as tce_open_source does. */
TCE_API tce_status tce_open_source_shipped(const char* text, size_t length, const char* file_name,
                                           tce_source_loader loader, void* user_data,
                                           tce_shipped_loader shipped, void* shipped_data,
                                           tce_calendar** out, char** messages);

/* Ends a calendar made by tce_open or tce_open_source; a null one is nothing. */
TCE_API void tce_close(tce_calendar* calendar);

/* The calendar's bytes (as given to tce_open) and their number. */
TCE_API const uint8_t* tce_bytes(const tce_calendar* calendar, size_t* size);

/* ---- choosing a calendar by its code */

/* The entry that a request for the `length` bytes at `code` uses, into *entry:
 * the code is upper-cased (a-z) and blank-padded to 8 bytes and looked up as the
 * working-day exports of tallycal.h do, so the empty code (or one beginning with
 * a blank) selects entry 0. Stricter than those exports, as every host is: a code
 * longer than 8 bytes is TCE_UNKNOWN_CODE, and in a file of one calendar only its
 * own code selects it (any code when its stored code is blank), where the exports
 * give it for every code. TCE_HOLIDAYS_OUTSIDE when the entry selected cannot be
 * used (its number is still written). */
TCE_API tce_status tce_select(const tce_calendar* calendar, const char* code, size_t length,
                              int* entry);

/* The codes of the file, blank padding dropped, joined by ", " into `out` of
 * `capacity` bytes (zero-terminated, cut when short); returns the length of the
 * whole text. With `selectable_only` 0 every non-blank stored code, in entry
 * order (what an error names as the file's codes); with 1 only those a request
 * can select, each once. */
TCE_API size_t tce_codes(const tce_calendar* calendar, int selectable_only, char* out,
                         size_t capacity);

/* What a host shows of entry 0 to 7. */
typedef struct tce_entry_info {
  char code[9];            /* the stored code, blanks dropped, zero-terminated */
  int usable;              /* 1: its holiday list lies inside the file */
  int has_working_weekday; /* 1: at least one weekday works */
  int consistent;          /* 1: WorkDaysPerWeek equals its working weekdays */
  int has_holidays;        /* 1: the fields below are set */
  int32_t first_holiday, last_holiday;
  /* 1 January of the first holiday's year, 31 December of the last one's: the
   * years outside which the tool warns that every working weekday counts. */
  int32_t horizon_first, horizon_last;
} tce_entry_info;

TCE_API tce_status tce_entry(const tce_calendar* calendar, int entry, tce_entry_info* info);

/* ---- checks */

/* The problems of the file, as `tallycal calendar check` prints them, one a line
 * ("note: " before the notes, which leave results as they are), into a text
 * given in *messages (free it with tce_free; null when there are none). With
 * `entry` -1 every problem of the file; with 0 to 7 only the refusing problems a
 * working-day use of that entry meets (the tool's refusal before it uses a
 * file, which --force skips). *count gets the number of problems, *refusing
 * the number of them that refuse the file (either may be null). */
TCE_API tce_status tce_problems(const tce_calendar* calendar, int entry, char** messages,
                                int* count, int* refusing);

/* The same checks of bytes that may be no calendar file at all (fewer than 176
 * bytes: one problem of its size). */
TCE_API tce_status tce_check_bytes(const uint8_t* bytes, size_t size, int entry, char** messages,
                                   int* count, int* refusing);

/* Frees a text given by this library; a null one is nothing. */
TCE_API void tce_free(void* text);

/* ---- working days on one entry (as chosen by tce_select) */

/* Working days in [from, to), negative when to is before from; exact. */
TCE_API tce_status tce_count(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                             int64_t* count);

/* 1 into *yes when `day` is a working weekday and no holiday, else 0. */
TCE_API tce_status tce_is_working_day(const tce_calendar* calendar, int entry, int32_t day,
                                      int* yes);

/* `day` moved by `count` (-32767 to 32767) working days as DCALADD (direction
 * +1) or DCALSUB (-1) move it: forward, the days from `day` on are counted and
 * the result is the first working day after the count-th; back, `day` itself is
 * not counted. TCE_NO_RESULT when the move gives none (no working weekday, or a
 * result outside 1900-01-01 to 32767-12-31). */
TCE_API tce_status tce_move(const tce_calendar* calendar, int entry, int32_t day, int32_t count,
                            int direction, int32_t* result);

/* ---- what a calendar made from a source holds beyond its file */

/* One holiday of an entry and its name. */
typedef struct tce_holiday {
  int32_t day;
  /* The name the source gives it (zero-terminated, valid while the calendar
   * lives), or null: a calendar made from a file holds no names. */
  const char* name;
} tce_holiday;

/* The holidays of the entry in [from, to] (both included), ascending and each
 * once, with their names: the first `capacity` of them into `holidays` (null
 * with capacity 0), their whole number into *total. The holidays are those the
 * calendar's file holds (of a source: none on the calendar's rest days). */
TCE_API tce_status tce_holidays(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                                tce_holiday* holidays, size_t capacity, size_t* total);

/* The make-up working days of the entry (days on one of its non-working
 * weekdays that are worked: `make_up_days` of a source) in [from, to], as
 * tce_holidays gives holidays. A calendar file holds none, so a calendar made
 * from a file has none, and one made from a source that has them answers
 * differently from its bytes (tce_bytes): every working-day function here
 * counts each as a working day. */
TCE_API tce_status tce_make_up_days(const tce_calendar* calendar, int entry, int32_t from,
                                    int32_t to, tce_holiday* days, size_t capacity, size_t* total);

/* The name the source gives the entry's calendar (`name = "..."`) into *name,
 * and the as-of date of the source's [about] ("YYYY-MM-DD") into *as_of: each
 * zero-terminated, valid while the calendar lives, and empty for what the source
 * leaves out and for a calendar made from a file, which holds neither. */
TCE_API tce_status tce_describe(const tce_calendar* calendar, int entry, const char** name,
                                const char** as_of);

/* ---- the conventions, with the results of the tallycal command */

typedef enum tce_roll_convention {
  TCE_FOLLOWING = 0,          /* the first working day on or after the day */
  TCE_PRECEDING = 1,          /* the last on or before it */
  TCE_MODIFIED_FOLLOWING = 2, /* following, unless that leaves the day's month or
                                 finds none up to 9999-12-31: then preceding */
  TCE_MODIFIED_PRECEDING = 3  /* the mirror of it */
} tce_roll_convention;

/* The day rolled onto a working day by `convention`, one of tce_roll_convention
 * (an int, so that any value a host passes is defined: TCE_BAD_ARGUMENT for
 * others). TCE_NO_RESULT when there is none that way (either way for the
 * modified ones). Dates 1900-01-01 to 9999-12-31. */
TCE_API tce_status tce_roll(const tce_calendar* calendar, int entry, int32_t day, int convention,
                            int32_t* result);

/* 1 into *yes when the roll onto a working day stays on `day` (as `tallycal
 * is-workday`; a day with no working day on or after it up to 9999-12-31 is no
 * working day). */
TCE_API tce_status tce_is_workday(const tce_calendar* calendar, int entry, int32_t day, int* yes);

/* As NETWORKDAYS: the working days of [from, to] for from <= to, minus those of
 * [to, from] else (`tallycal dif --inclusive`); exact. */
TCE_API tce_status tce_count_inclusive(const tce_calendar* calendar, int entry, int32_t from,
                                       int32_t to, int64_t* count);

/* The N-th working day of a month (year 1900 to 9999, month 1 to 12) from its
 * first (n 1 to 32767) or its last (n -1 to -32767), as `tallycal nth`.
 * TCE_NO_RESULT when the month has fewer than |n| working days; *working (may
 * be null) gets the month's working days whenever they were counted. */
TCE_API tce_status tce_nth(const tce_calendar* calendar, int entry, int n, int year, int month,
                           int32_t* result, int64_t* working);

/* The working days of [from, to) ([from, to] when `inclusive`), ascending, as
 * `tallycal list`: the first `capacity` of them into `days`, their whole number
 * into *total (call with capacity 0 to learn it). */
TCE_API tce_status tce_list(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                            int inclusive, int32_t* days, size_t capacity, size_t* total);

/* ---- dates, in one copy for every host */

/* An SQL date text ("2024-02-05") or ART date text ("5-Feb-24") read as
 * DSQLTOUNITS and DARTTOUNITS read it (their first 31 bytes count). */
TCE_API tce_status tce_sql_to_units(const char* text, size_t length, int32_t* units);
TCE_API tce_status tce_art_to_units(const char* text, size_t length, int32_t* units);

/* DUNITSTOSQL's and DUNITSTOART's text of any day number into `out` (room for
 * 11 bytes), zero-terminated; returns its length (at most 10). */
TCE_API int tce_units_to_sql(int32_t units, char* out);
TCE_API int tce_units_to_art(int32_t units, char* out);

/* The library's numbering: 1 when it has the day (year 1900 to 32767; 2100-02-29
 * yes, 1900-02-29 no); the day number of such a day; the date of a day number
 * from 1900-01-01 to 32767-12-31. */
TCE_API int tce_is_library_date(int year, int month, int day);
TCE_API int32_t tce_units_of(int year, int month, int day);
TCE_API void tce_date_of(int32_t units, int* year, int* month, int* day);

/* The Gregorian calendar of users' dates: a leap year is divisible by 4, and not
 * by 100 unless by 400; a date is a month 1 to 12 and a day within it. */
TCE_API int tce_is_gregorian_leap_year(int year);
TCE_API int tce_is_gregorian_date(int year, int month, int day);

/* ---- working hours
 *
 * A calendar made from a source whose calendar has working hours (timezone,
 * hours, hours_on, special_hours) answers on instants: signed 64-bit seconds
 * since 1970-01-01T00:00:00Z. Hours apply to the days 1900-01-01 to 2099-12-31;
 * an instant outside (before the local midnight of the first, after that of the
 * day after the last) is TCE_BAD_ARGUMENT. Each function is TCE_NO_HOURS for an
 * entry without hours and TCE_HOLIDAYS_OUTSIDE as the working-day functions are.
 * Meaning: docs/working-hours.md. */

/* 1 when the entry has working hours, else 0 (also for a bad calendar or entry). */
TCE_API int tce_has_hours(const tce_calendar* calendar, int entry);

/* The working time in [start, end) in seconds, negative when end < start. */
TCE_API tce_status tce_working_time(const tce_calendar* calendar, int entry, int64_t start,
                                    int64_t end, int64_t* seconds);

/* seconds > 0: the earliest instant u >= t with that working time in [t, u);
 * seconds < 0: the latest u <= t with -seconds in [u, t); t for 0.
 * TCE_NO_RESULT when the hours end first. */
TCE_API tce_status tce_add_working_time(const tce_calendar* calendar, int entry, int64_t t,
                                        int64_t seconds, int64_t* result);

/* The instants the entry's hours answer for: *first the local midnight that
 * starts 1900-01-01, *last the one that ends 2099-12-31 (both included). */
TCE_API tce_status tce_hours_range(const tce_calendar* calendar, int entry, int64_t* first,
                                   int64_t* last);

/* *yes is 1 when the calendar is open at t (open at an opening instant, closed at
 * a closing one), else 0. */
TCE_API tce_status tce_is_open(const tce_calendar* calendar, int entry, int64_t t, int* yes);

/* The first opening or closing instant strictly after t; the last one strictly
 * before it. Touching or overlapping intervals are one session: its close is the
 * end of the whole stretch. TCE_NO_RESULT when there is none within the hours. */
TCE_API tce_status tce_next_open(const tce_calendar* calendar, int entry, int64_t t,
                                 int64_t* result);
TCE_API tce_status tce_next_close(const tce_calendar* calendar, int entry, int64_t t,
                                  int64_t* result);
TCE_API tce_status tce_previous_open(const tce_calendar* calendar, int entry, int64_t t,
                                     int64_t* result);
TCE_API tce_status tce_previous_close(const tce_calendar* calendar, int entry, int64_t t,
                                      int64_t* result);

/* The sessions that open on the days (day numbers) in [from, to), each whole:
 * their open and close instants, pairs in order, into `instants` (room for
 * `capacity` pairs); *count is the number of sessions, also when more than
 * `capacity` (then the first `capacity` are written). TCE_BAD_ARGUMENT for days
 * outside 1900-01-01 to 2100-01-01 or to < from. */
TCE_API tce_status tce_sessions(const tce_calendar* calendar, int entry, int32_t from, int32_t to,
                                int64_t* instants, size_t capacity, size_t* count);

/* The zone's offset from UTC at t, in seconds (local time = t + offset), for
 * writing t in the calendar's zone. */
TCE_API tce_status tce_utc_offset(const tce_calendar* calendar, int entry, int64_t t,
                                  int32_t* offset);

/* A local time of the calendar's zone (seconds since 1970-01-01T00:00:00 on its
 * wall clock) as an instant: its only or first occurrence; in a skipped stretch
 * the first instant after it. */
TCE_API tce_status tce_local_to_instant(const tce_calendar* calendar, int entry, int64_t local,
                                        int64_t* t);

#ifdef __cplusplus
}
#endif

#endif /* TALLYCAL_ENGINE_H */
