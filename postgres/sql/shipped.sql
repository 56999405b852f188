-- The shipped calendars installed with the extension: load_shipped stores one as
-- load_source stores a source (the same file as `tallycal calendar build` of its
-- source), shipped_calendars lists the codes, and a source of one's own takes a
-- shipped calendar's sets with shipped = [...]. The tests use the calendars every
-- build ships (DE, GB-EAW, US); others come and go.
SET datestyle = 'ISO, YMD';
CREATE FUNCTION pg_temp.err(query text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  detail text;
BEGIN
  EXECUTE query;
  RETURN 'no error';
EXCEPTION WHEN OTHERS THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN SQLSTATE || ': ' || SQLERRM || coalesce(nullif(' | ' || detail, ' | '), '');
END
$$;
SELECT code FROM tallycal.shipped_calendars() WHERE code IN ('DE', 'GB-EAW', 'US') ORDER BY code;
SELECT count(*) = 0 AS no_peer_files FROM tallycal.shipped_calendars() WHERE code LIKE '%.peers';
-- With the name, the years and the as-of date that `tallycal calendar list` prints.
SELECT code, name <> '' AS named, first_year, last_year, as_of IS NOT NULL AS has_as_of
FROM tallycal.shipped_calendars() WHERE code IN ('DE', 'GB-EAW', 'US') ORDER BY code;
-- Stored under its code by default (any case), or under a name; no warning of
-- the catalogue's holidays on rest days.
SELECT tallycal.load_shipped('gb-eaw');
SELECT tallycal.load_shipped('US', 'us_federal');
SELECT name, forced FROM tallycal.calendars WHERE name IN ('GB-EAW', 'us_federal') ORDER BY name;
SELECT tallycal.add_workdays('GB-EAW', 'GB-EAW', '2024-12-24', 1) AS after_christmas,
       tallycal.workdays('GB-EAW', 'GB-EAW', '2024-12-01', '2025-01-01') AS december,
       tallycal.is_workday('us_federal', 'US', '2024-07-04') AS independence_day;
-- A source of one's own: the shipped set and a day of its own (the warning of
-- the holidays on rest days it leaves out is the one of load_source, not shown).
SET client_min_messages = error;
SELECT tallycal.load_source('office', E'shipped = ["GB-EAW"]\n[[calendar]]\ncode = "OFFICE"\n'
  'workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]\nuse = ["gb-eaw"]\n'
  'holidays = [2024-08-01]\n');
RESET client_min_messages;
SELECT d, tallycal.is_workday('office', 'OFFICE', d) AS workday
FROM unnest(ARRAY['2024-08-01', '2024-08-26', '2024-08-27']::date[]) AS d;
\pset format unaligned
\pset tuples_only on
-- Refused: a code not shipped (the codes are named), in load_shipped and in a
-- source, and a null code.
SELECT regexp_replace(pg_temp.err($$SELECT tallycal.load_shipped('GB-EWA')$$),
                      'are: .*GB-EAW.*\.$', 'are: ... GB-EAW ...');
SELECT regexp_replace(pg_temp.err($$SELECT tallycal.compile_source(E'shipped = ["XZ"]\n[[calendar]]\ncode = "A"\nworkdays = ["Mon"]\n')$$),
                      '\(shipped: .*GB-EAW.*\)', '(shipped: ... GB-EAW ...)');
SELECT pg_temp.err($$SELECT tallycal.load_shipped(NULL)$$);
\pset format aligned
\pset tuples_only off
-- load_shipped takes the privileges of load_calendar: none for PUBLIC.
SELECT (SELECT proacl FROM pg_proc WHERE oid = 'tallycal.load_shipped(text, text)'::regprocedure)::text
       = (SELECT proacl FROM pg_proc
          WHERE oid = 'tallycal.load_calendar(text, bytea, boolean)'::regprocedure)::text
  AS same_privileges;
-- load_shipped keeps the source beside the image, as load_source does: the
-- holidays have their names; and a stored source that takes shipped sets is
-- compiled again with them, so its make-up working days are answered.
SELECT name, source = tallycal.shipped_source('gb-eaw') AS gb_eaw_source
FROM tallycal.calendar_sources WHERE name IN ('GB-EAW', 'us_federal') ORDER BY name;
SELECT * FROM tallycal.holidays('GB-EAW', 'GB-EAW', '2024-12-01', '2024-12-31');
SET client_min_messages = error;
SELECT tallycal.load_source('stocktaking', E'shipped = ["GB-EAW"]\n[[calendar]]\ncode = "ST"\n'
  'workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]\nuse = ["gb-eaw"]\n'
  'make_up_days = [{ date = 2024-08-03, name = "Stocktaking" }]\n');
RESET client_min_messages;
SELECT tallycal.is_workday('stocktaking', 'ST', '2024-08-03') AS saturday_worked,
       tallycal.workdays('stocktaking', 'ST', '2024-08-01', '2024-09-01') AS august;
SELECT * FROM tallycal.holidays('stocktaking', 'ST', '2024-08-01', '2024-08-31');
-- What load_shipped stores is compile_shipped's file.
SELECT tallycal.shipped_image('gb-eaw') = tallycal.compile_shipped('GB-EAW') AS same_file;
-- A day outside the years of a calendar's holidays: the tool's warning, once a
-- statement for each calendar, however many days or calls reach past them.
SELECT tallycal.workdays('GB-EAW', 'GB-EAW', '2070-01-01', '2070-02-01') AS january_2070,
       tallycal.is_workday('GB-EAW', 'GB-EAW', '1994-12-27') AS in_1994,
       tallycal.workdays('GB-EAW', 'GB-EAW', '2060-12-01', '2061-01-01') AS december_2060;
SELECT count(*) FILTER (WHERE tallycal.is_workday('GB-EAW', 'GB-EAW', d::date)) AS gb_eaw,
       count(*) FILTER (WHERE tallycal.is_workday('us_federal', 'US', d::date)) AS us
FROM generate_series('2060-12-28'::date, '2061-01-05', '1 day') AS d;
SELECT tallycal.add_workdays('GB-EAW', 'GB-EAW', '2060-12-31', 1) AS first_of_2061;
DELETE FROM tallycal.calendars
WHERE name IN ('GB-EAW', 'us_federal', 'office', 'stocktaking');
DELETE FROM tallycal.calendar_sources
WHERE name IN ('GB-EAW', 'us_federal', 'office', 'stocktaking');
