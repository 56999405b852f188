-- The tallycal extension (its version is the control file's).
\echo Use "CREATE EXTENSION tallycal" to load this file. \quit

-- True when the checks find no problem that refuses the image (notes aside).
CREATE FUNCTION tallycal.image_is_valid(image bytea) RETURNS boolean
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_image_is_valid';

-- Calendar files live in the database, one image per name; pg_dump keeps the rows.
-- The checks hold for every row, however it is written: an image with a problem
-- that changes results is stored only when `forced` says so (load_calendar with
-- force => true), and one of the wrong size never.
CREATE TABLE tallycal.calendars (
  name text PRIMARY KEY,
  image bytea NOT NULL CHECK (octet_length(image) BETWEEN 176 AND 65535),
  forced boolean NOT NULL DEFAULT false,
  CONSTRAINT calendars_image_checked CHECK (forced OR tallycal.image_is_valid(image))
);
SELECT pg_catalog.pg_extension_config_dump('tallycal.calendars', '');

-- The calendar source that load_source compiled a stored image from: it holds
-- what the image cannot, the holidays' names and make-up working days. A
-- calendar uses it while it still compiles to the stored image (an image changed
-- by hand leaves it behind); load_calendar drops it.
CREATE TABLE tallycal.calendar_sources (
  name text PRIMARY KEY,
  source text NOT NULL
);
SELECT pg_catalog.pg_extension_config_dump('tallycal.calendar_sources', '');

GRANT USAGE ON SCHEMA tallycal TO PUBLIC;
REVOKE ALL ON tallycal.calendars FROM PUBLIC;
GRANT SELECT ON tallycal.calendars TO PUBLIC;
REVOKE ALL ON tallycal.calendar_sources FROM PUBLIC;
GRANT SELECT ON tallycal.calendar_sources TO PUBLIC;

-- What `tallycal calendar check` reports for a calendar file; empty when nothing.
CREATE FUNCTION tallycal.calendar_problems(image bytea) RETURNS text[]
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_calendar_problems';

-- Stores (or replaces) a calendar file under a name, after the file checks.
CREATE FUNCTION tallycal.load_calendar(name text, image bytea, force boolean DEFAULT false)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  problems text[];
  refusing text[];  -- the problems that change results; notes do not refuse
  shown text;       -- the name as messages quote it: at most 64 characters
BEGIN
  IF name IS NULL OR image IS NULL OR force IS NULL THEN
    RAISE EXCEPTION 'tallycal.load_calendar: name, image and force must not be null'
      USING ERRCODE = '22004';
  END IF;
  shown := CASE WHEN length(name) > 64 THEN left(name, 64) || '...' ELSE name END;
  problems := tallycal.calendar_problems(image);
  refusing := ARRAY(SELECT p FROM unnest(problems) AS p WHERE p NOT LIKE 'note: %');
  IF octet_length(image) NOT BETWEEN 176 AND 65535 THEN
    RAISE EXCEPTION 'calendar "%" is refused: %', shown, refusing[1]
      USING ERRCODE = '22023';
  END IF;
  IF cardinality(refusing) = 1 AND NOT force THEN
    RAISE EXCEPTION 'calendar "%" is refused: %', shown, refusing[1]
      USING ERRCODE = '22023',
            HINT = 'Correct the file, or store it as it is with force => true.';
  ELSIF cardinality(refusing) > 1 AND NOT force THEN
    RAISE EXCEPTION 'calendar "%" is refused: % (and % more)', shown, refusing[1],
                    cardinality(refusing) - 1
      USING ERRCODE = '22023',
            DETAIL = array_to_string(refusing, E'\n'),
            HINT = 'Correct the file, or store it as it is with force => true.';
  END IF;
  INSERT INTO tallycal.calendars AS c (name, image, forced)
    VALUES (load_calendar.name, load_calendar.image, cardinality(refusing) > 0)
    ON CONFLICT ON CONSTRAINT calendars_pkey
    DO UPDATE SET image = EXCLUDED.image, forced = EXCLUDED.forced;
  -- A file stored over a source's calendar leaves the source behind (deleted only
  -- when there is one, so that storing a file needs no right on the sources).
  IF EXISTS (SELECT FROM tallycal.calendar_sources AS s WHERE s.name = load_calendar.name) THEN
    DELETE FROM tallycal.calendar_sources AS s WHERE s.name = load_calendar.name;
  END IF;
END
$$;
REVOKE EXECUTE ON FUNCTION tallycal.load_calendar(text, bytea, boolean) FROM PUBLIC;

