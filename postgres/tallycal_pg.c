/* The tallycal extension: working-day SQL functions on the calendars stored in
 * tallycal.calendars.
 *
 * Each backend keeps the images it has used (cache below, in its own memory
 * context) and drops them all when the table changes: the table's statement
 * trigger sends a relation cache invalidation, and relcache_changed resets the
 * cache. Each call site also remembers its last calendar name and code in
 * fn_extra, so a call on the same calendar as the row before costs a comparison
 * of two short texts and the arithmetic.
 *
 * Loading a row: the loader takes a SHARE lock on the table for the time of the
 * read, which waits for every open transaction that writes it (they hold ROW
 * EXCLUSIVE until they end, after their invalidation has gone out), and reads
 * with a fresh snapshot. So an image in the cache is never older than the last
 * invalidation seen. In parallel mode neither the lock nor a fresh snapshot is
 * allowed: there an image is read with the query's snapshot and kept for that
 * query only (in the call site's memory), and the cache is only read.
 *
 * Everything that touches C++ goes through core_adapter.h, whose functions never
 * throw and never call into the server. */
#include "postgres.h"

#include "access/xact.h"
#include "access/xlog.h"
#include "catalog/namespace.h"
#include "catalog/pg_type.h"
#include "commands/trigger.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "storage/lmgr.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/date.h"
#include "utils/datetime.h"
#include "utils/inval.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/snapmgr.h"

#include "core_adapter.h"

PG_MODULE_MAGIC;

/* One row of tallycal.calendars as loaded. */
typedef struct Calendar {
  struct Calendar* next;
  char* name;
  int name_length;
  uint8_t* image;
  uint32_t size;
  uint8_t tag[TCPG_IMAGE_TAG_BYTES];
} Calendar;

static MemoryContext cache_context = NULL;
static Calendar* cache = NULL;
static uint64 cache_generation = 1;      /* advanced whenever the cache is dropped */
static Oid calendars_relid = InvalidOid; /* of tallycal.calendars, once looked up */

static void relcache_changed(Datum arg, Oid relid) {
  (void)arg;
  if (OidIsValid(relid) && relid != calendars_relid) return;
  if (cache_context != NULL) MemoryContextReset(cache_context);
  cache = NULL;
  ++cache_generation;
  if (OidIsValid(relid)) calendars_relid = InvalidOid; /* the table may be gone */
}

void _PG_init(void);
void _PG_init(void) {
  CacheRegisterRelcacheCallback(relcache_changed, (Datum)0);
}

/* ---- days ------------------------------------------------------------------ */

static int32_t last_day_units(void) {
  static int32_t last = 0;
  if (last == 0) last = tcpg_units_of(9999, 12, 31);
  return last;
}

static bool is_gregorian(int y, int m, int d) {
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return m >= 1 && m <= 12 && d >= 1 && d <= (m == 2 && leap ? 29 : lengths[m - 1]);
}

/* The library's day of a PostgreSQL date with the same year, month and day. */
static int32_t units_of_date(DateADT date) {
  int y, m, d;
  if (DATE_NOT_FINITE(date))
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("date %s is outside 1900-01-01 to 9999-12-31",
                           DATE_IS_NOBEGIN(date) ? "-infinity" : "infinity")));
  j2date(date + POSTGRES_EPOCH_JDATE, &y, &m, &d);
  if (y < 1900 || y > 9999)
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("date %s is outside 1900-01-01 to 9999-12-31",
                           DatumGetCString(DirectFunctionCall1(date_out, DateADTGetDatum(date)))),
                    errhint("Calendars count days from 1900-01-01 to 9999-12-31 only.")));
  return tcpg_units_of(y, m, d);
}

