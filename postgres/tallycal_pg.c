/* The tallycal extension: working-day and working-hours SQL functions on the calendars
 * stored in tallycal.calendars (and their sources).
 *
 * Every function answers from the row of the calendar that its statement's
 * snapshot sees, in the leader and in every parallel worker (which run with the
 * leader's snapshot). Each backend keeps the row versions it has read (cache
 * below: the image, and what the arithmetic derives from it, in a memory context
 * per version), each known by its identity: the table's file node, the row's ctid
 * and its xmin, and the same of its row in tallycal.calendar_sources. When the
 * active snapshot differs from the one seen last, the first call for a calendar
 * reads that identity again under the active snapshot (and the image only when
 * it changed). Nothing depends on invalidation messages or triggers, so changes
 * made in any way (logical replication's apply, session_replication_role =
 * replica, a restore) are seen as soon as a snapshot sees them, and never
 * before. Each call site also remembers its last calendar name and code in
 * fn_extra, so a call on the same calendar as the row before, under the same
 * snapshot, costs a comparison of the snapshot and of two short texts, and the
 * arithmetic.
 *
 * Everything about calendars and dates goes through the engine's C interface
 * (tallycal_engine.h), whose functions never throw and never call into the
 * server. */
#include "postgres.h"

#include "access/parallel.h"
#include "access/xact.h"
#include "catalog/namespace.h"
#include "catalog/pg_type.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "funcapi.h"
#include "mb/pg_wchar.h"
#include "miscadmin.h"
#include "storage/fd.h"
#include "storage/itemptr.h"
#include "storage/proc.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/date.h"
#include "utils/datetime.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/snapmgr.h"

#include "tallycal_engine.h"

PG_MODULE_MAGIC;

/* ---- quoting input in messages ------------------------------------------- */

/* At most this many characters of an input are quoted in a message. */
#define SHOWN_CHARACTERS 64

/* An input as messages quote it: its first SHOWN_CHARACTERS characters, then
 * "..." when it is longer. */
static char* shown_input(const char* input, int length) {
  int cut = pg_mbcharcliplen(input, length, SHOWN_CHARACTERS);
  if (cut >= length) return pnstrdup(input, length);
  return psprintf("%.*s...", cut, input);
}

static char* shown_text(const text* t) {
  return shown_input(VARDATA_ANY(t), (int)VARSIZE_ANY_EXHDR(t));
}

/* ---- the snapshot ----------------------------------------------------------- */

/* What decides which row versions the last active snapshot seen sees: its
 * bounds, its in-progress transactions and its command id. A snapshot with the
 * same values sees the same rows, with one exception taken care of by
 * snapshot_callback: a subtransaction of the backend's own that aborts hides its
 * rows from a snapshot that does not change. */
typedef struct SeenSnapshot {
  bool valid;
  bool suboverflowed;
  bool taken_during_recovery;
  TransactionId xmin;
  TransactionId xmax;
  CommandId curcid;
  uint32 xcnt;
  int32 subxcnt;
  TransactionId* xids; /* xcnt of xip, then subxcnt of subxip */
  Size capacity;       /* of xids, in elements */
} SeenSnapshot;

static SeenSnapshot seen = {false};
static uint64 snapshot_epoch = 1; /* advanced whenever the snapshot seen changes */

static bool same_xids(const TransactionId* a, const TransactionId* b, Size n) {
  return n == 0 || memcmp(a, b, n * sizeof(TransactionId)) == 0;
}

static bool is_seen(Snapshot s) {
  return seen.valid && s->xmin == seen.xmin && s->xmax == seen.xmax && s->curcid == seen.curcid &&
         s->xcnt == seen.xcnt && s->subxcnt == seen.subxcnt &&
         s->suboverflowed == seen.suboverflowed &&
         s->takenDuringRecovery == seen.taken_during_recovery &&
         same_xids(s->xip, seen.xids, s->xcnt) &&
         same_xids(s->subxip, seen.xids + s->xcnt, (Size)s->subxcnt);
}

static void remember(Snapshot s) {
  Size n = (Size)s->xcnt + (Size)Max(s->subxcnt, 0);
  seen.valid = false;
  if (n > seen.capacity) {
    TransactionId* grown = MemoryContextAlloc(TopMemoryContext, Max(n, 64) * sizeof(TransactionId));
    if (seen.xids != NULL) pfree(seen.xids);
    seen.xids = grown;
    seen.capacity = Max(n, 64);
  }
  if (s->xcnt > 0) memcpy(seen.xids, s->xip, s->xcnt * sizeof(TransactionId));
  if (s->subxcnt > 0) memcpy(seen.xids + s->xcnt, s->subxip, s->subxcnt * sizeof(TransactionId));
  seen.xmin = s->xmin;
  seen.xmax = s->xmax;
  seen.curcid = s->curcid;
  seen.xcnt = s->xcnt;
  seen.subxcnt = s->subxcnt;
  seen.suboverflowed = s->suboverflowed;
  seen.taken_during_recovery = s->takenDuringRecovery;
  seen.valid = true;
}

/* The epoch of the active snapshot: the same number as long as the snapshot
 * sees the same rows. Without an active snapshot every call is a new epoch. */
static uint64 current_epoch(void) {
  if (!ActiveSnapshotSet()) {
    seen.valid = false;
    return ++snapshot_epoch;
  }
  {
    Snapshot s = GetActiveSnapshot();
    if (!is_seen(s)) {
      remember(s);
      ++snapshot_epoch;
    }
  }
  return snapshot_epoch;
}

/* The end of a transaction or of an aborted subtransaction: the next snapshot
 * is a new epoch even when it has the same values. */
static void xact_callback(XactEvent event, void* arg) {
  (void)event;
  (void)arg;
  seen.valid = false;
}

static void subxact_callback(SubXactEvent event, SubTransactionId sub, SubTransactionId parent,
                             void* arg) {
  (void)sub;
  (void)parent;
  (void)arg;
  if (event == SUBXACT_EVENT_ABORT_SUB) seen.valid = false;
}

void _PG_init(void);
void _PG_init(void) {
  RegisterXactCallback(xact_callback, NULL);
  RegisterSubXactCallback(subxact_callback, NULL);
}

/* ---- days ------------------------------------------------------------------ */

/* The sizes of a calendar file: the eight entries, and the largest file. */
#define HEADER_SIZE 176
#define MAX_IMAGE_SIZE 65535

static int32_t first_day_units(void) {
  return tce_units_of(1900, 1, 1);
}

static int32_t last_day_units(void) {
  static int32_t last = 0;
  if (last == 0) last = tce_units_of(9999, 12, 31);
  return last;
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
  return tce_units_of(y, m, d);
}

/* The PostgreSQL date with the year, month and day of a library day. */
static DateADT date_of_units(int32_t units, const char* what) {
  int y, m, d;
  tce_date_of(units, &y, &m, &d);
  if (units < first_day_units() || units > last_day_units())
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("%s lies outside 1900-01-01 to 9999-12-31", what)));
  if (!tce_is_gregorian_date(y, m, d))
    ereport(ERROR,
            (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
             errmsg("%s is %04d-%02d-%02d, a day that the type date does not have", what, y, m, d),
             errdetail("The calendars' day numbering makes every year divisible by 4 a leap "
                       "year, except 1900.")));
  return date2j(y, m, d) - POSTGRES_EPOCH_JDATE;
}

/* ---- loading calendars ----------------------------------------------------- */

/* One version of a row of tallycal.calendars as loaded, in its own memory
 * context (a child of cache_context). */
typedef struct Calendar {
  struct Calendar* next;
  MemoryContext context;
  char* name;
  int name_length;
  Oid filenode; /* the row version: the table's file, the row's place and xmin */
  ItemPointerData ctid;
  TransactionId xmin;
  uint64 checked; /* the snapshot epoch in which the version was found visible */
  uint8_t* image;
  uint32_t size;
  /* The source load_source stored with the image (its holidays' names and its
   * make-up working days, which the image cannot hold), or NULL. */
  char* source;
  Size source_length;
  /* The version of the source's row (valid when `source` is set): a source
   * replaced under the same image (its hours changed, say) is a new version. */
  Oid source_filenode;
  ItemPointerData source_ctid;
  TransactionId source_xmin;
  /* The engine's calendar of the image, made on the first selection and ended
   * with the memory context: from the source when it still compiles to the
   * image, else from the image. */
  tce_calendar* engine;
} Calendar;

static MemoryContext cache_context = NULL;
static Calendar* cache = NULL;
static uint64 cache_generation = 1; /* advanced whenever a version is dropped */

/* Ends the engine's calendar of an image when the memory context holding the
 * calendar goes. */
static void release_calendar(void* arg) {
  Calendar* calendar = arg;
  tce_close(calendar->engine);
  calendar->engine = NULL;
}

