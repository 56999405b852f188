/* The engine's header compiles alone as C, warnings as errors, and a C host
 * linked to libtallycal_engine.so.1 gets its answers: a calendar made from bytes
 * built here, chosen by its code, counted, moved and rolled, its problems read,
 * and every refusal a status. */
#include "tallycal_engine.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

#define EXPECT(condition)                                             \
  do {                                                                \
    if (!(condition)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

static int32_t Day(const char* text) {
  int32_t units = 0;
  if (tce_sql_to_units(text, strlen(text), &units) != TCE_OK) ++failures;
  return units;
}

/* A loader of included files that knows one, sets/xmas.toml beside the source;
 * `user_data` counts its calls. */
static int Load(void* user_data, const char* path, const char** text, size_t* length,
                const char** error) {
  static const char kXmas[] = "[holidays.xmas]\ndates = [2024-12-25]\n";
  ++*(int*)user_data;
  if (strcmp(path, "dir/sets/xmas.toml") != 0) {
    *error = "No such file or directory";
    return 0;
  }
  *text = kXmas;
  *length = sizeof kXmas - 1;
  return 1;
}

/* Ships one calendar, XMAS, whose source also holds a calendar of its own (which
 * a source taking its sets skips); MISSING is shipped but cannot be read. */
static int Shipped(void* user_data, const char* code, const char** file_name, const char** text,
                   size_t* length, const char** message) {
  static const char kXmas[] =
      "[about]\nas_of = 2027-01-01\n[holidays.xmas]\ndates = [2024-12-25]\n"
      "[[calendar]]\ncode = \"XMAS\"\nuse = [\"xmas\"]\n";
  ++*(int*)user_data;
  if (strcmp(code, "MISSING") == 0) {
    *message = "Permission denied";
    return -1;
  }
  if (strcmp(code, "XMAS") != 0) {
    *message = "MISSING, XMAS";
    return 0;
  }
  *file_name = "shipped/XMAS.toml";
  *text = kXmas;
  *length = sizeof kXmas - 1;
  return 1;
}

static void Put16(uint8_t* at, unsigned value) {
  at[0] = (uint8_t)(value & 0xFF);
  at[1] = (uint8_t)(value >> 8);
}

int main(void) {
  /* One calendar "USA", Monday to Friday, with one holiday, 2024-12-25. */
  uint8_t file[180];
  int32_t christmas = Day("2024-12-25");
  tce_calendar* cal = NULL;
  int entry = -1, yes = -1, count = -1, refusing = -1;
  int64_t n = 0;
  int32_t day = 0, days[8];
  size_t total = 0;
  char text[64], *messages = NULL;
  tce_entry_info info;
  int i;

  memset(file, 0, sizeof file);
  for (i = 0; i < 8; ++i) memset(file + 22 * i, ' ', 8);
  memcpy(file, "USA", 3);
  Put16(file + 8, 5);
  Put16(file + 10, 1);
  Put16(file + 12, 1);
  for (i = 1; i <= 5; ++i) file[14 + i] = 1;
  for (i = 0; i < 4; ++i) file[176 + i] = (uint8_t)(((uint32_t)christmas >> (8 * i)) & 0xFF);

  EXPECT(tce_open(file, 175, &cal) == TCE_NOT_A_CALENDAR_FILE && cal == NULL);
  EXPECT(tce_open(file, sizeof file, &cal) == TCE_OK && cal != NULL);

  EXPECT(tce_select(cal, "usa", 3, &entry) == TCE_OK && entry == 0);
  EXPECT(tce_select(cal, "", 0, &entry) == TCE_OK && entry == 0);
  EXPECT(tce_select(cal, "GBR", 3, &entry) == TCE_UNKNOWN_CODE);
  EXPECT(tce_select(cal, "USAUSAUSA", 9, &entry) == TCE_UNKNOWN_CODE);
  EXPECT(tce_select(NULL, "USA", 3, &entry) == TCE_BAD_ARGUMENT);
  EXPECT(tce_codes(cal, 0, text, sizeof text) == 3 && strcmp(text, "USA") == 0);
  EXPECT(tce_codes(cal, 1, text, 2) == 3 && strcmp(text, "U") == 0);
  EXPECT(tce_entry(cal, 0, &info) == TCE_OK && strcmp(info.code, "USA") == 0 && info.usable &&
         info.has_holidays && info.first_holiday == christmas &&
         info.horizon_first == Day("2024-01-01") && info.horizon_last == Day("2024-12-31"));

  EXPECT(tce_problems(cal, -1, &messages, &count, &refusing) == TCE_OK && count == 0 &&
         refusing == 0 && messages == NULL);
  EXPECT(tce_check_bytes(file, 100, -1, &messages, &count, &refusing) == TCE_OK && count == 1 &&
         refusing == 1 && messages != NULL && strstr(messages, "176") != NULL);
  tce_free(messages);

  /* 2024-12-23 (Monday) to 2025-01-06: nine working days, the holiday out. */
  EXPECT(tce_count(cal, 0, Day("2024-12-23"), Day("2025-01-06"), &n) == TCE_OK && n == 9);
  EXPECT(tce_count(cal, 0, Day("2025-01-06"), Day("2024-12-23"), &n) == TCE_OK && n == -9);
  EXPECT(tce_count(cal, 0, 0, 73500, &n) == TCE_OK && n == 52499); /* exact, not 16-bit */
  EXPECT(tce_count_inclusive(cal, 0, Day("2024-12-23"), Day("2025-01-06"), &n) == TCE_OK &&
         n == 10);
  EXPECT(tce_move(cal, 0, Day("2024-12-24"), 1, 1, &day) == TCE_OK && day == Day("2024-12-26"));
  EXPECT(tce_move(cal, 0, Day("2024-12-26"), 1, -1, &day) == TCE_OK && day == Day("2024-12-24"));
  EXPECT(tce_move(cal, 0, 0, 32768, 1, &day) == TCE_BAD_ARGUMENT);
  EXPECT(tce_move(cal, 8, 0, 1, 1, &day) == TCE_BAD_ARGUMENT);
  EXPECT(tce_is_working_day(cal, 0, christmas, &yes) == TCE_OK && yes == 0);
  EXPECT(tce_is_workday(cal, 0, christmas + 1, &yes) == TCE_OK && yes == 1);
  EXPECT(tce_roll(cal, 0, christmas, TCE_PRECEDING, &day) == TCE_OK && day == christmas - 1);
  EXPECT(tce_roll(cal, 0, Day("2024-11-30"), TCE_MODIFIED_FOLLOWING, &day) == TCE_OK &&
         day == Day("2024-11-29"));
  EXPECT(tce_roll(cal, 0, Day("2024-11-30"), 4, &day) == TCE_BAD_ARGUMENT);
  EXPECT(tce_nth(cal, 0, -1, 2024, 12, &day, &n) == TCE_OK && day == Day("2024-12-31") && n == 21);
  EXPECT(tce_nth(cal, 0, 22, 2024, 12, &day, &n) == TCE_NO_RESULT && n == 21);
  EXPECT(tce_list(cal, 0, Day("2024-12-23"), Day("2024-12-27"), 1, days, 2, &total) == TCE_OK &&
         total == 4 && days[0] == Day("2024-12-23") && days[1] == Day("2024-12-24"));

  EXPECT(tce_list(cal, 0, Day("2024-12-01"), Day("2024-12-31"), 0, NULL, 0, &total) == TCE_OK &&
         total == 20);
  EXPECT(tce_units_to_sql(christmas, text) == 10 && strcmp(text, "2024-12-25") == 0);
  EXPECT(tce_units_to_art(christmas, text) == 9 && strcmp(text, "25-Dec-24") == 0);
  EXPECT(tce_art_to_units("25-Dec-24", 9, &day) == TCE_OK && day == christmas);
  EXPECT(tce_sql_to_units("2024-02-30", 10, &day) == TCE_BAD_ARGUMENT);
  EXPECT(tce_is_library_date(2100, 2, 29) == 1 && tce_is_gregorian_date(2100, 2, 29) == 0);
  EXPECT(tce_is_gregorian_leap_year(2000) == 1 && tce_is_gregorian_leap_year(1900) == 0);
  EXPECT(tce_units_of(2024, 12, 25) == christmas);
  {
    int y = 0, m = 0, d = 0;
    tce_date_of(christmas, &y, &m, &d);
    EXPECT(y == 2024 && m == 12 && d == 25);
  }
  EXPECT(strcmp(tce_status_text(TCE_OK), "ok") == 0 && tce_status_text(99) != NULL);

  tce_close(cal);
  tce_close(NULL);

  /* The same calendar from a source whose holiday comes from an included file:
   * the same bytes; without a loader the include is an error, with the place. */
  {
    static const char kSource[] =
        "include = ['sets/xmas.toml']\n[[calendar]]\ncode = \"USA\"\n"
        "workdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\nuse = [\"xmas\"]\n";
    int calls = 0;
    const uint8_t* bytes = NULL;
    size_t size = 0;
    cal = NULL;
    EXPECT(tce_open_source(kSource, sizeof kSource - 1, "dir/cal.toml", Load, &calls, &cal,
                           &messages) == TCE_OK &&
           cal != NULL && messages == NULL && calls == 1);
    if (cal != NULL) {
      bytes = tce_bytes(cal, &size);
      EXPECT(size == sizeof file && memcmp(bytes, file, size) == 0);
    }
    tce_close(cal);
    cal = NULL;
    EXPECT(tce_open_source(kSource, sizeof kSource - 1, "dir/cal.toml", NULL, NULL, &cal,
                           &messages) == TCE_SOURCE_ERROR &&
           cal == NULL && messages != NULL &&
           strncmp(messages, "dir/cal.toml:1:12: cannot include", 33) == 0);
    tce_free(messages);
    EXPECT(tce_open_source("[[calendar]]\ncode = 7\n", 21, "x.toml", Load, &calls, &cal,
                           &messages) == TCE_SOURCE_ERROR &&
           messages != NULL && strncmp(messages, "x.toml:2:", 9) == 0);
    tce_free(messages);
  }

  /* The same calendar again from a shipped calendar's set (named in lower case),
   * and the errors of a code that is not shipped or cannot be read. */
  {
    static const char kSource[] =
        "shipped = ['xmas']\n[[calendar]]\ncode = \"USA\"\n"
        "workdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\nuse = [\"xmas\"]\n";
    static const char kUnknown[] = "shipped = ['XMS', 'MISSING']\n[[calendar]]\ncode = \"A\"\n";
    int calls = 0;
    const uint8_t* bytes = NULL;
    size_t size = 0;
    cal = NULL;
    EXPECT(tce_open_source_shipped(kSource, sizeof kSource - 1, "cal.toml", NULL, NULL, Shipped,
                                   &calls, &cal, &messages) == TCE_OK &&
           cal != NULL && messages == NULL && calls == 1);
    if (cal != NULL) {
      bytes = tce_bytes(cal, &size);
      EXPECT(size == sizeof file && memcmp(bytes, file, size) == 0);
    }
    tce_close(cal);
    cal = NULL;
    EXPECT(
        tce_open_source_shipped(kUnknown, sizeof kUnknown - 1, "cal.toml", NULL, NULL, Shipped,
                                &calls, &cal, &messages) == TCE_SOURCE_ERROR &&
        cal == NULL && messages != NULL &&
        strstr(messages, "cal.toml:1:12: no shipped calendar \"XMS\" (shipped: MISSING, XMAS)\n") !=
            NULL &&
        strstr(messages,
               "cal.toml:1:19: cannot read the shipped calendar \"MISSING\": Permission "
               "denied") != NULL);
    tce_free(messages);
    EXPECT(tce_open_source(kSource, sizeof kSource - 1, "cal.toml", NULL, NULL, &cal, &messages) ==
               TCE_SOURCE_ERROR &&
           messages != NULL && strstr(messages, "cal.toml:1:12: cannot take the shipped") != NULL);
    tce_free(messages);
  }

  /* A source's names and make-up working days: the calendar answers them, its
   * bytes (a calendar file) hold neither. */
  {
    static const char kSource[] =
        "[[calendar]]\ncode = \"CN\"\nworkdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n"
        "holidays = [{ date = 2024-02-12, name = \"Spring Festival\" }, 2024-02-13]\n"
        "make_up_days = [{ date = 2024-02-04, name = \"Working day\" }, 2024-02-18]\n";
    tce_holiday named[4];
    tce_calendar* file_cal = NULL;
    const uint8_t* bytes = NULL;
    size_t size = 0;
    cal = NULL;
    EXPECT(tce_open_source(kSource, sizeof kSource - 1, "cn.toml", NULL, NULL, &cal, &messages) ==
               TCE_OK &&
           cal != NULL);
    EXPECT(tce_holidays(cal, 0, Day("2024-02-01"), Day("2024-02-29"), named, 4, &total) == TCE_OK &&
           total == 2 && named[0].day == Day("2024-02-12") && named[0].name != NULL &&
           strcmp(named[0].name, "Spring Festival") == 0 && named[1].name == NULL);
    EXPECT(tce_holidays(cal, 0, Day("2024-02-13"), Day("2024-02-13"), NULL, 0, &total) == TCE_OK &&
           total == 1);
    EXPECT(tce_make_up_days(cal, 0, Day("2024-02-01"), Day("2024-02-29"), named, 1, &total) ==
               TCE_OK &&
           total == 2 && named[0].day == Day("2024-02-04") &&
           strcmp(named[0].name, "Working day") == 0);
    EXPECT(tce_is_working_day(cal, 0, Day("2024-02-04"), &yes) == TCE_OK && yes == 1);
    EXPECT(tce_move(cal, 0, Day("2024-02-03"), 0, 1, &day) == TCE_OK && day == Day("2024-02-04"));
    EXPECT(tce_count(cal, 0, Day("2024-02-01"), Day("2024-02-29"), &n) == TCE_OK && n == 20);
    bytes = tce_bytes(cal, &size);
    EXPECT(tce_open(bytes, size, &file_cal) == TCE_OK);
    EXPECT(tce_holidays(file_cal, 0, Day("2024-02-01"), Day("2024-02-29"), named, 4, &total) ==
               TCE_OK &&
           total == 2 && named[0].name == NULL);
    EXPECT(tce_make_up_days(file_cal, 0, Day("2024-02-01"), Day("2024-02-29"), NULL, 0, &total) ==
               TCE_OK &&
           total == 0);
    EXPECT(tce_is_working_day(file_cal, 0, Day("2024-02-04"), &yes) == TCE_OK && yes == 0);
    EXPECT(tce_holidays(NULL, 0, 0, 0, NULL, 0, &total) == TCE_BAD_ARGUMENT);
    tce_close(file_cal);
    tce_close(cal);
  }
  /* A source's calendar name and the as-of date of its [about]; a calendar file
   * holds neither. */
  {
    static const char kSource[] =
        "[about]\nas_of = 2026-01-01\nsources = [\"Act\"]\n[[calendar]]\ncode = \"A\"\n"
        "name = \"A land\"\nworkdays = [\"Mon\"]\n[[calendar]]\ncode = \"B\"\n"
        "workdays = [\"Mon\"]\n";
    const char* name = NULL;
    const char* as_of = NULL;
    tce_calendar* file_cal = NULL;
    const uint8_t* bytes = NULL;
    size_t size = 0;
    cal = NULL;
    EXPECT(tce_open_source(kSource, sizeof kSource - 1, "a.toml", NULL, NULL, &cal, &messages) ==
               TCE_OK &&
           cal != NULL);
    tce_free(messages);
    EXPECT(tce_describe(cal, 0, &name, &as_of) == TCE_OK && strcmp(name, "A land") == 0 &&
           strcmp(as_of, "2026-01-01") == 0);
    EXPECT(tce_describe(cal, 1, &name, &as_of) == TCE_OK && strcmp(name, "") == 0 &&
           strcmp(as_of, "2026-01-01") == 0);
    EXPECT(tce_describe(cal, 8, &name, &as_of) == TCE_BAD_ARGUMENT);
    bytes = tce_bytes(cal, &size);
    EXPECT(tce_open(bytes, size, &file_cal) == TCE_OK);
    EXPECT(tce_describe(file_cal, 0, &name, &as_of) == TCE_OK && strcmp(name, "") == 0 &&
           strcmp(as_of, "") == 0);
    tce_close(file_cal);
    tce_close(cal);
  }
  return failures == 0 ? 0 : 1;
}
