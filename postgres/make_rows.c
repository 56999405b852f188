/* tallycal-pg-rows: the regression tests' random rows, each with what the
 * library's exports give for it (through libtallycal.so.1), for the SQL
 * functions to be compared with.
 *
 *   tallycal-pg-rows DIR [ROWS_PER_KIND]
 *
 * writes DIR/rows.cal (a calendar file with three calendars) and DIR/rows.tsv,
 * COPY text rows "kind code a b expected" (\N for NULL):
 *
 *   dif  CODE FROM TO  working days in [FROM, TO), exact (DCALDIF over pieces
 *                      short enough not to wrap its 16-bit count)
 *   add  CODE DATE N   DCALADD's result;  sub: DCALSUB's
 *   is   CODE DATE -   t when DCALADD(DATE, 0) is DATE itself, else f
 *   sql  -    TEXT -   DSQLTOUNITS's day number, or \N when it fails
 *   art  -    TEXT -   DARTTOUNITS's
 *   usql -    UNITS -  DUNITSTOSQL's text;  uart: DUNITSTOART's
 *
 * Dates are those of 1900-01-01 to 9999-12-31 that the type date also has;
 * moves whose result is not such a date are left out. The seed is fixed. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tallycal.h"
#include "tallycal_engine.h"

static uint64_t rng_state = 0x9E3779B97F4A7C15u;

static uint32_t next_random(void) { /* xorshift64* */
  rng_state ^= rng_state >> 12;
  rng_state ^= rng_state << 25;
  rng_state ^= rng_state >> 27;
  return (uint32_t)((rng_state * 2685821657736338717u) >> 32);
}

static int32_t between(int32_t lo, int32_t hi) { /* inclusive */
  return lo + (int32_t)(next_random() % (uint32_t)(hi - lo + 1));
}

static int32_t first_day, last_day, day_1990, day_2040;

static int32_t units_of(const char* text) {
  int32_t u = 0;
  if (!DSQLTOUNITS(text, &u)) {
    fprintf(stderr, "tallycal-pg-rows: %s is not a date\n", text);
    exit(1);
  }
  return u;
}

static void sql_text(int32_t u, char* out) {
  DUNITSTOSQL(out, &u);
}

/* True when the SQL text names a day of the proleptic Gregorian calendar up to
 * 9999 (the library's numbering also has 2100-02-29 and such). */
static int gregorian_text(const char* text) {
  int y = atoi(text), m = atoi(text + 5), d = atoi(text + 8);
  if (text[0] == '*' || y < 1900 || y > 9999) return 0;
  return tce_is_gregorian_date(y, m, d);
}

/* A day of the rows: mostly near today, some anywhere. */
static int32_t random_day(void) {
  char text[11];
  for (;;) {
    int32_t u = next_random() % 4 != 0 ? between(day_1990, day_2040) : between(first_day, last_day);
    sql_text(u, text);
    if (gregorian_text(text)) return u;
  }
}

/* ---- the calendar file ----------------------------------------------------- */

typedef struct {
  const char* code;
  const char* days; /* "SMTWTFS" with '-' for rest days */
  int holidays;
} CalendarContent;

static const CalendarContent kCalendars[] = {
    {"STD", "-MTWTF-", 2000},
    {"SIXDAY", "-MTWTFS", 300},
    {"ODD", "S--W---", 40},
};
enum { kCalendarCount = 3 };

static void put16(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)(v & 0xFF);
  p[1] = (unsigned char)(v >> 8);
}

static int compare_days(const void* a, const void* b) {
  int32_t x = *(const int32_t*)a, y = *(const int32_t*)b;
  return (x > y) - (x < y);
}

static int weekday(int32_t u) {
  int r = u % 7;
  return r < 0 ? r + 7 : r;
}