static void drop_calendar(Calendar** link) {
  Calendar* calendar = *link;
  *link = calendar->next;
  ++cache_generation;
  MemoryContextDelete(calendar->context);
}

static Oid find_calendars_table(void) {
  Oid nsp = get_namespace_oid("tallycal", true);
  Oid relid = OidIsValid(nsp) ? get_relname_relid("calendars", nsp) : InvalidOid;
  if (!OidIsValid(relid))
    ereport(ERROR,
            (errcode(ERRCODE_UNDEFINED_TABLE), errmsg("table tallycal.calendars does not exist"),
             errhint("Install the extension with CREATE EXTENSION tallycal.")));
  return relid;
}

/* At most this many stored names are listed in a message. */
#define LISTED_NAMES 20

/* The names of the stored calendars, for an error message: the first ones in
 * order, each cut as inputs are, then how many more there are. */
static char* calendar_names(void) {
  MemoryContext outer = CurrentMemoryContext;
  char* names = "none";
  if (SPI_connect() != SPI_OK_CONNECT) return names;
  if (SPI_execute("SELECT name, pg_catalog.count(*) OVER () FROM tallycal.calendars "
                  "ORDER BY name LIMIT " CppAsString2(LISTED_NAMES),
                  true, 0) == SPI_OK_SELECT &&
      SPI_processed > 0) {
    StringInfoData list;
    bool isnull = false;
    int64 total =
        DatumGetInt64(SPI_getbinval(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 2, &isnull));
    MemoryContext spi = MemoryContextSwitchTo(outer);
    initStringInfo(&list);
    for (uint64 i = 0; i < SPI_processed; ++i) {
      text* name =
          DatumGetTextPP(SPI_getbinval(SPI_tuptable->vals[i], SPI_tuptable->tupdesc, 1, &isnull));
      if (i > 0) appendStringInfoString(&list, ", ");
      appendStringInfoString(&list, shown_text(name));
    }
    if (total > (int64)SPI_processed)
      appendStringInfo(&list, " and " INT64_FORMAT " more", total - (int64)SPI_processed);
    names = list.data;
    MemoryContextSwitchTo(spi);
  }
  SPI_finish();
  return names;
}

/* The calendar `name` as the active snapshot sees it: the cached version when
 * it is still the visible one, else the visible row, read and cached; NULL when
 * the snapshot sees no such row. */
static Calendar* visible_calendar(text* name, uint64 epoch) {
  static SPIPlanPtr plan = NULL;
  int length = (int)VARSIZE_ANY_EXHDR(name);
  Calendar** link = &cache;
  Calendar* found = NULL;
  MemoryContext outer = CurrentMemoryContext;
  Datum values[1] = {PointerGetDatum(name)};

  for (; *link != NULL; link = &(*link)->next) {
    if ((*link)->name_length == length && memcmp((*link)->name, VARDATA_ANY(name), length) == 0)
      break;
  }
  if (*link != NULL && (*link)->checked == epoch) return *link;

  find_calendars_table();
  if (SPI_connect() != SPI_OK_CONNECT) elog(ERROR, "tallycal: SPI_connect failed");
  if (plan == NULL) {
    Oid argtypes[1] = {TEXTOID};
    SPIPlanPtr prepared = SPI_prepare(
        "SELECT c.image, c.xmin, c.ctid, pg_catalog.pg_relation_filenode(c.tableoid), "
        "s.source, s.xmin, s.ctid, pg_catalog.pg_relation_filenode(s.tableoid) "
        "FROM tallycal.calendars c LEFT JOIN tallycal.calendar_sources s "
        "ON s.name OPERATOR(pg_catalog.=) c.name WHERE c.name OPERATOR(pg_catalog.=) $1",
        1, argtypes);
    if (prepared == NULL || SPI_keepplan(prepared) != 0)
      elog(ERROR, "tallycal: SPI_prepare failed: %s", SPI_result_code_string(SPI_result));
    plan = prepared;
  }
  /* Read-only: under the active snapshot, the statement's. */
  if (SPI_execute_plan(plan, values, NULL, true, 1) != SPI_OK_SELECT)
    elog(ERROR, "tallycal: reading tallycal.calendars failed");
  if (SPI_processed == 1) {
    HeapTuple row = SPI_tuptable->vals[0];
    TupleDesc columns = SPI_tuptable->tupdesc;
    bool isnull = false;
    Datum image_datum = SPI_getbinval(row, columns, 1, &isnull);
    TransactionId xmin = DatumGetTransactionId(SPI_getbinval(row, columns, 2, &isnull));
    ItemPointer ctid = (ItemPointer)DatumGetPointer(SPI_getbinval(row, columns, 3, &isnull));
    Oid filenode = DatumGetObjectId(SPI_getbinval(row, columns, 4, &isnull));
    bool no_source = true;
    Datum source_datum = SPI_getbinval(row, columns, 5, &no_source);
    TransactionId source_xmin =
        no_source ? InvalidTransactionId
                  : DatumGetTransactionId(SPI_getbinval(row, columns, 6, &isnull));
    ItemPointer source_ctid =
        no_source ? NULL : (ItemPointer)DatumGetPointer(SPI_getbinval(row, columns, 7, &isnull));
    Oid source_filenode =
        no_source ? InvalidOid : DatumGetObjectId(SPI_getbinval(row, columns, 8, &isnull));
    Calendar* cached = *link;

    if (cached != NULL && cached->xmin == xmin && cached->filenode == filenode &&
        ItemPointerEquals(&cached->ctid, ctid) && (cached->source == NULL) == no_source &&
        (no_source ||
         (cached->source_xmin == source_xmin && cached->source_filenode == source_filenode &&
          ItemPointerEquals(&cached->source_ctid, source_ctid)))) {
      found = cached;
    } else {
      /* Built under the caller's context, so that an error on the way frees it,
       * and moved under the cache's once whole. */
      MemoryContext context =
          AllocSetContextCreate(outer, "tallycal calendar", ALLOCSET_SMALL_SIZES);
      bytea* image = DatumGetByteaPP(image_datum);
      Size size = VARSIZE_ANY_EXHDR(image);
      MemoryContextCallback* release = MemoryContextAlloc(context, sizeof(MemoryContextCallback));

      found = MemoryContextAllocZero(context, sizeof(Calendar));
      found->context = context;
      found->name_length = length;
      found->name = MemoryContextAlloc(context, length + 1);
      memcpy(found->name, VARDATA_ANY(name), length);
      found->name[length] = '\0';
      found->filenode = filenode;
      ItemPointerCopy(ctid, &found->ctid);
      found->xmin = xmin;
      found->size = size > MAX_IMAGE_SIZE ? MAX_IMAGE_SIZE + 1 : (uint32_t)size;
      found->image = MemoryContextAlloc(context, size > 0 ? size : 1);
      memcpy(found->image, VARDATA_ANY(image), size);
      if (!no_source) {
        text* source = DatumGetTextPP(source_datum);
        found->source_length = VARSIZE_ANY_EXHDR(source);
        found->source = MemoryContextAlloc(context, found->source_length + 1);
        memcpy(found->source, VARDATA_ANY(source), found->source_length);
        found->source[found->source_length] = '\0';
        found->source_xmin = source_xmin;
        found->source_filenode = source_filenode;
        ItemPointerCopy(source_ctid, &found->source_ctid);
      }
      release->func = release_calendar;
      release->arg = found;
      MemoryContextRegisterResetCallback(context, release);
    }
  }
  SPI_finish();

  if (*link != NULL && *link != found) drop_calendar(link);
  if (found != NULL && found != *link) {
    if (cache_context == NULL)
      cache_context =
          AllocSetContextCreate(TopMemoryContext, "tallycal calendars", ALLOCSET_SMALL_SIZES);
    MemoryContextSetParent(found->context, cache_context);
    found->next = cache;
    cache = found;
  }
  if (found != NULL) found->checked = epoch;
  return found;
}

/* Makes the engine's calendar of a stored calendar: from its source when it has
 * one that still compiles to the stored image (an UPDATE of the image alone, or
 * shipped calendars changed since, leave the source behind), so that the
 * source's names and make-up working days are answered; else from the image. */
static tce_status open_source_shipped(const char* source, size_t length, const char* file_name,
                                      tce_calendar** made, char** messages);

static void open_engine(Calendar* calendar) {
  if (calendar->source != NULL) {
    tce_calendar* made = NULL;
    char* messages = NULL;
    /* The shipped calendars it takes sets of (shipped = [...]) as it was compiled. */
    tce_status status =
        open_source_shipped(calendar->source, calendar->source_length, "source", &made, &messages);
    tce_free(messages);
    if (status == TCE_NO_MEMORY)
      ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
    if (status == TCE_OK) {
      size_t size = 0;
      const uint8_t* bytes = tce_bytes(made, &size);
      if (size == calendar->size && memcmp(bytes, calendar->image, size) == 0) {
        calendar->engine = made;
        return;
      }
    }
    tce_close(made);
  }
  if (tce_open(calendar->image, calendar->size, &calendar->engine) != TCE_OK)
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
}