-- The calendar file that `tallycal calendar build` makes of a calendar source
-- (TOML text). An include is refused: the server reads no files for a source but
-- the shipped calendars' (shipped = ["CODE"]); so is a source with make-up working
-- days, which a calendar file cannot hold.
CREATE FUNCTION tallycal.compile_source(source text) RETURNS bytea
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_compile_source';

-- The image load_source stores beside a source: compile_source's, a source with
-- make-up working days taken (the stored source answers them).
CREATE FUNCTION tallycal.source_image(source text) RETURNS bytea
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_source_image';

-- Stores (or replaces) the calendar file of a calendar source under a name, as
-- load_calendar stores a file, with its checks, and the source beside it in
-- tallycal.calendar_sources: the working-day functions then answer its make-up
-- working days too, and holidays() gives its names.
CREATE FUNCTION tallycal.load_source(name text, source text)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
  IF name IS NULL OR source IS NULL THEN
    RAISE EXCEPTION 'tallycal.load_source: name and source must not be null'
      USING ERRCODE = '22004';
  END IF;
  PERFORM tallycal.load_calendar(load_source.name, tallycal.source_image(load_source.source));
  INSERT INTO tallycal.calendar_sources AS s (name, source)
    VALUES (load_source.name, load_source.source)
    ON CONFLICT ON CONSTRAINT calendar_sources_pkey DO UPDATE SET source = EXCLUDED.source;
END
$$;
REVOKE EXECUTE ON FUNCTION tallycal.load_source(text, text) FROM PUBLIC;