static int write_calendar_file(const char* path) {
  int total = 0;
  for (int c = 0; c < kCalendarCount; ++c) total += kCalendars[c].holidays;
  size_t size = 176 + 4 * (size_t)total;
  unsigned char* file = calloc(size, 1);
  if (file == NULL) return 0;
  for (int i = 0; i < 8; ++i) memset(file + 22 * i, ' ', 8);
  int next = 1;
  for (int c = 0; c < kCalendarCount; ++c) {
    const CalendarContent* described = &kCalendars[c];
    unsigned char* entry = file + 22 * c;
    int working = 0;
    memcpy(entry, described->code, strlen(described->code));
    for (int d = 0; d < 7; ++d) {
      entry[14 + d] = described->days[d] != '-';
      working += described->days[d] != '-';
    }
    put16(entry + 8, (unsigned)working);
    put16(entry + 10, (unsigned)described->holidays);
    put16(entry + 12, (unsigned)next);
    /* Distinct holidays on working weekdays, mostly 1990-2040, ascending. */
    int32_t* days = malloc(sizeof(int32_t) * (size_t)described->holidays);
    if (days == NULL) return 0;
    for (int h = 0; h < described->holidays;) {
      int32_t u = random_day();
      int fresh = described->days[weekday(u)] != '-';
      for (int k = 0; k < h && fresh; ++k) fresh = days[k] != u;
      if (fresh) days[h++] = u;
    }
    qsort(days, (size_t)described->holidays, sizeof(int32_t), compare_days);
    for (int h = 0; h < described->holidays; ++h) {
      uint32_t u = (uint32_t)days[h];
      for (int b = 0; b < 4; ++b)
        file[176 + 4 * (next - 1 + h) + b] = (unsigned char)(u >> (8 * b));
    }
    free(days);
    next += described->holidays;
  }
  FILE* f = fopen(path, "wb");
  int ok = f != NULL && fwrite(file, 1, size, f) == size;
  if (f != NULL && fclose(f) != 0) ok = 0;
  free(file);
  return ok;
}

/* ---- rows -------------------------------------------------------------------- */

static uint16_t handle;

static char code_buffer[16];
static char* random_code(void) {
  strcpy(code_buffer, kCalendars[next_random() % kCalendarCount].code);
  if (next_random() % 4 == 0) code_buffer[0] = (char)(code_buffer[0] + 0x20); /* lower case */
  return code_buffer;
}

/* Exact working days in [from, to) from DCALDIF over pieces of at most 30,000
 * days, each too short to wrap its 16-bit count. */
static int exact_dif(char* code, int32_t from, int32_t to, long* result) {
  int sign = 1;
  long total = 0;
  if (from > to) {
    int32_t t = from;
    from = to;
    to = t;
    sign = -1;
  }
  while (from < to) {
    int32_t end = to - from > 30000 ? from + 30000 : to;
    char a[11], b[11];
    int16_t count = 0;
    sql_text(from, a);
    sql_text(end, b);
    if (!DCALDIF(&handle, code, a, b, &count)) return 0;
    total += count;
    from = end;
  }
  *result = sign * total;
  return 1;
}

static int32_t random_count(void) {
  switch (next_random() % 10) {
    case 0:
      return between(-32767, 32767);
    case 1:
    case 2:
    case 3:
      return between(-3000, 3000);
    default:
      return between(-30, 30);
  }
}