/* What a call site remembers in fn_extra. */
typedef struct CallSite {
  bool valid;
  uint64 epoch;      /* the snapshot epoch when `calendar` was selected */
  uint64 generation; /* and cache_generation */
  text* name;
  text* code;
  const tce_calendar* calendar; /* valid while `generation` is cache_generation */
  int entry;
  bool has_working_weekday;
  /* The years of its holidays, [horizon_first, horizon_last] (none without
   * holidays), outside which a day gets the warning of warn_outside_years. */
  bool has_horizon;
  int32_t horizon_first, horizon_last;
  /* The statement (start and transaction) in which this site's calendar was
   * last found outside its years, so that later rows skip the lookup. */
  TimestampTz seen_statement;
  LocalTransactionId seen_transaction;
  char entry_code[9];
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

/* True when `code` begins with a blank and holds more than blanks: the engine
 * takes the first calendar for it, as the exports do, where the extension names
 * it unknown unless the calendar's own code is blank. */
static bool blank_then_more(const text* code) {
  const char* bytes = VARDATA_ANY(code);
  Size length = VARSIZE_ANY_EXHDR(code);
  if (length == 0 || bytes[0] != ' ') return false;
  for (Size i = 1; i < length; ++i)
    if (bytes[i] != ' ') return true;
  return false;
}

/* The calendar `code` of the stored calendar `name` (its engine calendar and
 * entry), or an error. */
static CallSite* calendar_for(FunctionCallInfo fcinfo, text* name, text* code) {
  CallSite* site = fcinfo->flinfo->fn_extra;
  uint64 epoch = current_epoch();
  Calendar* calendar;
  bool pushed = false;
  tce_status status;
  int entry = 0;
  tce_entry_info info;

  if (site == NULL) {
    site = MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof(CallSite));
    fcinfo->flinfo->fn_extra = site;
  }
  if (site->valid && site->epoch == epoch && site->generation == cache_generation &&
      same_text(site->name, name) && same_text(site->code, code))
    return site;

  site->valid = false;
  /* A read needs a snapshot: the transaction's when no statement set one. */
  if (!ActiveSnapshotSet()) {
    PushActiveSnapshot(GetTransactionSnapshot());
    pushed = true;
  }
  calendar = visible_calendar(name, epoch);
  if (calendar == NULL) {
    char* names = calendar_names();
    if (pushed) PopActiveSnapshot();
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("calendar \"%s\" does not exist", shown_text(name)),
                    errdetail("The stored calendars are: %s.", names),
                    errhint("Store it with tallycal.load_calendar().")));
  }
  if (pushed) PopActiveSnapshot();

  if (calendar->size < HEADER_SIZE || calendar->size > MAX_IMAGE_SIZE)
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("calendar \"%s\" is not a calendar file (%u bytes)", shown_text(name),
                           (unsigned)calendar->size)));
  if (calendar->engine == NULL) open_engine(calendar);
  status = tce_select(calendar->engine, VARDATA_ANY(code), VARSIZE_ANY_EXHDR(code), &entry);
  if (status == TCE_OK || status == TCE_HOLIDAYS_OUTSIDE) {
    tce_entry(calendar->engine, entry, &info);
    if (info.code[0] != '\0' && blank_then_more(code)) status = TCE_UNKNOWN_CODE;
  }
  switch (status) {
    case TCE_OK:
      break;
    case TCE_UNKNOWN_CODE: {
      char codes[8 * 10 + 1];
      tce_codes(calendar->engine, 0, codes, sizeof codes);
      ereport(ERROR,
              (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
               errmsg("calendar \"%s\" has no code \"%s\"", shown_text(name), shown_text(code)),
               errdetail("Its codes are: %s.", codes[0] != '\0' ? codes : "none")));
      break;
    }
    case TCE_HOLIDAYS_OUTSIDE:
      ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                      errmsg("calendar \"%s\" code \"%s\" has holidays outside its image",
                             shown_text(name), shown_text(code)),
                      errhint("Store a corrected image with tallycal.load_calendar().")));
      break;
    default:
      ereport(ERROR,
              (errcode(ERRCODE_INTERNAL_ERROR),
               errmsg("tallycal: selecting a calendar failed: %s", tce_status_text(status))));
  }
  site->calendar = calendar->engine;
  site->entry = entry;
  site->has_working_weekday = info.has_working_weekday != 0;
  site->has_horizon = info.has_holidays != 0;
  site->horizon_first = info.horizon_first;
  site->horizon_last = info.horizon_last;
  site->seen_statement = 0;
  site->seen_transaction = InvalidLocalTransactionId;
  memcpy(site->entry_code, info.code, sizeof site->entry_code);
  site->name = copy_text(fcinfo->flinfo->fn_mcxt, name, site->name);
  site->code = copy_text(fcinfo->flinfo->fn_mcxt, code, site->code);
  site->epoch = epoch;
  site->generation = cache_generation;
  site->valid = true;
  return site;
}

/* ---- the holiday horizon --------------------------------------------------- */

/* The calendars (stored name and code) warned of in the current statement, as
 * the tool warns once a run and Python once a call: each backend keeps its own
 * list, so no state is shared. */
static TimestampTz warned_statement = 0;
static LocalTransactionId warned_transaction = InvalidLocalTransactionId;
static List* warned_calendars = NIL; /* of char*, in TopMemoryContext */

/* The warning of the tool for a day outside the years of a calendar's holidays:
 * `calendar "DE" lists holidays from 1995 to 2060 only; outside those years
 * every working weekday counts`, once a statement for each stored calendar and
 * code. */
static void warn_outside_years(CallSite* cal) {
  TimestampTz statement = GetCurrentStatementStartTimestamp();
  LocalTransactionId transaction = MyProc->lxid;
  StringInfoData key, quoted;
  ListCell* cell;
  int first_year, last_year, month, day;

  /* A parallel worker is quiet: each would warn on its own, as many times as the
   * plan starts workers; the leader warns of the rows it computes. */
  if (IsParallelWorker()) return;
  /* This site has warned, or found the warning given, in this statement. */
  if (cal->seen_statement == statement && cal->seen_transaction == transaction) return;
  cal->seen_statement = statement;
  cal->seen_transaction = transaction;
  if (statement != warned_statement || transaction != warned_transaction) {
    list_free_deep(warned_calendars);
    warned_calendars = NIL;
    warned_statement = statement;
    warned_transaction = transaction;
  }
  initStringInfo(&key);
  appendBinaryStringInfo(&key, VARDATA_ANY(cal->name), VARSIZE_ANY_EXHDR(cal->name));
  appendStringInfoChar(&key, '\0');
  appendStringInfoString(&key, cal->entry_code);
  foreach (cell, warned_calendars) {
    const char* seen = lfirst(cell);
    if (memcmp(seen, key.data, key.len + 1) == 0) return;
  }
  {
    MemoryContext old = MemoryContextSwitchTo(TopMemoryContext);
    char* kept = palloc(key.len + 1);
    memcpy(kept, key.data, key.len + 1);
    warned_calendars = lappend(warned_calendars, kept);
    MemoryContextSwitchTo(old);
  }
  tce_date_of(cal->horizon_first, &first_year, &month, &day);
  tce_date_of(cal->horizon_last, &last_year, &month, &day);
  /* The code as the tool quotes it: `"` and `\` escaped, other bytes as \xNN. */
  initStringInfo(&quoted);
  for (const unsigned char* c = (const unsigned char*)cal->entry_code; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\')
      appendStringInfo(&quoted, "\\%c", *c);
    else if (*c < 0x20 || *c >= 0x7F)
      appendStringInfo(&quoted, "\\x%02X", *c);
    else
      appendStringInfoChar(&quoted, (char)*c);
  }
  if (first_year == last_year)
    ereport(WARNING, (errmsg("calendar \"%s\" lists holidays in %d only; outside those years "
                             "every working weekday counts",
                             quoted.data, first_year)));
  else
    ereport(WARNING, (errmsg("calendar \"%s\" lists holidays from %d to %d only; outside those "
                             "years every working weekday counts",
                             quoted.data, first_year, last_year)));
}

/* Warns when the days a call looks at, [lo, hi], reach outside the years of
 * its calendar's holidays. */
static inline void see_days(CallSite* cal, int32_t lo, int32_t hi) {
  if (cal->has_horizon && (lo < cal->horizon_first || hi > cal->horizon_last))
    warn_outside_years(cal);
}

