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
SELECT pg_temp.err($$INSERT INTO tallycal.calendars VALUES ('tiny', '\x00')$$);
DELETE FROM tallycal.calendars WHERE name IN ('cut', 'idle');
