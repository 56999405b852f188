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

GRANT USAGE ON SCHEMA tallycal TO PUBLIC;
REVOKE ALL ON tallycal.calendars FROM PUBLIC;
GRANT SELECT ON tallycal.calendars TO PUBLIC;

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
END
$$;
REVOKE EXECUTE ON FUNCTION tallycal.load_calendar(text, bytea, boolean) FROM PUBLIC;

-- The calendar file that `tallycal calendar build` makes of a calendar source
-- (TOML text). An include is refused: the server reads no files for a source but
-- the shipped calendars' (shipped = ["CODE"]).
CREATE FUNCTION tallycal.compile_source(source text) RETURNS bytea
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_compile_source';

-- Stores (or replaces) the calendar file of a calendar source under a name, as
-- load_calendar stores a file, with its checks.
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
  PERFORM tallycal.load_calendar(load_source.name, tallycal.compile_source(load_source.source));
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
CREATE FUNCTION tallycal.shipped_calendars() RETURNS TABLE (code text)
  LANGUAGE sql STABLE PARALLEL SAFE
  SET search_path = pg_catalog, pg_temp
  AS $$ SELECT unnest(tallycal.shipped_codes()) $$;
CREATE FUNCTION tallycal.compile_shipped(code text) RETURNS bytea
  LANGUAGE c STABLE STRICT PARALLEL SAFE
  AS 'MODULE_PATHNAME', 'tallycal_compile_shipped';

-- Stores (or replaces) the shipped calendar `code` under a name (by default its
-- code, upper-cased), as load_source stores a source.
CREATE FUNCTION tallycal.load_shipped(code text, name text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
  IF code IS NULL THEN
    RAISE EXCEPTION 'tallycal.load_shipped: code must not be null' USING ERRCODE = '22004';
  END IF;
  PERFORM tallycal.load_calendar(coalesce(load_shipped.name, upper(load_shipped.code)),
                                 tallycal.compile_shipped(load_shipped.code));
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