/* The days a count from `from` to `to` looks at: [from, to) or [to, from) (a
 * count that ends on 1 January looks at no day of that year). */
static void see_count(CallSite* cal, int32_t from, int32_t to) {
  if (from == to)
    see_days(cal, from, from);
  else
    see_days(cal, Min(from, to), Max(from, to) - 1);
}

/* ---- working-day functions -------------------------------------------------- */

/* A status of the engine that no valid call gives. */
static void engine_failed(tce_status status) {
  if (status == TCE_NO_MEMORY)
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
  ereport(ERROR, (errcode(ERRCODE_INTERNAL_ERROR),
                  errmsg("tallycal: the engine failed: %s", tce_status_text(status))));
}

PG_FUNCTION_INFO_V1(tallycal_workdays);
Datum tallycal_workdays(PG_FUNCTION_ARGS) {
  CallSite* cal = calendar_for(fcinfo, PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1));
  int32_t from = units_of_date(PG_GETARG_DATEADT(2));
  int32_t to = units_of_date(PG_GETARG_DATEADT(3));
  int64_t count = 0;
  tce_status status = tce_count(cal->calendar, cal->entry, from, to, &count);
  if (status != TCE_OK) engine_failed(status);
  see_count(cal, from, to);
  PG_RETURN_INT32((int32)count);
}

/* workdays(calendar, code, from, to, inclusive): with inclusive, as NETWORKDAYS
 * and `tallycal dif --inclusive`: [from, to] for from <= to, minus [to, from]
 * else. */
PG_FUNCTION_INFO_V1(tallycal_workdays_inclusive);
Datum tallycal_workdays_inclusive(PG_FUNCTION_ARGS) {
  CallSite* cal = calendar_for(fcinfo, PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1));
  int32_t from = units_of_date(PG_GETARG_DATEADT(2));
  int32_t to = units_of_date(PG_GETARG_DATEADT(3));
  int64_t count = 0;
  tce_status status = PG_GETARG_BOOL(4)
                          ? tce_count_inclusive(cal->calendar, cal->entry, from, to, &count)
                          : tce_count(cal->calendar, cal->entry, from, to, &count);
  if (status != TCE_OK) engine_failed(status);
  if (PG_GETARG_BOOL(4))
    see_days(cal, Min(from, to), Max(from, to));
  else
    see_count(cal, from, to);
  PG_RETURN_INT32((int32)count);
}

PG_FUNCTION_INFO_V1(tallycal_is_workday);
Datum tallycal_is_workday(PG_FUNCTION_ARGS) {
  CallSite* cal = calendar_for(fcinfo, PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1));
  int yes = 0;
  int32_t day = units_of_date(PG_GETARG_DATEADT(2));
  tce_status status = tce_is_working_day(cal->calendar, cal->entry, day, &yes);
  if (status != TCE_OK) engine_failed(status);
  see_days(cal, day, day);
  PG_RETURN_BOOL(yes != 0);
}

static Datum move(FunctionCallInfo fcinfo, int direction) {
  text* name = PG_GETARG_TEXT_PP(0);
  text* code = PG_GETARG_TEXT_PP(1);
  CallSite* cal = calendar_for(fcinfo, name, code);
  DateADT date = PG_GETARG_DATEADT(2);
  int32 count = PG_GETARG_INT32(3);
  int32_t day = units_of_date(date);
  int32_t moved = 0;
  char what[160];

  if (count < -32767 || count > 32767)
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                    errmsg("count %d is outside -32767 to 32767", count)));
  if (!cal->has_working_weekday)
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("calendar \"%s\" code \"%s\" has no working weekday", shown_text(name),
                           shown_text(code))));
  snprintf(what, sizeof what, "the day %d working days %s %s", count,
           direction > 0 ? "after" : "before",
           DatumGetCString(DirectFunctionCall1(date_out, DateADTGetDatum(date))));
  if (tce_move(cal->calendar, cal->entry, day, count, direction, &moved) != TCE_OK)
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("%s lies outside 1900-01-01 to 9999-12-31", what),
                    errdetail("A move also has no result when the calendar's holidays leave no "
                              "working day to reach.")));
  see_days(cal, Min(day, moved), Max(day, moved));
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

/* ---- the conventions, with the tallycal command's results ------------------- */

static const char* const convention_names[] = {"following", "preceding", "modified-following",
                                               "modified-preceding"};

/* roll(calendar, code, d, convention): d rolled onto a working day. */
PG_FUNCTION_INFO_V1(tallycal_roll);
Datum tallycal_roll(PG_FUNCTION_ARGS) {
  CallSite* cal = calendar_for(fcinfo, PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1));
  DateADT date = PG_GETARG_DATEADT(2);
  char* convention = text_to_cstring(PG_GETARG_TEXT_PP(3));
  int32_t day = units_of_date(date), rolled = 0;
  int which = -1;
  tce_status status;

  for (int i = 0; i < 4; ++i)
    if (strcmp(convention, convention_names[i]) == 0) which = i;
  if (which < 0)
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("convention \"%s\" is not one of following, preceding, "
                           "modified-following, modified-preceding",
                           shown_input(convention, (int)strlen(convention)))));
  status = tce_roll(cal->calendar, cal->entry, day, which, &rolled);
  if (status == TCE_NO_RESULT) {
    const char* shown = DatumGetCString(DirectFunctionCall1(date_out, DateADTGetDatum(date)));
    if (which == TCE_FOLLOWING)
      ereport(ERROR,
              (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
               errmsg("no working day on or after %s (the dates end at 9999-12-31)", shown)));
    if (which == TCE_PRECEDING)
      ereport(ERROR,
              (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
               errmsg("no working day on or before %s (the dates begin at 1900-01-01)", shown)));
    ereport(ERROR,
            (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
             errmsg("no working day from 1900-01-01 to 9999-12-31, before or after %s", shown)));
  }
  if (status != TCE_OK) engine_failed(status);
  see_days(cal, Min(day, rolled), Max(day, rolled));
  PG_RETURN_DATEADT(date_of_units(rolled, "the rolled day"));
}

/* nth(calendar, code, year, month, n): the n-th working day of the month from
 * its first (n > 0) or its last (n < 0), as `tallycal nth`. */
PG_FUNCTION_INFO_V1(tallycal_nth);
Datum tallycal_nth(PG_FUNCTION_ARGS) {
  CallSite* cal = calendar_for(fcinfo, PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1));
  int32 year = PG_GETARG_INT32(2), month = PG_GETARG_INT32(3), n = PG_GETARG_INT32(4);
  int32_t day = 0;
  int64_t working = 0;
  tce_status status;

  if (year < 1900 || year > 9999 || month < 1 || month > 12)
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("month %d-%d is outside 1900-01 to 9999-12", year, month)));
  if (n == 0 || n < -32767 || n > 32767)
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                    errmsg("n %d is not a whole number from 1 to 32767 or -32767 to -1", n)));
  status = tce_nth(cal->calendar, cal->entry, n, year, month, &day, &working);
  if (status == TCE_NO_RESULT)
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("%04d-%02d has " INT64_FORMAT " working days, fewer than %d", year,
                           month, (int64)working, n < 0 ? -n : n)));
  if (status != TCE_OK) engine_failed(status);
  see_days(cal, day, day);
  PG_RETURN_DATEADT(date_of_units(day, "the day found"));
}

/* ---- conversions ------------------------------------------------------------ */

PG_FUNCTION_INFO_V1(tallycal_sql_to_units);
Datum tallycal_sql_to_units(PG_FUNCTION_ARGS) {
  text* t = PG_GETARG_TEXT_PP(0);
  int32_t units = 0;
  if (tce_sql_to_units(VARDATA_ANY(t), VARSIZE_ANY_EXHDR(t), &units) != TCE_OK) PG_RETURN_NULL();
  PG_RETURN_INT32(units);
}

PG_FUNCTION_INFO_V1(tallycal_art_to_units);
Datum tallycal_art_to_units(PG_FUNCTION_ARGS) {
  text* t = PG_GETARG_TEXT_PP(0);
  int32_t units = 0;
  if (tce_art_to_units(VARDATA_ANY(t), VARSIZE_ANY_EXHDR(t), &units) != TCE_OK) PG_RETURN_NULL();
  PG_RETURN_INT32(units);
}

static int32_t day_number_arg(FunctionCallInfo fcinfo) {
  int32 units = PG_GETARG_INT32(0);
  if (units < first_day_units() || units > last_day_units())
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("day number %d is outside %d (1900-01-01) to %d (9999-12-31)", units,
                           first_day_units(), last_day_units())));
  return units;
}

