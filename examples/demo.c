/* tallycal-demo: a small C host of the library. It writes a calendar file with
 * one Monday-to-Friday calendar, loads it, and shows the conversions and the
 * working-day functions as a host calls them. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tallycal.h"

static void put16(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)(v & 0xFF);
  p[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char* p, int32_t v) {
  uint32_t u = (uint32_t)v;
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(u >> (8 * i));
}

/* Calendar file: 8 entries of 22 bytes (code, working days per week, holiday
 * count, first holiday index, 7 weekday flags Sunday..Saturday, reserved), then
 * the holidays as 32-bit day numbers. */
static int write_calendar(const char* path) {
  static const char* holidays[] = {"2024-12-25", "2024-12-26", "2025-01-01"};
  unsigned char file[176 + 4 * 3];
  memset(file, 0, sizeof file);
  for (int i = 0; i < 8; ++i) memset(file + 22 * i, ' ', 8);
  memcpy(file, "STD", 3);
  put16(file + 8, 5);
  put16(file + 10, 3);
  put16(file + 12, 1);
  for (int d = 1; d <= 5; ++d) file[14 + d] = 1;
  for (int i = 0; i < 3; ++i) {
    int32_t units = 0;
    if (DSQLTOUNITS(holidays[i], &units) != 1) return 0;
    put32(file + 176 + 4 * i, units);
  }
  FILE* f = fopen(path, "wb");
  if (f == NULL) return 0;
  int ok = fwrite(file, 1, sizeof file, f) == sizeof file;
  return fclose(f) == 0 && ok;
}

int main(void) {
  char path[] = "/tmp/tallycal-demo-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || !write_calendar(path)) {
    fprintf(stderr, "tallycal-demo: cannot write a calendar file\n");
    return 1;
  }

  int32_t units = 0;
  char text[11];
  DSQLTOUNITS("2024-02-05", &units);
  printf("DSQLTOUNITS(\"2024-02-05\")   -> %ld\n", (long)units);
  DUNITSTOART(text, &units);
  printf("DUNITSTOART(%ld)          -> \"%s\"\n", (long)units, text);
  DARTTOUNITS("15-Jan-91", &units);
  printf("DARTTOUNITS(\"15-Jan-91\")    -> %ld\n", (long)units);
  DUNITSTOSQL(text, &units);
  printf("DUNITSTOSQL(%ld)            -> \"%s\"\n", (long)units, text);
  printf("DSQLTOUNITS(\"2024-02-30\")   -> result %d (no such day)\n",
         (int)DSQLTOUNITS("2024-02-30", &units));

  uint16_t handle = 0;
  if (LOADCALENDAR(&handle, path) != 1) {
    fprintf(stderr, "tallycal-demo: LOADCALENDAR failed\n");
    remove(path);
    return 1;
  }
  printf("LOADCALENDAR                -> handle %u (Mon-Fri, holidays 12-25, 12-26, 01-01)\n",
         (unsigned)handle);
  char code[] = "std";
  int16_t count = 0;
  DCALDIF(&handle, code, "2024-12-01", "2025-01-01", &count);
  printf("DCALDIF 2024-12-01..2025-01-01 -> %d working days\n", (int)count);
  const int16_t counts[] = {1, 5, -1, 250};
  for (int i = 0; i < 4; ++i) {
    DCALADD(&handle, code, "2024-12-20", text, &counts[i]);
    printf("DCALADD 2024-12-20 %+4d        -> %s\n", (int)counts[i], text);
  }
  DCALSUB(&handle, code, "2025-01-02", text, &counts[0]);
  printf("DCALSUB 2025-01-02 %+4d        -> %s\n", (int)counts[0], text);
  printf("DESTROYCALENDAR             -> result %d\n", (int)DESTROYCALENDAR(&handle));
  remove(path);
  return 0;
}