/* The PostgreSQL date with the year, month and day of a library day. */
static DateADT date_of_units(int32_t units, const char* what) {
  int y, m, d;
  tcpg_date_of(units, &y, &m, &d);
  if (units < TCPG_FIRST_DAY || units > last_day_units())
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("%s lies outside 1900-01-01 to 9999-12-31", what)));
  if (!is_gregorian(y, m, d))
    ereport(ERROR,
            (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
             errmsg("%s is %04d-%02d-%02d, a day that the type date does not have", what, y, m, d),
             errdetail("The calendars' day numbering makes every year divisible by 4 a leap "
                       "year, except 1900.")));
  return date2j(y, m, d) - POSTGRES_EPOCH_JDATE;
}

/* ---- loading calendars ----------------------------------------------------- */

static Oid find_calendars_table(void) {
  Oid nsp = get_namespace_oid("tallycal", true);
  Oid relid = OidIsValid(nsp) ? get_relname_relid("calendars", nsp) : InvalidOid;
  if (!OidIsValid(relid))
    ereport(ERROR,
            (errcode(ERRCODE_UNDEFINED_TABLE), errmsg("table tallycal.calendars does not exist"),
             errhint("Install the extension with CREATE EXTENSION tallycal.")));
  return relid;
}

/* The names of the stored calendars, for an error message. */
static char* calendar_names(void) {
  MemoryContext outer = CurrentMemoryContext;
  char* names = "none";
  if (SPI_connect() != SPI_OK_CONNECT) return names;
  if (SPI_execute("SELECT pg_catalog.string_agg(name, ', ' ORDER BY name) "
                  "FROM tallycal.calendars",
                  true, 0) == SPI_OK_SELECT &&
      SPI_processed == 1) {
    char* value = SPI_getvalue(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 1);
    if (value != NULL) names = MemoryContextStrdup(outer, value);
  }
  SPI_finish();
  return names;
}

/* Reads the row `name` into a new Calendar in `into`; NULL when there is none. */
/* Frees the searches that the arithmetic kept beside a calendar's image, when the
 * memory context holding the calendar is reset or deleted. */
static void release_calendar(void* arg) {
  tcpg_release_tag(((Calendar*)arg)->tag);
}

static Calendar* read_calendar(text* name, MemoryContext into) {
  static const char query[] =
      "SELECT image FROM tallycal.calendars "
      "WHERE name OPERATOR(pg_catalog.=) $1";
  Oid argtypes[1] = {TEXTOID};
  Datum values[1] = {PointerGetDatum(name)};
  bool fresh = !IsInParallelMode() && !RecoveryInProgress();
  Snapshot snapshot = InvalidSnapshot;
  Calendar* calendar = NULL;
  Oid relid = find_calendars_table();
  int status;

  calendars_relid = relid;
  if (fresh) LockRelationOid(relid, ShareLock);
  if (SPI_connect() != SPI_OK_CONNECT) elog(ERROR, "tallycal: SPI_connect failed");
  if (fresh) {
    SPIPlanPtr plan = SPI_prepare(query, 1, argtypes);
    if (plan == NULL)
      elog(ERROR, "tallycal: SPI_prepare failed: %s", SPI_result_code_string(SPI_result));
    snapshot = RegisterSnapshot(GetLatestSnapshot());
    status = SPI_execute_snapshot(plan, values, NULL, snapshot, InvalidSnapshot, true, false, 1);
  } else {
    status = SPI_execute_with_args(query, 1, argtypes, values, NULL, true, 1);
  }
  if (status != SPI_OK_SELECT) elog(ERROR, "tallycal: reading tallycal.calendars failed");
  if (SPI_processed == 1) {
    bool isnull = false;
    Datum d = SPI_getbinval(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 1, &isnull);
    if (!isnull) {
      bytea* image = DatumGetByteaPP(d);
      Size size = VARSIZE_ANY_EXHDR(image);
      calendar = MemoryContextAllocZero(into, sizeof(Calendar));
      calendar->name_length = (int)VARSIZE_ANY_EXHDR(name);
      calendar->name = MemoryContextAlloc(into, calendar->name_length + 1);
      memcpy(calendar->name, VARDATA_ANY(name), calendar->name_length);
      calendar->name[calendar->name_length] = '\0';
      calendar->size = size > TCPG_MAX_IMAGE_SIZE ? TCPG_MAX_IMAGE_SIZE + 1 : (uint32_t)size;
      calendar->image = MemoryContextAlloc(into, size > 0 ? size : 1);
      memcpy(calendar->image, VARDATA_ANY(image), size);
      {
        MemoryContextCallback* release = MemoryContextAlloc(into, sizeof(MemoryContextCallback));
        release->func = release_calendar;
        release->arg = calendar;
        MemoryContextRegisterResetCallback(into, release);
      }
    }
  }
  SPI_finish();
  if (fresh) {
    UnregisterSnapshot(snapshot);
    UnlockRelationOid(relid, ShareLock);
  }
  return calendar;
}

