/* A tiny host built against an installed tallycal: loads the installed sample
 * calendar named on the command line and moves a date by five working days. */
#include <stdio.h>
#include <tallycal.h>

int main(int argc, char** argv) {
  uint16_t cal = 0;
  char code[] = "STD";
  char next[11];
  int16_t days = 5;
  int ok = 0;
  if (argc != 2) return 2;
  if (LOADCALENDAR(&cal, argv[1]) && DCALADD(&cal, code, "2024-12-20", next, &days)) {
    printf("%s\n", next);
    ok = 1;
  }
  DESTROYCALENDAR(&cal);
  return ok ? 0 : 1;
}
