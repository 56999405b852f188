-- Every error, with its SQLSTATE, message and detail.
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
\pset format unaligned
\pset tuples_only on
-- Unknown calendar name and code; the library's fatal-error report never shows.
SELECT pg_temp.err($$SELECT tallycal.workdays('nosuch', 'STD', '2024-01-01', '2024-02-01')$$);
SELECT pg_temp.err($$SELECT tallycal.add_workdays('sample', 'xx', '2024-01-01', 1)$$);
SELECT pg_temp.err($$SELECT tallycal.is_workday('rows', 'STDX', '2024-01-01')$$);
-- Codes: a calendar answers to its own code only, also in a file of one calendar
-- (where the exports take any code), unless its code is blank; the empty or blank
-- code selects the first calendar; no code is longer than 8 bytes (the
-- exports would take the first 8). A refused code gets the message of a code
-- unknown in a file of several calendars.
CREATE FUNCTION pg_temp.answer(query text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  result text;
  detail text;
BEGIN
  EXECUTE query INTO result;
  RETURN result;
EXCEPTION WHEN OTHERS THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN SQLSTATE || ': ' || SQLERRM || coalesce(nullif(' | ' || detail, ' | '), '');
END
$$;
SELECT tallycal.load_calendar('office', decode('4f464649434520200500000000000001010101010000' || repeat('2020202020202020' || repeat('00', 14), 7), 'hex'));
SELECT tallycal.load_calendar('blank', decode('20202020202020200500000000000001010101010000' || repeat('2020202020202020' || repeat('00', 14), 7), 'hex'));
SELECT calendar, '"' || code || '"',
       pg_temp.answer(format('SELECT tallycal.is_workday(%L, %L, %L)', calendar, code, '2024-12-20'))
FROM (VALUES ('office', 'OFFICE'), ('office', 'office'), ('office', 'Office  '), ('office', ''),
             ('office', '   '), ('office', 'NOPE'), ('office', ' OFFICE'), ('office', 'OFFICE  X'),
             ('office', 'OFFICEXYZ'), ('blank', 'ANY'), ('blank', ''), ('sample', 'STD     '),
             ('sample', 'STD     X'), ('sample', 'SIXDAYSIXDAY'), ('sample', ' STD'))
  AS t(calendar, code);
SELECT pg_temp.err($$SELECT tallycal.workdays('office', 'NOPE', '2024-01-01', '2024-02-01')$$);
SELECT pg_temp.err($$SELECT tallycal.add_workdays('office', 'NOPE', '2024-01-01', 1)$$);
SELECT pg_temp.err($$SELECT tallycal.sub_workdays('office', 'OFFICE  X', '2024-01-01', 1)$$);
DELETE FROM tallycal.calendars WHERE name IN ('office', 'blank');
-- Dates outside 1900-01-01 to 9999-12-31.
SELECT pg_temp.err($$SELECT tallycal.workdays('sample', 'STD', '1899-12-31', '2024-02-01')$$);
SELECT pg_temp.err($$SELECT tallycal.workdays('sample', 'STD', '2024-01-01', '10000-01-01')$$);
SELECT pg_temp.err($$SELECT tallycal.is_workday('sample', 'STD', 'infinity')$$);
-- Counts, results outside the range, and a day that the type date lacks.
SELECT pg_temp.err($$SELECT tallycal.add_workdays('sample', 'STD', '2024-01-01', 32768)$$);
SELECT pg_temp.err($$SELECT tallycal.sub_workdays('sample', 'STD', '2024-01-01', -32768)$$);
SELECT pg_temp.err($$SELECT tallycal.add_workdays('sample', 'STD', '2024-01-01', 32767)$$);
SELECT pg_temp.err($$SELECT tallycal.sub_workdays('sample', 'STD', '1900-01-03', 5)$$);
SELECT pg_temp.err($$SELECT tallycal.add_workdays('sample', 'STD', '9999-12-30', 5)$$);
SELECT pg_temp.err($$SELECT tallycal.add_workdays('sample', 'SIXDAY', '2100-02-27', 1)$$);
-- Day numbers outside 1900-01-01 to 9999-12-31.
SELECT pg_temp.err($$SELECT tallycal.units_to_sql(-32767)$$);
SELECT pg_temp.err($$SELECT tallycal.units_to_art(tallycal.sql_to_units('9999-12-31') + 1)$$);

-- Calendar files: refused with the tallycal command's messages, unless forced;
-- a file too short or too long is refused always.
SELECT tallycal.calendar_problems(image) FROM tallycal.calendars WHERE name = 'sample';
-- STD with two holidays of which the file holds one.
SELECT pg_temp.err($$SELECT tallycal.load_calendar('cut',
  decode(rpad('535444202020202005000200010000010101010100', 44, '0') || repeat('2020202020202020' || repeat('00', 14), 7) || '01000000', 'hex'))$$);
SELECT pg_temp.err($$SELECT tallycal.load_calendar('short', '\x00')$$);
SELECT pg_temp.err($$SELECT tallycal.load_calendar('short', '\x00', force => true)$$);
SELECT pg_temp.err($$SELECT tallycal.load_calendar(NULL, '\x00')$$);
SELECT tallycal.load_calendar('cut',
  decode(rpad('535444202020202005000200010000010101010100', 44, '0') || repeat('2020202020202020' || repeat('00', 14), 7) || '01000000', 'hex'),
  force => true);
-- A forced calendar whose holidays leave the image, and one with no working weekday.
SELECT pg_temp.err($$SELECT tallycal.workdays('cut', 'std', '2024-01-01', '2024-02-01')$$);
SELECT tallycal.load_calendar('idle', decode('4e4f4e4520202020' || repeat('00', 14) || repeat('2020202020202020' || repeat('00', 14), 7), 'hex'), true);
SELECT pg_temp.err($$SELECT tallycal.add_workdays('idle', 'NONE', '2024-01-01', 1)$$);
SELECT tallycal.workdays('idle', 'NONE', '2024-01-01', '2024-02-01'),
       tallycal.is_workday('idle', 'NONE', '2024-01-01');
-- Notes do not refuse: a Reserved byte of 9. A holiday on a Saturday (2021-12-25)
-- refuses, unless forced.
SELECT tallycal.calendar_problems(decode('53544420202020200500000000000001010101010009' || repeat('2020202020202020' || repeat('00', 14), 7), 'hex'));
SELECT tallycal.load_calendar('noted', decode('53544420202020200500000000000001010101010009' || repeat('2020202020202020' || repeat('00', 14), 7), 'hex'));
SELECT tallycal.workdays('noted', 'STD', '2021-12-20', '2022-01-03');
SELECT pg_temp.err($$SELECT tallycal.load_calendar('weekend',
  decode('53544420202020200500010001000001010101010000' || repeat('2020202020202020' || repeat('00', 14), 7) || '0b2e0000', 'hex'))$$);
SELECT tallycal.load_calendar('weekend',
  decode('53544420202020200500010001000001010101010000' || repeat('2020202020202020' || repeat('00', 14), 7) || '0b2e0000', 'hex'),
  force => true);
SELECT tallycal.workdays('weekend', 'STD', '2021-12-20', '2022-01-03');
-- The table's checks hold for every write: an image that load_calendar refuses
-- stands only with forced = true, as load_calendar(force => true) stores it, and
-- one of the wrong size never.
SELECT name, forced, tallycal.image_is_valid(image) FROM tallycal.calendars
  WHERE name IN ('cut', 'idle', 'noted', 'weekend') ORDER BY name;
SELECT pg_temp.err($$UPDATE tallycal.calendars SET forced = false WHERE name = 'weekend'$$);
SELECT pg_temp.err($$UPDATE tallycal.calendars SET image = (SELECT image FROM tallycal.calendars WHERE name = 'cut') WHERE name = 'noted'$$);
SELECT tallycal.load_calendar('weekend', image) FROM tallycal.calendars WHERE name = 'noted';
SELECT name, forced FROM tallycal.calendars WHERE name = 'weekend';
DELETE FROM tallycal.calendars WHERE name IN ('noted', 'weekend');
SELECT pg_temp.err($$INSERT INTO tallycal.calendars VALUES ('tiny', '\x00')$$);
SELECT pg_temp.err($$INSERT INTO tallycal.calendars VALUES ('tiny', '\x00', true)$$);
DELETE FROM tallycal.calendars WHERE name IN ('cut', 'idle');

-- Inputs are quoted in messages up to 64 characters, then "...": names and codes,
-- counted in characters.
SELECT length, pg_temp.err(format('SELECT tallycal.workdays(%L, %L, %L, %L)', repeat('n', length), 'STD', '2024-01-01', '2024-02-01'))
  FROM (VALUES (64), (65), (1000000)) AS t(length);
SELECT pg_temp.err(format('SELECT tallycal.is_workday(%L, %L, %L)', 'sample', repeat('é', 100000), '2024-01-01'));
SELECT pg_temp.err(format('SELECT tallycal.load_calendar(%L, %L)', repeat('n', 1000000), '\x00'));
-- The stored names that a message lists: the first 20, each cut alike.
SELECT count(tallycal.load_calendar(n, image)) FROM tallycal.calendars,
  (SELECT 'many' || lpad(i::text, 2, '0') FROM generate_series(1, 25) AS i
   UNION ALL SELECT repeat('L', 100)) AS t(n) WHERE name = 'sample';
SELECT pg_temp.err($$SELECT tallycal.workdays('nosuch', 'STD', '2024-01-01', '2024-02-01')$$);
DELETE FROM tallycal.calendars WHERE name LIKE 'many%' OR name LIKE 'LLL%';