PG_FUNCTION_INFO_V1(tallycal_units_to_sql);
Datum tallycal_units_to_sql(PG_FUNCTION_ARGS) {
  char out[16];
  int length = tce_units_to_sql(day_number_arg(fcinfo), out);
  PG_RETURN_TEXT_P(cstring_to_text_with_len(out, length));
}

PG_FUNCTION_INFO_V1(tallycal_units_to_art);
Datum tallycal_units_to_art(PG_FUNCTION_ARGS) {
  char out[16];
  int length = tce_units_to_art(day_number_arg(fcinfo), out);
  PG_RETURN_TEXT_P(cstring_to_text_with_len(out, length));
}

/* ---- calendar files and the table ------------------------------------------- */

/* Lines of a malloc'd text of the engine (freed here) as a text[]. */
static ArrayType* lines_array(char* messages, int count) {
  Datum* items;
  char *copy, *line;
  int n = 0;

  if (count <= 0 || messages == NULL) {
    tce_free(messages);
    return construct_empty_array(TEXTOID);
  }
  copy = pstrdup(messages);
  tce_free(messages);
  items = palloc(sizeof(Datum) * count);
  for (line = copy; line != NULL && n < count; ++n) {
    char* end = strchr(line, '\n');
    if (end != NULL) *end = '\0';
    items[n] = PointerGetDatum(cstring_to_text(line));
    line = end != NULL ? end + 1 : NULL;
  }
  return construct_array(items, n, TEXTOID, -1, false, TYPALIGN_INT);
}

/* The problems that `tallycal calendar check` reports for the image, as text[]
 * (empty when there is none). */
PG_FUNCTION_INFO_V1(tallycal_calendar_problems);
Datum tallycal_calendar_problems(PG_FUNCTION_ARGS) {
  bytea* image = PG_GETARG_BYTEA_PP(0);
  char* messages = NULL;
  int count = 0;
  tce_status status = tce_check_bytes((const uint8_t*)VARDATA_ANY(image), VARSIZE_ANY_EXHDR(image),
                                      -1, &messages, &count, NULL);
  if (status != TCE_OK) engine_failed(status);
  PG_RETURN_ARRAYTYPE_P(lines_array(messages, count));
}

/* True when the checks find no problem that refuses the image (notes aside):
 * what load_calendar stores without force. The table's check constraint. */
PG_FUNCTION_INFO_V1(tallycal_image_is_valid);
Datum tallycal_image_is_valid(PG_FUNCTION_ARGS) {
  bytea* image = PG_GETARG_BYTEA_PP(0);
  char* messages = NULL;
  int refusing = 0;
  tce_status status = tce_check_bytes((const uint8_t*)VARDATA_ANY(image), VARSIZE_ANY_EXHDR(image),
                                      -1, &messages, NULL, &refusing);
  tce_free(messages);
  if (status != TCE_OK) engine_failed(status);
  PG_RETURN_BOOL(refusing == 0);
}

/* ---- the shipped calendars ----------------------------------------------- */

/* The shipped calendars are installed with the extension, one source a code
 * (CODE.toml), in the server's share folder; messages name them by this folder
 * and the file's name. */
#define SHIPPED_FOLDER "tallycal_calendars"
#define MAX_SHIPPED_SOURCE (16 * 1024 * 1024)

/* The shipped calendars known to a compile: their folder, their codes (read before
 * the engine is called, since the loader below may not raise an error through
 * it) and the text of the one read last. */
typedef struct Shipped {
  char folder[MAXPGPATH];
  char** codes;
  int count;
  char* joined; /* the codes, joined by ", " */
  char file_name[64];
  char* text; /* malloc'd: the loader runs inside the engine */
  char why[256];
} Shipped;

static bool shipped_is_source(const char* name) {
  size_t n = strlen(name);
  return n > 5 && strcmp(name + n - 5, ".toml") == 0 &&
         !(n > 11 && strcmp(name + n - 11, ".peers.toml") == 0);
}

static int compare_codes(const void* a, const void* b) {
  return strcmp(*(char* const*)a, *(char* const*)b);
}

/* The folder and the sorted codes of the shipped calendars (none when the
 * folder is missing). */
static void shipped_open(Shipped* shipped) {
  char share[MAXPGPATH];
  DIR* dir;
  struct dirent* entry;
  int capacity = 64;
  StringInfoData joined;
  memset(shipped, 0, sizeof *shipped);
  get_share_path(my_exec_path, share);
  snprintf(shipped->folder, sizeof shipped->folder, "%s/extension/%s", share, SHIPPED_FOLDER);
  shipped->codes = palloc(sizeof(char*) * capacity);
  dir = AllocateDir(shipped->folder);
  while (dir != NULL && (entry = ReadDirExtended(dir, shipped->folder, DEBUG1)) != NULL) {
    if (!shipped_is_source(entry->d_name) || strlen(entry->d_name) > 8 + 5) continue;
    if (shipped->count == capacity) {
      capacity *= 2;
      shipped->codes = repalloc(shipped->codes, sizeof(char*) * capacity);
    }
    shipped->codes[shipped->count++] = pnstrdup(entry->d_name, strlen(entry->d_name) - 5);
  }
  if (dir != NULL) FreeDir(dir);
  qsort(shipped->codes, shipped->count, sizeof(char*), compare_codes);
  initStringInfo(&joined);
  for (int i = 0; i < shipped->count; ++i) {
    appendStringInfo(&joined, "%s%s", i > 0 ? ", " : "", shipped->codes[i]);
  }
  shipped->joined = joined.data;
}

static bool shipped_has(const Shipped* shipped, const char* code) {
  for (int i = 0; i < shipped->count; ++i) {
    if (strcmp(shipped->codes[i], code) == 0) return true;
  }
  return false;
}

/* The engine's loader of shipped calendars: reads CODE.toml of a code that the
 * folder holds. It runs inside the engine, so it uses only the C library. */
static int shipped_load(void* user_data, const char* code, const char** file_name,
                        const char** text, size_t* length, const char** message) {
  Shipped* shipped = user_data;
  char path[MAXPGPATH];
  FILE* f;
  size_t size = 0, got;
  free(shipped->text);
  shipped->text = NULL;
  if (!shipped_has(shipped, code)) {
    *message = shipped->joined;
    return 0;
  }
  snprintf(path, sizeof path, "%s/%s.toml", shipped->folder, code);
  f = fopen(path, "rb");
  if (f != NULL) {
    shipped->text = malloc(MAX_SHIPPED_SOURCE + 1);
    if (shipped->text != NULL) {
      while (size <= MAX_SHIPPED_SOURCE &&
             (got = fread(shipped->text + size, 1, MAX_SHIPPED_SOURCE + 1 - size, f)) > 0) {
        size += got;
      }
    }
    fclose(f);
  }
  if (f == NULL || shipped->text == NULL || size > MAX_SHIPPED_SOURCE) {
    snprintf(shipped->why, sizeof shipped->why, "%s",
             f == NULL               ? strerror(errno)
             : shipped->text == NULL ? "out of memory"
                                     : "too long");
    *message = shipped->why;
    return -1;
  }
  snprintf(shipped->file_name, sizeof shipped->file_name, "%s/%s.toml", SHIPPED_FOLDER, code);
  *file_name = shipped->file_name;
  *text = shipped->text;
  *length = size;
  return 1;
}

/* The number of make-up working days of every entry of a calendar. */
static size_t make_up_days_of(const tce_calendar* calendar) {
  size_t all = 0;
  for (int entry = 0; entry < 8; ++entry) {
    size_t total = 0;
    if (tce_make_up_days(calendar, entry, INT32_MIN, INT32_MAX, NULL, 0, &total) == TCE_OK)
      all += total;
  }
  return all;
}

/* tce_open_source of a source named `file_name`, includes refused and the
 * shipped calendars it takes sets of read from their folder. */
static tce_status open_source_shipped(const char* source, size_t length, const char* file_name,
                                      tce_calendar** made, char** messages) {
  Shipped shipped;
  tce_status status;
  shipped_open(&shipped);
  status = tce_open_source_shipped(source, length, file_name, NULL, NULL, shipped_load, &shipped,
                                   made, messages);
  free(shipped.text);
  return status;
}

/* The calendar file that `tallycal calendar build` makes of a calendar source
 * (holidays on rest days left out, which a WARNING says unless `quiet`), as
 * bytea. A source that includes a file is refused: the server reads no files for
 * it, but for the shipped calendars whose sets it takes (shipped = [...]). With
 * `as_file` a source with what a calendar file cannot hold (make-up working
 * days, working hours) is refused, as the build refuses it; without, its image
 * leaves them out (the image that load_source stores beside such a source, which
 * answers them). Errors name the source `file_name`
 * with their line and column. */