-- The shipped calendars, installed with the extension (one source a code, in the
-- server's share/extension/tallycal_calendars): their codes, and the calendar
-- file of one, compiled from its source as compile_source compiles a source (a
-- source of one's own takes their holiday sets with shipped = ["CODE"]).
CREATE FUNCTION tallycal.shipped_codes() RETURNS text[]
  LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_shipped_codes';
-- shipped_calendars() gives each with the name of its calendar of that code
-- (else its first), the years of its holidays and its [about]'s as_of, as
-- `tallycal calendar list` prints them (null for what it lacks).
CREATE FUNCTION tallycal.shipped_calendars()
  RETURNS TABLE (code text, name text, first_year integer, last_year integer, as_of date)
  LANGUAGE c STABLE STRICT PARALLEL SAFE ROWS 50
  AS 'MODULE_PATHNAME', 'tallycal_shipped_calendars';
CREATE FUNCTION tallycal.compile_shipped(code text) RETURNS bytea
  LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_compile_shipped';
-- The source text of a shipped calendar, and the image load_shipped stores
-- beside it (compile_shipped's, a source with make-up working days taken).
CREATE FUNCTION tallycal.shipped_source(code text) RETURNS text
  LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_shipped_source';
CREATE FUNCTION tallycal.shipped_image(code text) RETURNS bytea
  LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_shipped_image';

-- Stores (or replaces) the shipped calendar `code` under a name (by default its
-- code, upper-cased), as load_source stores a source: its image, and its source
-- in tallycal.calendar_sources, so that its names and make-up working days are
-- answered.
CREATE FUNCTION tallycal.load_shipped(code text, name text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  stored text;
BEGIN
  IF code IS NULL THEN
    RAISE EXCEPTION 'tallycal.load_shipped: code must not be null' USING ERRCODE = '22004';
  END IF;
  stored := coalesce(load_shipped.name, upper(load_shipped.code));
  PERFORM tallycal.load_calendar(stored, tallycal.shipped_image(load_shipped.code));
  INSERT INTO tallycal.calendar_sources AS s (name, source)
    VALUES (stored, tallycal.shipped_source(load_shipped.code))
    ON CONFLICT ON CONSTRAINT calendar_sources_pkey DO UPDATE SET source = EXCLUDED.source;
END
$$;
REVOKE EXECUTE ON FUNCTION tallycal.load_shipped(text, text) FROM PUBLIC;

-- Working days. They read the table, hence STABLE.
CREATE FUNCTION tallycal.workdays(calendar text, code text, from_date date, to_date date)
  RETURNS integer LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_workdays';
CREATE FUNCTION tallycal.add_workdays(calendar text, code text, d date, n integer)
  RETURNS date LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_add_workdays';
CREATE FUNCTION tallycal.sub_workdays(calendar text, code text, d date, n integer)
  RETURNS date LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_sub_workdays';
CREATE FUNCTION tallycal.is_workday(calendar text, code text, d date)
  RETURNS boolean LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_is_workday';

-- The conventions, with the results of the tallycal command: a working day by a
-- roll convention (following, preceding, modified-following, modified-preceding),
-- the n-th working day of a month (from its last for n < 0), and counts with
-- `inclusive` as NETWORKDAYS ([from, to] for from <= to, minus [to, from] else).
CREATE FUNCTION tallycal.roll(calendar text, code text, d date, convention text DEFAULT 'following')
  RETURNS date LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_roll';
CREATE FUNCTION tallycal.nth(calendar text, code text, year integer, month integer, n integer)
  RETURNS date LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_nth';
CREATE FUNCTION tallycal.workdays(calendar text, code text, from_date date, to_date date,
                                  inclusive boolean)
  RETURNS integer LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_workdays_inclusive';

-- Date texts and day numbers (1989-09-17 is 0). A text that is not a date gives NULL.
CREATE FUNCTION tallycal.sql_to_units(text) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS 'MODULE_PATHNAME', 'tallycal_sql_to_units';
CREATE FUNCTION tallycal.units_to_sql(integer) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS 'MODULE_PATHNAME', 'tallycal_units_to_sql';
CREATE FUNCTION tallycal.art_to_units(text) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS 'MODULE_PATHNAME', 'tallycal_art_to_units';
CREATE FUNCTION tallycal.units_to_art(integer) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS 'MODULE_PATHNAME', 'tallycal_units_to_art';

-- The holidays of a stored calendar in [from_date, to_date], with the names its
-- source gives them (null for a calendar stored as a file, which holds none).
CREATE FUNCTION tallycal.holidays(calendar text, code text, from_date date, to_date date)
  RETURNS TABLE (day date, name text) LANGUAGE c STABLE STRICT PARALLEL SAFE ROWS 20
  AS 'MODULE_PATHNAME', 'tallycal_holidays';

-- Working hours, on instants: a calendar with hours (timezone, hours, hours_on,
-- special_hours) comes from its source, stored with load_source or load_shipped
-- (a calendar file holds no hours). The meaning is docs/working-hours.md's.
CREATE FUNCTION tallycal.working_time(calendar text, code text, start_time timestamptz,
                                      end_time timestamptz)
  RETURNS interval LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_working_time';
CREATE FUNCTION tallycal.add_working_time(calendar text, code text, t timestamptz, d interval)
  RETURNS timestamptz LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_add_working_time';
CREATE FUNCTION tallycal.is_open(calendar text, code text, t timestamptz)
  RETURNS boolean LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_is_open';
CREATE FUNCTION tallycal.next_open(calendar text, code text, t timestamptz)
  RETURNS timestamptz LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_next_open';
CREATE FUNCTION tallycal.next_close(calendar text, code text, t timestamptz)
  RETURNS timestamptz LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_next_close';
-- The sessions that open on the days in [from_date, to_date) ([from_date,
-- to_date] with inclusive), each whole.
CREATE FUNCTION tallycal.sessions(calendar text, code text, from_date date, to_date date)
  RETURNS TABLE (open timestamptz, close timestamptz) LANGUAGE c STABLE STRICT PARALLEL SAFE
  ROWS 20 AS 'MODULE_PATHNAME', 'tallycal_sessions';
CREATE FUNCTION tallycal.sessions(calendar text, code text, from_date date, to_date date,
                                  inclusive boolean)
  RETURNS TABLE (open timestamptz, close timestamptz) LANGUAGE c STABLE STRICT PARALLEL SAFE
  ROWS 20 AS 'MODULE_PATHNAME', 'tallycal_sessions';
-- The same on local times of the calendar's zone (timestamp without time zone),
-- read by the calendar's rule, not in the session's TimeZone.
CREATE FUNCTION tallycal.working_time(calendar text, code text, start_time timestamp,
                                      end_time timestamp)
  RETURNS interval LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_working_time';
CREATE FUNCTION tallycal.add_working_time(calendar text, code text, t timestamp, d interval)
  RETURNS timestamptz LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_add_working_time';
CREATE FUNCTION tallycal.is_open(calendar text, code text, t timestamp)
  RETURNS boolean LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_is_open';
CREATE FUNCTION tallycal.next_open(calendar text, code text, t timestamp)
  RETURNS timestamptz LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_next_open';
CREATE FUNCTION tallycal.next_close(calendar text, code text, t timestamp)
  RETURNS timestamptz LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_next_close';