static Calendar* find_in(Calendar* list, text* name) {
  int length = (int)VARSIZE_ANY_EXHDR(name);
  for (; list != NULL; list = list->next) {
    if (list->name_length == length && memcmp(list->name, VARDATA_ANY(name), length) == 0)
      return list;
  }
  return NULL;
}

/* What a call site remembers in fn_extra. */
typedef struct CallSite {
  bool valid;
  bool query_scoped; /* `calendar` is one of `query_calendars`, valid for the query */
  uint64 generation; /* else cache_generation when `calendar` was selected */
  text* name;
  text* code;
  TcpgCalendar calendar;
  Calendar* query_calendars; /* read in parallel mode, in fn_mcxt */
} CallSite;

static bool same_text(const text* a, const text* b) {
  return VARSIZE_ANY_EXHDR(a) == VARSIZE_ANY_EXHDR(b) &&
         memcmp(VARDATA_ANY(a), VARDATA_ANY(b), VARSIZE_ANY_EXHDR(a)) == 0;
}

static text* copy_text(MemoryContext into, text* t, text* old) {
  Size size = VARSIZE_ANY_EXHDR(t);
  text* copy = MemoryContextAlloc(into, VARHDRSZ + size);
  SET_VARSIZE(copy, VARHDRSZ + size);
  memcpy(VARDATA(copy), VARDATA_ANY(t), size);
  if (old != NULL) pfree(old);
  return copy;
}

/* The calendar `code` of the stored calendar `name`, or an error. */
static const TcpgCalendar* calendar_for(FunctionCallInfo fcinfo, text* name, text* code) {
  CallSite* site = fcinfo->flinfo->fn_extra;
  Calendar* calendar;
  bool query_scoped = false;

  if (site == NULL) {
    site = MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof(CallSite));
    fcinfo->flinfo->fn_extra = site;
  }
  if (site->valid && (site->query_scoped || site->generation == cache_generation) &&
      same_text(site->name, name) && same_text(site->code, code))
    return &site->calendar;

  site->valid = false;
  calendar = find_in(cache, name);
  if (calendar == NULL) {
    calendar = find_in(site->query_calendars, name);
    query_scoped = calendar != NULL;
  }
  if (calendar == NULL) {
    if (IsInParallelMode()) {
      calendar = read_calendar(name, fcinfo->flinfo->fn_mcxt);
      if (calendar != NULL) {
        calendar->next = site->query_calendars;
        site->query_calendars = calendar;
        query_scoped = true;
      }
    } else {
      if (cache_context == NULL)
        cache_context =
            AllocSetContextCreate(TopMemoryContext, "tallycal calendars", ALLOCSET_SMALL_SIZES);
      calendar = read_calendar(name, cache_context);
      if (calendar != NULL) {
        calendar->next = cache;
        cache = calendar;
      }
    }
  }
  if (calendar == NULL)
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("calendar \"%s\" does not exist", text_to_cstring(name)),
                    errdetail("The stored calendars are: %s.", calendar_names()),
                    errhint("Store it with tallycal.load_calendar().")));

  switch (tcpg_select(calendar->image, calendar->size, calendar->tag, VARDATA_ANY(code),
                      VARSIZE_ANY_EXHDR(code), &site->calendar)) {
    case TCPG_SELECTED:
      break;
    case TCPG_NOT_AN_IMAGE:
      ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                      errmsg("calendar \"%s\" is not a calendar file (%u bytes)", calendar->name,
                             (unsigned)calendar->size)));
      break;
    case TCPG_UNKNOWN_CODE: {
      char codes[8 * 10 + 1];
      tcpg_codes(calendar->image, calendar->size, codes, sizeof codes);
      ereport(ERROR,
              (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
               errmsg("calendar \"%s\" has no code \"%s\"", calendar->name, text_to_cstring(code)),
               errdetail("Its codes are: %s.", codes[0] != '\0' ? codes : "none")));
      break;
    }
    case TCPG_HOLIDAYS_OUTSIDE:
      ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                      errmsg("calendar \"%s\" code \"%s\" has holidays outside its image",
                             calendar->name, text_to_cstring(code)),
                      errhint("Store a corrected image with tallycal.load_calendar().")));
      break;
  }
  site->name = copy_text(fcinfo->flinfo->fn_mcxt, name, site->name);
  site->code = copy_text(fcinfo->flinfo->fn_mcxt, code, site->code);
  site->query_scoped = query_scoped;
  site->generation = cache_generation;
  site->valid = true;
  return &site->calendar;
}