static bytea* compile_text(const char* source, size_t length, const char* file_name, bool quiet,
                           bool as_file) {
  tce_calendar* made = NULL;
  char* messages = NULL;
  bytea* volatile out = NULL;
  tce_status status = open_source_shipped(source, length, file_name, &made, &messages);
  char* copy = messages != NULL ? pstrdup(messages) : NULL;
  tce_free(messages);
  if (status == TCE_SOURCE_ERROR) {
    char* first = copy != NULL ? pstrdup(copy) : "no calendar";
    char* end = strchr(first, '\n');
    if (end != NULL) *end = '\0';
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("calendar source is refused: %s", first),
                    end != NULL ? errdetail("%s", copy) : 0));
  }
  if (status != TCE_OK) engine_failed(status);
  /* The calendar is the engine's: ended however the rest goes. */
  PG_TRY();
  {
    size_t size = 0;
    const uint8_t* bytes = tce_bytes(made, &size);
    if (as_file) {
      for (int entry = 0; entry < 8; ++entry) {
        if (tce_has_hours(made, entry)) {
          tce_entry_info info;
          tce_entry(made, entry, &info);
          ereport(ERROR,
                  (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                   errmsg("calendar source is refused: calendar \"%s\" has working hours, which "
                          "a calendar file cannot hold",
                          info.code),
                   errhint("Store the source itself with tallycal.load_source() (a shipped "
                           "calendar with tallycal.load_shipped()).")));
        }
      }
    }
    if (as_file && make_up_days_of(made) > 0)
      ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                      errmsg("calendar source is refused: its calendars have make-up working days, "
                             "which a calendar file cannot hold"),
                      errhint("Store the source itself with tallycal.load_source().")));
    for (char* line = quiet ? NULL : copy; line != NULL;) {
      char* end = strchr(line, '\n');
      if (end != NULL) *end = '\0';
      ereport(WARNING, (errmsg("%s", line)));
      line = end != NULL ? end + 1 : NULL;
    }
    out = palloc(VARHDRSZ + size);
    SET_VARSIZE(out, VARHDRSZ + size);
    memcpy(VARDATA(out), bytes, size);
  }
  PG_FINALLY();
  { tce_close(made); }
  PG_END_TRY();
  return out;
}

/* The source of the shipped calendar `code` (any case), palloc'd, and the name
 * its messages give it; an unknown code is an error naming the shipped codes. */
static char* shipped_source_of(text* code_text, size_t* length, char** file_name) {
  char* code = pnstrdup(VARDATA_ANY(code_text), VARSIZE_ANY_EXHDR(code_text));
  Shipped shipped;
  const char* found_name = NULL;
  const char* source = NULL;
  const char* message = NULL;
  int found;
  char* copy;
  for (char* c = code; *c != '\0'; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 'a' + 'A');
  }
  shipped_open(&shipped);
  found = shipped_load(&shipped, code, &found_name, &source, length, &message);
  if (found == 0) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("no shipped calendar \"%s\"", shown_text(code_text)),
                    errdetail("The shipped calendars are: %s.",
                              shipped.count > 0 ? shipped.joined : "none")));
  }
  if (found < 0) {
    ereport(ERROR, (errcode(ERRCODE_UNDEFINED_FILE),
                    errmsg("cannot read shipped calendar \"%s\": %s", code, message)));
  }
  copy = pnstrdup(source, *length);
  free(shipped.text);
  *file_name = pstrdup(found_name);
  return copy;
}

/* The calendar file of the shipped calendar `code` (any case), compiled from its
 * source as compile_source compiles a source, and refused as it is for make-up
 * working days; what the build says of it (the holidays on rest days it leaves
 * out) is the catalogue's, not the caller's, so it is not told. */
PG_FUNCTION_INFO_V1(tallycal_compile_shipped);
Datum tallycal_compile_shipped(PG_FUNCTION_ARGS) {
  size_t length = 0;
  char* file_name = NULL;
  char* source = shipped_source_of(PG_GETARG_TEXT_PP(0), &length, &file_name);
  PG_RETURN_BYTEA_P(compile_text(source, length, file_name, true, true));
}

/* The image load_shipped stores beside the shipped calendar's source: as
 * compile_shipped's, make-up working days left out (the stored source answers
 * them). */
PG_FUNCTION_INFO_V1(tallycal_shipped_image);
Datum tallycal_shipped_image(PG_FUNCTION_ARGS) {
  size_t length = 0;
  char* file_name = NULL;
  char* source = shipped_source_of(PG_GETARG_TEXT_PP(0), &length, &file_name);
  PG_RETURN_BYTEA_P(compile_text(source, length, file_name, true, false));
}

/* The source text of the shipped calendar `code` (any case). */
PG_FUNCTION_INFO_V1(tallycal_shipped_source);
Datum tallycal_shipped_source(PG_FUNCTION_ARGS) {
  size_t length = 0;
  char* file_name = NULL;
  char* source = shipped_source_of(PG_GETARG_TEXT_PP(0), &length, &file_name);
  PG_RETURN_TEXT_P(cstring_to_text_with_len(source, (int)length));
}

/* The codes of the shipped calendars, sorted, as text[]. */
PG_FUNCTION_INFO_V1(tallycal_shipped_codes);
Datum tallycal_shipped_codes(PG_FUNCTION_ARGS) {
  Shipped shipped;
  Datum* items;
  shipped_open(&shipped);
  items = palloc(sizeof(Datum) * (shipped.count > 0 ? shipped.count : 1));
  for (int i = 0; i < shipped.count; ++i) {
    items[i] = PointerGetDatum(cstring_to_text(shipped.codes[i]));
  }
  PG_RETURN_ARRAYTYPE_P(construct_array(items, shipped.count, TEXTOID, -1, false, TYPALIGN_INT));
}

/* The row of shipped_calendars() for the shipped calendar `code`. */
static void put_shipped_row(ReturnSetInfo* rsinfo, const char* code) {
  text* code_text = cstring_to_text(code);
  size_t length = 0;
  char* file_name = NULL;
  char* source = shipped_source_of(code_text, &length, &file_name);
  tce_calendar* made = NULL;
  char* messages = NULL;
  tce_status status = open_source_shipped(source, length, file_name, &made, &messages);
  Datum values[5];
  bool nulls[5] = {false, true, true, true, true};
  int entry = 0;
  tce_entry_info info;
  const char* name = NULL;
  const char* as_of = NULL;
  int32_t as_of_units = 0;

  if (status != TCE_OK) {
    char* first = messages != NULL ? pstrdup(messages) : pstrdup(tce_status_text(status));
    char* end = strchr(first, '\n');
    tce_free(messages);
    if (end != NULL) *end = '\0';
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("shipped calendar \"%s\" is refused: %s", code, first)));
  }
  tce_free(messages);
  /* Nothing below raises an error: the calendar is ended at the end. */
  if (tce_select(made, code, strlen(code), &entry) != TCE_OK) entry = 0;
  tce_entry(made, entry, &info);
  tce_describe(made, entry, &name, &as_of);
  values[0] = PointerGetDatum(code_text);
  if (name[0] != '\0') {
    values[1] = PointerGetDatum(cstring_to_text(name));
    nulls[1] = false;
  }
  if (info.has_holidays) {
    int year, month, day;
    tce_date_of(info.first_holiday, &year, &month, &day);
    values[2] = Int32GetDatum(year);
    tce_date_of(info.last_holiday, &year, &month, &day);
    values[3] = Int32GetDatum(year);
    nulls[2] = nulls[3] = false;
  }
  if (as_of[0] != '\0' && tce_sql_to_units(as_of, strlen(as_of), &as_of_units) == TCE_OK &&
      as_of_units >= first_day_units() && as_of_units <= last_day_units()) {
    int year, month, day;
    tce_date_of(as_of_units, &year, &month, &day);
    if (tce_is_gregorian_date(year, month, day)) {
      values[4] = DateADTGetDatum(date2j(year, month, day) - POSTGRES_EPOCH_JDATE);
      nulls[4] = false;
    }
  }
  tce_close(made);
  tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
}

/* shipped_calendars(): (code, name, first_year, last_year, as_of) of each
 * shipped calendar, sorted by code, as `tallycal calendar list` gives them: its
 * calendar of that code (else its first), the years of its holidays as the
 * built file keeps them, its [about]'s as_of; null for what it lacks. A source
 * that does not compile is an error, as it is for load_shipped. */
PG_FUNCTION_INFO_V1(tallycal_shipped_calendars);
Datum tallycal_shipped_calendars(PG_FUNCTION_ARGS) {
  ReturnSetInfo* rsinfo = (ReturnSetInfo*)fcinfo->resultinfo;
  Shipped shipped;
  shipped_open(&shipped);
  InitMaterializedSRF(fcinfo, 0);
  for (int i = 0; i < shipped.count; ++i) put_shipped_row(rsinfo, shipped.codes[i]);
  return (Datum)0;
}