/* Texts for the parsers: written dates, damaged ones, and noise. */
static void random_text(int art, char* out) {
  static const char noise[] = "0123456789--- +$aAfFxJjanFebMarDecmay*";
  char written[16];
  int32_t u = next_random() % 2 ? random_day() : between(first_day - 10, last_day + 10);
  int kind = (int)(next_random() % 8);
  if (art) {
    DUNITSTOART(written, &u);
  } else {
    DUNITSTOSQL(written, &u);
  }
  strcpy(out, written);
  if (kind == 0) { /* noise */
    int length = (int)(next_random() % 14);
    for (int i = 0; i < length; ++i) out[i] = noise[next_random() % (sizeof noise - 1)];
    out[length] = '\0';
  } else if (kind == 1 && out[0] != '\0') { /* one character changed */
    out[next_random() % strlen(out)] = noise[next_random() % (sizeof noise - 1)];
  } else if (kind == 2) { /* something after it */
    strcat(out, next_random() % 2 ? " " : "x1");
  } else if (kind == 3 && art && out[0] == ' ') { /* the 8-character form */
    memmove(out, out + 1, strlen(out));
  } else if (kind == 4) { /* leading blanks or zeros */
    char copy[32];
    snprintf(copy, sizeof copy, "%s%s", next_random() % 2 ? " " : "0", written);
    strcpy(out, copy);
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: tallycal-pg-rows DIR [ROWS_PER_KIND]\n");
    return 2;
  }
  int per_kind = argc > 2 ? atoi(argv[2]) : 500;
  first_day = units_of("1900-01-01");
  last_day = units_of("9999-12-31");
  day_1990 = units_of("1990-01-01");
  day_2040 = units_of("2040-12-31");

  char path[4096];
  snprintf(path, sizeof path, "%s/rows.cal", argv[1]);
  if (!write_calendar_file(path) || !LOADCALENDAR(&handle, path)) {
    fprintf(stderr, "tallycal-pg-rows: cannot write or load %s\n", path);
    return 1;
  }
  snprintf(path, sizeof path, "%s/rows.tsv", argv[1]);
  FILE* out = fopen(path, "w");
  if (out == NULL) return 1;

  char a[32], b[32];
  for (int i = 0; i < per_kind; ++i) { /* dif: spans mostly under a year, some long */
    char* code = random_code();
    int32_t from = random_day();
    int32_t to = next_random() % 5 == 0 ? random_day() : from + between(-400, 400);
    long expected = 0;
    sql_text(from, a);
    sql_text(to, b);
    if (!gregorian_text(b)) continue;
    if (!exact_dif(code, from, to, &expected)) return 1;
    fprintf(out, "dif\t%s\t%s\t%s\t%ld\n", code, a, b, expected);
  }
  for (int i = 0; i < 2 * per_kind; ++i) { /* add and sub */
    int sub = i % 2;
    char* code = random_code();
    int32_t day = random_day();
    int16_t count = (int16_t)random_count();
    char result[11];
    sql_text(day, a);
    if (!(sub ? DCALSUB : DCALADD)(&handle, code, a, result, &count)) continue;
    if (!gregorian_text(result)) continue;
    fprintf(out, "%s\t%s\t%s\t%d\t%s\n", sub ? "sub" : "add", code, a, count, result);
  }
  for (int i = 0; i < per_kind; ++i) { /* is: a working day rolls onto itself */
    char* code = random_code();
    int32_t day = random_day();
    int16_t zero = 0;
    char result[11];
    sql_text(day, a);
    if (!DCALADD(&handle, code, a, result, &zero)) return 1;
    fprintf(out, "is\t%s\t%s\t-\t%s\n", code, a, strcmp(a, result) == 0 ? "t" : "f");
  }
  for (int i = 0; i < 2 * per_kind; ++i) { /* the parsers */
    int art = i % 2;
    int32_t units = 0;
    random_text(art, a);
    if ((art ? DARTTOUNITS : DSQLTOUNITS)(a, &units)) {
      fprintf(out, "%s\t-\t%s\t-\t%d\n", art ? "art" : "sql", a, units);
    } else {
      fprintf(out, "%s\t-\t%s\t-\t\\N\n", art ? "art" : "sql", a);
    }
  }
  for (int i = 0; i < 2 * per_kind; ++i) { /* the writers */
    int art = i % 2;
    int32_t units = next_random() % 2 ? random_day() : between(first_day, last_day);
    (art ? DUNITSTOART : DUNITSTOSQL)(b, &units);
    fprintf(out, "%s\t-\t%d\t-\t%s\n", art ? "uart" : "usql", units, b);
  }
  DESTROYCALENDAR(&handle);
  return fclose(out) == 0 ? 0 : 1;
}
