-- Calendars from sources, and the conventions, against the tallycal command: a
-- source stored with load_source is the file `tallycal calendar build` writes of
-- it, and roll, nth and the inclusive counts give the command's answers (those of
-- tests/tools/conventions_cli_test.cpp, on the same sources).
SET datestyle = 'ISO, YMD';
\getenv dir TALLYCAL_PG_DIR
\set sample_toml :dir '/sample.toml'
\set sample_cal :dir '/sample.cal'
\set conv_toml :dir '/conv.toml'
\set ends_toml :dir '/ends.toml'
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
-- The sample source gives the sample file byte for byte (the build's warnings of
-- the holidays it leaves out come as warnings).
SELECT tallycal.load_source('sample_source', pg_read_file(:'sample_toml'));
SELECT image = pg_read_binary_file(:'sample_cal') AS same_as_build, forced
FROM tallycal.calendars WHERE name = 'sample_source';
SELECT tallycal.compile_source(pg_read_file(:'sample_toml')) = pg_read_binary_file(:'sample_cal')
  AS compiled_same;
-- load_source takes the privileges of load_calendar: none for PUBLIC.
SELECT (SELECT proacl FROM pg_proc WHERE oid = 'tallycal.load_source(text, text)'::regprocedure)::text
       = (SELECT proacl FROM pg_proc
          WHERE oid = 'tallycal.load_calendar(text, bytea, boolean)'::regprocedure)::text
  AS same_privileges;
\pset format unaligned
\pset tuples_only on
-- Refused sources: an include (the server reads no files), errors with their
-- places, nulls.
SELECT pg_temp.err($$SELECT tallycal.load_source('x', E'include = [''a.toml'']\n[[calendar]]\ncode = "A"\nworkdays = ["Mon"]\n')$$);
SELECT pg_temp.err($$SELECT tallycal.load_source('x', E'[[calendar]]\ncode = 7\n')$$);
SELECT pg_temp.err($$SELECT tallycal.load_source('x', 'not toml [')$$);
SELECT pg_temp.err($$SELECT tallycal.load_source(NULL, '')$$);
SELECT count(*) FROM tallycal.calendars WHERE name = 'x';
\pset format aligned
\pset tuples_only off
SELECT tallycal.load_source('conv', pg_read_file(:'conv_toml'));
SELECT tallycal.load_source('ends', pg_read_file(:'ends_toml'));
-- roll by each convention: a holiday, a Saturday ending August, a Saturday
-- starting June; the default is following.
SELECT tallycal.roll('conv', 'STD', '2024-12-28') AS default_roll;
SELECT c AS convention, tallycal.roll('conv', 'STD', '2024-12-25', c) AS holiday,
       tallycal.roll('conv', 'STD', '2024-08-31', c) AS end_of_august,
       tallycal.roll('conv', 'STD', '2024-06-01', c) AS start_of_june
FROM unnest(ARRAY['following', 'preceding', 'modified-following', 'modified-preceding']) AS c;
-- At the ends of the dates (ends: the first and last two dates are holidays).
SELECT code, d, c AS convention, tallycal.roll('ends', code, d, c) AS rolled
FROM (VALUES ('ALL', date '9999-12-31', 'modified-following'), ('ALL', '9999-12-30', 'modified-following'),
             ('ALL', '9999-12-31', 'modified-preceding'), ('ALL', '9999-12-31', 'preceding'),
             ('STD', '9999-12-31', 'modified-following'), ('ALL', '1900-01-01', 'modified-preceding'),
             ('ALL', '1900-01-01', 'modified-following')) AS t(code, d, c);
-- nth from the first and from the last.
SELECT cal, code, n, month, tallycal.nth(cal, code, y, m, n) AS nth
FROM (VALUES ('conv', 'STD', 1, 2025, 1), ('conv', 'STD', 3, 2024, 12), ('conv', 'STD', -1, 2024, 12),
             ('conv', 'STD', -3, 2024, 12), ('conv', 'STD', 20, 2024, 12), ('conv', 'STD', -20, 2024, 12),
             ('conv', 'mwf', 1, 2024, 12), ('ends', 'ALL', -1, 9999, 12), ('ends', 'ALL', 1, 1900, 1))
  AS t(cal, code, n, y, m), format('%s-%s', y, lpad(m::text, 2, '0')) AS month;
-- Inclusive counts as NETWORKDAYS; without inclusive, the half-open count.
SELECT a, b, tallycal.workdays('conv', 'STD', a, b, true) AS inclusive,
       tallycal.workdays('conv', 'STD', a, b, false) = tallycal.workdays('conv', 'STD', a, b)
         AS plain_same
FROM (VALUES (date '2024-12-23', date '2024-12-27'), ('2024-12-27', '2024-12-23'),
             ('2024-12-23', '2024-12-25'), ('2024-12-25', '2024-12-23'), ('2024-12-24', '2024-12-24'),
             ('2024-12-25', '2024-12-25')) AS t(a, b);
SELECT tallycal.workdays('ends', 'ALL', '9999-12-28', '9999-12-31', true) AS at_the_end;
\pset format unaligned
\pset tuples_only on
-- What has no answer: the command's messages.
SELECT pg_temp.err($$SELECT tallycal.roll('ends', 'ALL', '9999-12-31', 'following')$$);
SELECT pg_temp.err($$SELECT tallycal.roll('ends', 'ALL', '1900-01-02', 'preceding')$$);
SELECT pg_temp.err($$SELECT tallycal.roll('conv', 'STD', '2024-12-25', 'backward')$$);
SELECT pg_temp.err($$SELECT tallycal.nth('conv', 'STD', 2024, 12, 21)$$);
SELECT pg_temp.err($$SELECT tallycal.nth('conv', 'STD', 2024, 12, 0)$$);
SELECT pg_temp.err($$SELECT tallycal.nth('conv', 'STD', 2024, 13, 1)$$);
SELECT pg_temp.err($$SELECT tallycal.roll('conv', 'XX', '2024-12-25')$$);
DELETE FROM tallycal.calendars WHERE name IN ('sample_source', 'conv', 'ends');