/* ---- working-day functions -------------------------------------------------- */

PG_FUNCTION_INFO_V1(tallycal_workdays);
Datum tallycal_workdays(PG_FUNCTION_ARGS) {
  const TcpgCalendar* cal = calendar_for(fcinfo, PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1));
  int32_t from = units_of_date(PG_GETARG_DATEADT(2));
  int32_t to = units_of_date(PG_GETARG_DATEADT(3));
  PG_RETURN_INT32((int32)tcpg_count(cal, from, to));
}

PG_FUNCTION_INFO_V1(tallycal_is_workday);
Datum tallycal_is_workday(PG_FUNCTION_ARGS) {
  const TcpgCalendar* cal = calendar_for(fcinfo, PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1));
  PG_RETURN_BOOL(tcpg_is_workday(cal, units_of_date(PG_GETARG_DATEADT(2))) != 0);
}

static Datum move(FunctionCallInfo fcinfo, int direction) {
  text* name = PG_GETARG_TEXT_PP(0);
  text* code = PG_GETARG_TEXT_PP(1);
  const TcpgCalendar* cal = calendar_for(fcinfo, name, code);
  DateADT date = PG_GETARG_DATEADT(2);
  int32 count = PG_GETARG_INT32(3);
  int32_t day = units_of_date(date);
  int32_t moved = 0;
  char what[160];

  if (count < -32767 || count > 32767)
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                    errmsg("count %d is outside -32767 to 32767", count)));
  if (!tcpg_has_working_weekday(cal))
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("calendar \"%s\" code \"%s\" has no working weekday",
                           text_to_cstring(name), text_to_cstring(code))));
  snprintf(what, sizeof what, "the day %d working days %s %s", count,
           direction > 0 ? "after" : "before",
           DatumGetCString(DirectFunctionCall1(date_out, DateADTGetDatum(date))));
  if (!tcpg_move(cal, day, count, direction, &moved))
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("%s lies outside 1900-01-01 to 9999-12-31", what),
                    errdetail("A move also has no result when the calendar's holidays leave no "
                              "working day to reach.")));
  PG_RETURN_DATEADT(date_of_units(moved, what));
}

PG_FUNCTION_INFO_V1(tallycal_add_workdays);
Datum tallycal_add_workdays(PG_FUNCTION_ARGS) {
  return move(fcinfo, 1);
}

PG_FUNCTION_INFO_V1(tallycal_sub_workdays);
Datum tallycal_sub_workdays(PG_FUNCTION_ARGS) {
  return move(fcinfo, -1);
}

