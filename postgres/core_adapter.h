/* The extension's only door into the library's C++ internals: the pure date,
 * calendar-image and working-day functions, and the calendar file checks, behind
 * a small C interface. Nothing here calls an export or touches library-wide
 * state; images are held by the caller. No function throws or allocates through
 * PostgreSQL, so the C glue may raise errors freely around them. */
#ifndef TALLYCAL_POSTGRES_CORE_ADAPTER_H
#define TALLYCAL_POSTGRES_CORE_ADAPTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes of a calendar image: the eight entries, and the largest file. */
#define TCPG_HEADER_SIZE 176
#define TCPG_MAX_IMAGE_SIZE 65535
/* Bytes beside each image for what the arithmetic derives from it once (its
 * searches, held from the first tcpg_select on); the caller zero-fills them when
 * it stores the image, keeps them with it, and hands them to tcpg_release_tag
 * before it frees the image. A TcpgCalendar selected with them is valid until
 * then. */
#define TCPG_IMAGE_TAG_BYTES 64

/* The day number of 1900-01-01. */
#define TCPG_FIRST_DAY (-32766)

/* One calendar of an image, ready for the arithmetic. Holds a pointer into the
 * image: valid while the image is. */
typedef struct TcpgCalendar {
  uint64_t opaque[6];
} TcpgCalendar;

typedef enum TcpgSelect {
  TCPG_SELECTED = 0,
  TCPG_NOT_AN_IMAGE,     /* fewer than 176 or more than 65535 bytes */
  TCPG_UNKNOWN_CODE,     /* no entry holds the code */
  TCPG_HOLIDAYS_OUTSIDE, /* the entry's holiday run leaves the image */
} TcpgSelect;

/* Selects the calendar for `code` (a-z upper-cased, blank padded) as the
 * working-day exports do, without any report, but by a stricter rule for the
 * code: one of more than 8 bytes is unknown, and so is one that is not the
 * selected entry's code, also in a single-calendar file (where the exports take
 * entry 0 for any code). An all-blank (or empty) code still selects entry 0, and
 * an entry whose code is blank answers for any code. */
TcpgSelect tcpg_select(const uint8_t* image, uint32_t size, void* tag, const char* code,
                       size_t code_length, TcpgCalendar* out);

/* Frees what tcpg_select kept in `tag`; the tag is zero again afterwards. */
void tcpg_release_tag(void* tag);

/* The image's codes, blank padding dropped, joined by ", " into `out` (always
 * zero-terminated; cut when `capacity` is short). */
void tcpg_codes(const uint8_t* image, uint32_t size, char* out, size_t capacity);

/* Working days in [from, to), exact, negative when to is before from. */
int64_t tcpg_count(const TcpgCalendar* cal, int32_t from, int32_t to);
int tcpg_is_workday(const TcpgCalendar* cal, int32_t day);
/* True when at least one weekday is a working weekday. */
int tcpg_has_working_weekday(const TcpgCalendar* cal);

/* `day` moved by `count` (-32767..32767) working days as DCALADD (direction +1)
 * or DCALSUB (-1) move it; 0 when the move has no result (no working weekday,
 * no end, or a result before 1900-01-01 or after 32767-12-31). */
int tcpg_move(const TcpgCalendar* cal, int32_t day, int32_t count, int direction, int32_t* result);

/* Day numbers and year-month-day, in the library's numbering (every year
 * divisible by 4 but 1900 is a leap year). */
int32_t tcpg_units_of(int year, int month, int day);
void tcpg_date_of(int32_t units, int* year, int* month, int* day);

/* The texts of DSQLTOUNITS and DARTTOUNITS (their first 31 bytes count): 1 and
 * the day number, or 0 when the text is not a date. */
int tcpg_sql_to_units(const char* text, size_t length, int32_t* units);
int tcpg_art_to_units(const char* text, size_t length, int32_t* units);
/* DUNITSTOSQL's and DUNITSTOART's texts: returns their length (at most 10),
 * written to `out` (room for 16), not zero-terminated. */
int tcpg_units_to_sql(int32_t units, char* out);
int tcpg_units_to_art(int32_t units, char* out);

/* The calendar file checks of the tallycal command: the number of problems
 * (0 for a file with none), their messages as `tallycal calendar check` prints
 * them ("note: " before those that leave results as they are, which do not
 * refuse the file) joined by '\n' in a malloc'd text
 * given in *messages (free it with free(); NULL when there is none). -1 when
 * memory ran out. */
int tcpg_check_image(const uint8_t* image, size_t size, char** messages);

/* The number of those problems that refuse the file (the notes left out): 0 for a
 * file that the checks accept. -1 when memory ran out. */
int tcpg_refusing_problems(const uint8_t* image, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* TALLYCAL_POSTGRES_CORE_ADAPTER_H */