/* The calendar file that `tallycal calendar build` makes of a calendar source,
 * as compile_text makes it, a source with make-up working days refused. */
PG_FUNCTION_INFO_V1(tallycal_compile_source);
Datum tallycal_compile_source(PG_FUNCTION_ARGS) {
  text* source = PG_GETARG_TEXT_PP(0);
  PG_RETURN_BYTEA_P(
      compile_text(VARDATA_ANY(source), VARSIZE_ANY_EXHDR(source), "source", false, true));
}

/* The image load_source stores beside a source: compile_source's, make-up
 * working days left out (the stored source answers them). */
PG_FUNCTION_INFO_V1(tallycal_source_image);
Datum tallycal_source_image(PG_FUNCTION_ARGS) {
  text* source = PG_GETARG_TEXT_PP(0);
  PG_RETURN_BYTEA_P(
      compile_text(VARDATA_ANY(source), VARSIZE_ANY_EXHDR(source), "source", false, false));
}

/* holidays(calendar, code, from, to): the holidays of a stored calendar in
 * [from, to], (day, name); the names are a stored source's, null for a
 * calendar stored as a file. */
PG_FUNCTION_INFO_V1(tallycal_holidays);
Datum tallycal_holidays(PG_FUNCTION_ARGS) {
  CallSite* cal = calendar_for(fcinfo, PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1));
  int32_t from = units_of_date(PG_GETARG_DATEADT(2));
  int32_t to = units_of_date(PG_GETARG_DATEADT(3));
  ReturnSetInfo* rsinfo = (ReturnSetInfo*)fcinfo->resultinfo;
  size_t total = 0;
  tce_holiday* days;
  tce_status status = tce_holidays(cal->calendar, cal->entry, from, to, NULL, 0, &total);

  if (status != TCE_OK) engine_failed(status);
  days = palloc(sizeof(tce_holiday) * (total > 0 ? total : 1));
  status = tce_holidays(cal->calendar, cal->entry, from, to, days, total, &total);
  if (status != TCE_OK) engine_failed(status);
  InitMaterializedSRF(fcinfo, 0);
  for (size_t i = 0; i < total; ++i) {
    Datum values[2];
    bool nulls[2] = {false, days[i].name == NULL};
    values[0] = DateADTGetDatum(date_of_units(days[i].day, "a holiday"));
    values[1] = days[i].name != NULL ? PointerGetDatum(cstring_to_text(days[i].name)) : (Datum)0;
    tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
  }
  return (Datum)0;
}

/* ---- working hours ---------------------------------------------------------- */

/* A timestamptz counts microseconds from 2000-01-01 00:00:00 UTC; the engine's
 * instants count seconds from 1970-01-01T00:00:00Z. */
#define UNIX_TO_POSTGRES_SECONDS INT64CONST(946684800)
/* The longest duration taken, in microseconds: some 36,000 years. */
#define MAX_DURATION (INT64CONST(1) << 60)

/* The calendar of a call on instants: its stored calendar and code, which must
 * have working hours (only a stored source gives them: the image holds none). */
static const CallSite* hours_calendar_for(FunctionCallInfo fcinfo) {
  text* name = PG_GETARG_TEXT_PP(0);
  text* code = PG_GETARG_TEXT_PP(1);
  CallSite* cal = calendar_for(fcinfo, name, code);
  if (!tce_has_hours(cal->calendar, cal->entry))
    ereport(
        ERROR,
        (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
         errmsg("calendar \"%s\" code \"%s\" has no working hours", shown_text(name),
                shown_text(code)),
         errhint("A calendar file holds no hours: store the calendar's source with "
                 "tallycal.load_source(), or a shipped exchange with tallycal.load_shipped().")));
  return cal;
}

static char* shown_timestamptz(TimestampTz t) {
  return DatumGetCString(DirectFunctionCall1(timestamptz_out, TimestampTzGetDatum(t)));
}

static void outside_hours(TimestampTz t) {
  ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                  errmsg("time %s is outside the calendar's hours", shown_timestamptz(t)),
                  errdetail("Working hours apply to the days 1900-01-01 to 2099-12-31 of the "
                            "calendar's time zone.")));
}

/* An instant: its whole seconds (rounded down) and the microseconds after them;
 * an error outside the calendar's hours. The hours open and close on whole
 * seconds, so the calendar is open or closed throughout each second. */
static int64_t seconds_of(const CallSite* cal, TimestampTz t, int64* fraction) {
  int64_t seconds, first = 0, last = 0;
  if (TIMESTAMP_NOT_FINITE(t)) outside_hours(t);
  seconds = (int64_t)(t / USECS_PER_SEC) + UNIX_TO_POSTGRES_SECONDS;
  *fraction = t % USECS_PER_SEC;
  if (*fraction < 0) {
    *fraction += USECS_PER_SEC;
    --seconds;
  }
  /* The range: the engine's answer for the second itself, and for a time within
   * a second for the next one too (the last instant of the hours is whole). */
  if (tce_hours_range(cal->calendar, cal->entry, &first, &last) != TCE_OK || seconds < first ||
      seconds > last || (*fraction > 0 && seconds + 1 > last))
    outside_hours(t);
  return seconds;
}

static TimestampTz timestamptz_of(int64_t seconds, int64 fraction);

/* The instant of argument `argno`: a timestamptz as it is; a timestamp (without
 * time zone) is a local time of the calendar's zone, read by the calendar's rule
 * (in a skipped hour the first instant after the gap, in a repeated hour its
 * first occurrence), never in the session's TimeZone. */
static TimestampTz instant_arg(FunctionCallInfo fcinfo, const CallSite* cal, int argno) {
  Timestamp local;
  int64_t seconds, first = 0, next = 0;
  int64 fraction;
  if (get_fn_expr_argtype(fcinfo->flinfo, argno) != TIMESTAMPOID)
    return PG_GETARG_TIMESTAMPTZ(argno);
  local = PG_GETARG_TIMESTAMP(argno);
  if (!TIMESTAMP_NOT_FINITE(local)) {
    seconds = (int64_t)(local / USECS_PER_SEC) + UNIX_TO_POSTGRES_SECONDS;
    fraction = local % USECS_PER_SEC;
    if (fraction < 0) {
      fraction += USECS_PER_SEC;
      --seconds;
    }
    if (tce_local_to_instant(cal->calendar, cal->entry, seconds, &first) == TCE_OK &&
        (fraction == 0 ||
         tce_local_to_instant(cal->calendar, cal->entry, seconds + 1, &next) == TCE_OK)) {
      /* A second in a skipped hour is the instant after the gap, as the next one. */
      return timestamptz_of(first, fraction > 0 && next != first ? fraction : 0);
    }
  }
  ereport(ERROR,
          (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
           errmsg("local time %s is outside the calendar's hours",
                  DatumGetCString(DirectFunctionCall1(timestamp_out, TimestampGetDatum(local)))),
           errdetail("Working hours apply to the days 1900-01-01 to 2099-12-31 of the "
                     "calendar's time zone.")));
  return 0;
}

/* Whether the calendar is open in the second from `seconds` on. */
static bool open_at(const CallSite* cal, int64_t seconds) {
  int yes = 0;
  tce_status status = tce_is_open(cal->calendar, cal->entry, seconds, &yes);
  if (status != TCE_OK) engine_failed(status);
  return yes != 0;
}

static TimestampTz timestamptz_of(int64_t seconds, int64 fraction) {
  return (TimestampTz)((seconds - UNIX_TO_POSTGRES_SECONDS) * USECS_PER_SEC + fraction);
}

/* The error of a question with no answer within the hours: `message` says
 * which. */
static void no_answer(const char* message) {
  ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE), errmsg("%s", message),
                  errdetail("Working hours apply to the days 1900-01-01 to 2099-12-31 of the "
                            "calendar's time zone.")));
}

/* A working duration in microseconds: an interval of hours, minutes and seconds.
 * Days and months have no length in working time (a day of 24 hours, or one of
 * the calendar's working days?), so they are refused rather than guessed. */
static int64 duration_of(const Interval* d) {
  if (d->month != 0 || d->day != 0)
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
             errmsg("duration %s has %s; a working duration is in hours, minutes and seconds",
                    DatumGetCString(DirectFunctionCall1(interval_out, IntervalPGetDatum(d))),
                    d->month != 0 ? "months" : "days"),
             errhint("Write days of working time as hours: interval '24 hours', or "
                     "n * interval '8 hours' for days of 8 hours.")));
  return d->time;
}

static Interval* interval_of(int64 microseconds) {
  Interval* out = palloc0(sizeof(Interval));
  out->time = microseconds;
  return out;
}

/* working_time(calendar, code, start, end): the time the calendar is open in
 * [start, end), negative when end < start, as an interval of hours, minutes and
 * seconds (to the microsecond: within a second the calendar is open or closed
 * throughout). */