/* ---- conversions ------------------------------------------------------------ */

PG_FUNCTION_INFO_V1(tallycal_sql_to_units);
Datum tallycal_sql_to_units(PG_FUNCTION_ARGS) {
  text* t = PG_GETARG_TEXT_PP(0);
  int32_t units = 0;
  if (!tcpg_sql_to_units(VARDATA_ANY(t), VARSIZE_ANY_EXHDR(t), &units)) PG_RETURN_NULL();
  PG_RETURN_INT32(units);
}

PG_FUNCTION_INFO_V1(tallycal_art_to_units);
Datum tallycal_art_to_units(PG_FUNCTION_ARGS) {
  text* t = PG_GETARG_TEXT_PP(0);
  int32_t units = 0;
  if (!tcpg_art_to_units(VARDATA_ANY(t), VARSIZE_ANY_EXHDR(t), &units)) PG_RETURN_NULL();
  PG_RETURN_INT32(units);
}

static int32_t day_number_arg(FunctionCallInfo fcinfo) {
  int32 units = PG_GETARG_INT32(0);
  if (units < TCPG_FIRST_DAY || units > last_day_units())
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("day number %d is outside %d (1900-01-01) to %d (9999-12-31)", units,
                           TCPG_FIRST_DAY, last_day_units())));
  return units;
}

PG_FUNCTION_INFO_V1(tallycal_units_to_sql);
Datum tallycal_units_to_sql(PG_FUNCTION_ARGS) {
  char out[16];
  int length = tcpg_units_to_sql(day_number_arg(fcinfo), out);
  PG_RETURN_TEXT_P(cstring_to_text_with_len(out, length));
}

PG_FUNCTION_INFO_V1(tallycal_units_to_art);
Datum tallycal_units_to_art(PG_FUNCTION_ARGS) {
  char out[16];
  int length = tcpg_units_to_art(day_number_arg(fcinfo), out);
  PG_RETURN_TEXT_P(cstring_to_text_with_len(out, length));
}

/* ---- calendar files and the table ------------------------------------------- */

/* The problems that `tallycal calendar check` reports for the image, as text[]
 * (empty when there is none). */
PG_FUNCTION_INFO_V1(tallycal_calendar_problems);
Datum tallycal_calendar_problems(PG_FUNCTION_ARGS) {
  bytea* image = PG_GETARG_BYTEA_PP(0);
  char* messages = NULL;
  int count =
      tcpg_check_image((const uint8_t*)VARDATA_ANY(image), VARSIZE_ANY_EXHDR(image), &messages);
  Datum* items;
  char *copy, *line;
  int n = 0;

  if (count < 0) ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
  if (count == 0) PG_RETURN_ARRAYTYPE_P(construct_empty_array(TEXTOID));
  copy = pstrdup(messages);
  free(messages);
  items = palloc(sizeof(Datum) * count);
  for (line = copy; line != NULL && n < count; ++n) {
    char* end = strchr(line, '\n');
    if (end != NULL) *end = '\0';
    items[n] = PointerGetDatum(cstring_to_text(line));
    line = end != NULL ? end + 1 : NULL;
  }
  PG_RETURN_ARRAYTYPE_P(construct_array(items, n, TEXTOID, -1, false, TYPALIGN_INT));
}

/* Statement trigger of tallycal.calendars: every backend drops its images. */
PG_FUNCTION_INFO_V1(tallycal_calendars_changed);
Datum tallycal_calendars_changed(PG_FUNCTION_ARGS) {
  if (!CALLED_AS_TRIGGER(fcinfo))
    ereport(ERROR, (errcode(ERRCODE_E_R_I_E_TRIGGER_PROTOCOL_VIOLATED),
                    errmsg("tallycal_calendars_changed() must be called as a trigger")));
  CacheInvalidateRelcache(((TriggerData*)fcinfo->context)->tg_relation);
  return PointerGetDatum(NULL);
}