PG_FUNCTION_INFO_V1(tallycal_working_time);
Datum tallycal_working_time(PG_FUNCTION_ARGS) {
  const CallSite* cal = hours_calendar_for(fcinfo);
  int64 start_fraction = 0, end_fraction = 0;
  int64_t start = seconds_of(cal, instant_arg(fcinfo, cal, 2), &start_fraction);
  int64_t end = seconds_of(cal, instant_arg(fcinfo, cal, 3), &end_fraction);
  int64_t seconds = 0;
  int64 total;
  tce_status status = tce_working_time(cal->calendar, cal->entry, start, end, &seconds);
  if (status != TCE_OK) engine_failed(status);
  total = seconds * USECS_PER_SEC;
  if (start_fraction > 0 && open_at(cal, start)) total -= start_fraction;
  if (end_fraction > 0 && open_at(cal, end)) total += end_fraction;
  PG_RETURN_INTERVAL_P(interval_of(total));
}

/* The error of a deadline beyond the hours. */
static void no_deadline(TimestampTz t, int64 duration) {
  no_answer(psprintf(
      "the time %s of working time %s %s lies outside the calendar's hours",
      DatumGetCString(DirectFunctionCall1(
          interval_out, IntervalPGetDatum(interval_of(duration < 0 ? -duration : duration)))),
      duration < 0 ? "before" : "after", shown_timestamptz(t)));
}

/* tce_add_working_time, or the error of no answer. */
static int64_t add_seconds(const CallSite* cal, int64_t t, int64_t seconds, TimestampTz asked,
                           int64 duration) {
  int64_t result = 0;
  tce_status status = tce_add_working_time(cal->calendar, cal->entry, t, seconds, &result);
  if (status == TCE_NO_RESULT || status == TCE_BAD_ARGUMENT) no_deadline(asked, duration);
  if (status != TCE_OK) engine_failed(status);
  return result;
}

/* add_working_time(calendar, code, t, d): for d > 0 the earliest u >= t with
 * working time d in [t, u); for d < 0 the latest u <= t with -d in [u, t); t for
 * 0. To the microsecond: the engine counts whole seconds, and the part of a
 * second left over is taken from the first open second reached (the hours open
 * and close on whole seconds, so an open second is open throughout). */
PG_FUNCTION_INFO_V1(tallycal_add_working_time);
Datum tallycal_add_working_time(PG_FUNCTION_ARGS) {
  const CallSite* cal = hours_calendar_for(fcinfo);
  TimestampTz asked = instant_arg(fcinfo, cal, 2);
  int64 duration = duration_of(PG_GETARG_INTERVAL_P(3));
  int64 fraction = 0;
  int64_t t = seconds_of(cal, asked, &fraction);
  bool open_first = fraction > 0 && open_at(cal, t);
  int64_t reached, at = 0;

  if (duration == 0) PG_RETURN_TIMESTAMPTZ(asked);
  /* Far more than the hours' two hundred years (and no overflow below). */
  if (duration > MAX_DURATION || duration < -MAX_DURATION) no_deadline(asked, duration);
  if (duration > 0) {
    /* The working time from the whole second t on. */
    int64 from_t = duration + (open_first ? fraction : 0);
    int64 rest = from_t % USECS_PER_SEC;
    reached = add_seconds(cal, t, from_t / USECS_PER_SEC, asked, duration);
    if (rest == 0) PG_RETURN_TIMESTAMPTZ(timestamptz_of(reached, 0));
    if (open_at(cal, reached))
      at = reached;
    else if (tce_next_open(cal->calendar, cal->entry, reached, &at) != TCE_OK)
      no_deadline(asked, duration);
    PG_RETURN_TIMESTAMPTZ(timestamptz_of(at, rest));
  } else {
    int64 back = -duration;
    int64 to_t, rest;
    /* Within the open second that t is in. */
    if (open_first && back <= fraction) PG_RETURN_TIMESTAMPTZ(asked - back);
    /* The working time before the whole second t. */
    to_t = back - (open_first ? fraction : 0);
    rest = to_t % USECS_PER_SEC;
    reached = add_seconds(cal, t, -(to_t / USECS_PER_SEC), asked, duration);
    if (rest == 0) PG_RETURN_TIMESTAMPTZ(timestamptz_of(reached, 0));
    {
      int yes = 0;
      tce_status status = tce_is_open(cal->calendar, cal->entry, reached - 1, &yes);
      if (status == TCE_OK && yes)
        at = reached;
      else if (status != TCE_OK ||
               tce_previous_close(cal->calendar, cal->entry, reached, &at) != TCE_OK)
        no_deadline(asked, duration);
    }
    PG_RETURN_TIMESTAMPTZ(timestamptz_of(at, 0) - rest);
  }
}

/* is_open(calendar, code, t): open at an opening instant, closed at a closing one. */
PG_FUNCTION_INFO_V1(tallycal_is_open);
Datum tallycal_is_open(PG_FUNCTION_ARGS) {
  const CallSite* cal = hours_calendar_for(fcinfo);
  int64 fraction = 0;
  int64_t t = seconds_of(cal, instant_arg(fcinfo, cal, 2), &fraction);
  PG_RETURN_BOOL(open_at(cal, t));
}

/* next_open and next_close: the first opening or closing instant strictly after
 * t (after its whole second, which is the same, the instants being whole). */
static Datum next_instant(FunctionCallInfo fcinfo, bool opening) {
  const CallSite* cal = hours_calendar_for(fcinfo);
  TimestampTz asked = instant_arg(fcinfo, cal, 2);
  int64 fraction = 0;
  int64_t t = seconds_of(cal, asked, &fraction);
  int64_t result = 0;
  tce_status status = opening ? tce_next_open(cal->calendar, cal->entry, t, &result)
                              : tce_next_close(cal->calendar, cal->entry, t, &result);
  if (status == TCE_NO_RESULT)
    no_answer(psprintf("no %s after %s within the calendar's hours",
                       opening ? "opening" : "closing", shown_timestamptz(asked)));
  if (status != TCE_OK) engine_failed(status);
  PG_RETURN_TIMESTAMPTZ(timestamptz_of(result, 0));
}

PG_FUNCTION_INFO_V1(tallycal_next_open);
Datum tallycal_next_open(PG_FUNCTION_ARGS) {
  return next_instant(fcinfo, true);
}

PG_FUNCTION_INFO_V1(tallycal_next_close);
Datum tallycal_next_close(PG_FUNCTION_ARGS) {
  return next_instant(fcinfo, false);
}

/* sessions(calendar, code, from_date, to_date[, inclusive]): the sessions that
 * open on the days in [from_date, to_date) ([from_date, to_date] with
 * inclusive), each whole, as (open, close), in order. */
PG_FUNCTION_INFO_V1(tallycal_sessions);
Datum tallycal_sessions(PG_FUNCTION_ARGS) {
  const CallSite* cal = hours_calendar_for(fcinfo);
  DateADT from_date = PG_GETARG_DATEADT(2), to_date = PG_GETARG_DATEADT(3);
  int32_t from = units_of_date(from_date);
  int32_t to = units_of_date(to_date);
  bool inclusive = PG_NARGS() > 4 && PG_GETARG_BOOL(4);
  ReturnSetInfo* rsinfo = (ReturnSetInfo*)fcinfo->resultinfo;
  size_t count = 0;
  int64_t* instants;
  tce_status status;

  if (inclusive) ++to;
  if (to < from)
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
             errmsg("to_date %s is before from_date %s",
                    DatumGetCString(DirectFunctionCall1(date_out, DateADTGetDatum(to_date))),
                    DatumGetCString(DirectFunctionCall1(date_out, DateADTGetDatum(from_date))))));
  status = tce_sessions(cal->calendar, cal->entry, from, to, NULL, 0, &count);
  if (status == TCE_BAD_ARGUMENT)
    ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE),
                    errmsg("the days are outside the calendar's hours"),
                    errdetail("Working hours apply to the days 1900-01-01 to 2099-12-31.")));
  if (status != TCE_OK) engine_failed(status);
  instants = palloc(sizeof(int64_t) * 2 * (count > 0 ? count : 1));
  status = tce_sessions(cal->calendar, cal->entry, from, to, instants, count, &count);
  if (status != TCE_OK) engine_failed(status);
  InitMaterializedSRF(fcinfo, 0);
  for (size_t i = 0; i < count; ++i) {
    Datum values[2] = {TimestampTzGetDatum(timestamptz_of(instants[2 * i], 0)),
                       TimestampTzGetDatum(timestamptz_of(instants[2 * i + 1], 0))};
    bool nulls[2] = {false, false};
    tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
  }
  return (Datum)0;
}
