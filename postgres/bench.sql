-- The SQL benchmark, run by bench.sh in a throw-away server: tallycal.workdays
-- over a million random spans (0 to 365 days) against plain SQL, and in parallel;
-- tallycal.working_time on a calendar with hours against plain SQL.
-- psql variables: sample (the sample calendar's path), cores.
\set ON_ERROR_STOP on
SET datestyle = 'ISO, YMD';
\o /dev/null
CREATE EXTENSION tallycal;
SELECT tallycal.load_calendar('sample', pg_read_binary_file(:'sample'));
SELECT setseed(0.18);
CREATE TABLE spans AS
  SELECT f, f + (random() * 365)::integer AS t
  FROM (SELECT date '2020-01-01' + (random() * 3287)::integer AS f
        FROM generate_series(1, 1000000)) AS s;
ALTER TABLE spans SET (parallel_workers = 4);
-- The parallel runs scan four times as many rows, so that starting the workers
-- (each loads the calendar for its query) is small beside the work.
CREATE TABLE wide_spans AS SELECT * FROM spans, generate_series(1, 4) AS copy;
ALTER TABLE wide_spans SET (parallel_workers = 4);
CREATE TABLE few_spans AS SELECT * FROM spans LIMIT 10000;
-- The sample's STD holidays (entry 0), read from the image, as a plain table.
CREATE TABLE holidays (d date PRIMARY KEY);
INSERT INTO holidays
  SELECT tallycal.units_to_sql(get_byte(image, o) + (get_byte(image, o + 1) << 8)
                               + (get_byte(image, o + 2) << 16) + (get_byte(image, o + 3) << 24))::date
  FROM tallycal.calendars,
       LATERAL (SELECT get_byte(image, 10) + (get_byte(image, 11) << 8) AS n,
                       get_byte(image, 12) + (get_byte(image, 13) << 8) AS first) AS e,
       LATERAL generate_series(0, n - 1) AS k,
       LATERAL (SELECT 176 + 4 * (first - 1 + k) AS o) AS x
  WHERE name = 'sample';
VACUUM ANALYZE spans, few_spans, holidays;

-- Best of `runs` timings of a query, in microseconds per row, and its result.
CREATE FUNCTION pg_temp.timed(query text, row_count bigint, runs integer, OUT us_per_row float8,
                              OUT result bigint) LANGUAGE plpgsql AS $$
DECLARE
  started timestamptz;
  took float8;
BEGIN
  us_per_row := 'Infinity';
  FOR i IN 1 .. runs LOOP
    started := clock_timestamp();
    EXECUTE query INTO result;
    took := extract(epoch FROM clock_timestamp() - started) * 1e6 / row_count;
    us_per_row := least(us_per_row, took);
  END LOOP;
END
$$;
\set extension 'SELECT sum(tallycal.workdays(''sample'', ''STD'', f, t)) FROM '
-- Plain SQL counts as the library does: weekdays Monday to Friday, less every
-- holiday in the span whatever its weekday.
\set series 'SELECT sum((SELECT count(*) FILTER (WHERE extract(isodow FROM g) < 6) - count(*) FILTER (WHERE EXISTS (SELECT 1 FROM holidays AS h WHERE h.d = g::date)) FROM generate_series(f, t - 1, interval ''1 day'') AS g)) FROM '
\set closed 'SELECT sum((t - f) / 7 * 5 + greatest(0, least((t - f) % 7, 6 - extract(isodow FROM f)::integer)) + greatest(0, (t - f) % 7 - (8 - extract(isodow FROM f)::integer)) - (SELECT count(*) FROM holidays AS h WHERE h.d >= f AND h.d < t)) FROM '

-- Working hours: OFFICE, Monday to Friday 09:00-12:30 and 13:30-17:30 New York
-- time (both DST changes every year), holidays on fixed dates, and 08:30-13:00 on
-- 24 December; spans of up to ten days from random seconds of 2020..2030.
CREATE TABLE hr_holidays (d date PRIMARY KEY);
INSERT INTO hr_holidays
  SELECT make_date(y, m, dd) FROM generate_series(2019, 2042) AS y,
         (VALUES (1, 1), (7, 4), (11, 11), (12, 25)) AS v(m, dd);
-- (its holidays on weekends are meant: the warning would only interleave with the table)
SET client_min_messages = error;
SELECT tallycal.load_source('office',
  '[[calendar]]' || E'\n' || 'code = "OFFICE"' || E'\n'
  || 'workdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]' || E'\n'
  || 'holidays = [' || (SELECT string_agg(d::text, ', ' ORDER BY d) FROM hr_holidays) || ']' || E'\n'
  || 'timezone = "America/New_York"' || E'\n'
  || 'hours = ["09:00-12:30", "13:30-17:30"]' || E'\n'
  || 'special_hours = [{ month = 12, day = 24, hours = ["08:30-13:00"] }]' || E'\n');
RESET client_min_messages;
CREATE TABLE hr_spans AS
  SELECT f, f + floor(random() * 864000) * interval '1 second' AS t
  FROM (SELECT timestamptz '2020-01-01 00:00Z' + floor(random() * 315360000) * interval '1 second' AS f
        FROM generate_series(1, 100000)) AS s;
CREATE TABLE few_hr_spans AS SELECT * FROM hr_spans LIMIT 2000;
VACUUM ANALYZE hr_spans, few_hr_spans, hr_holidays;
-- Plain SQL as it is usually written: every local day of the span over
-- generate_series, that day's opening intervals made instants in the zone and
-- clipped to [f, t). (09:00, 12:30, ... never fall in a skipped or repeated hour,
-- so AT TIME ZONE reads them as the calendar does.)
CREATE FUNCTION pg_temp.sql_working_time(f timestamptz, t timestamptz) RETURNS interval
LANGUAGE sql STABLE AS $$
  SELECT coalesce(sum(greatest(interval '0',
                               least(t, (g.d + i.closes) AT TIME ZONE 'America/New_York')
                               - greatest(f, (g.d + i.opens) AT TIME ZONE 'America/New_York'))),
                  interval '0')
  FROM (SELECT s::date AS d
        FROM generate_series((f AT TIME ZONE 'America/New_York')::date,
                             (t AT TIME ZONE 'America/New_York')::date, interval '1 day') AS s) AS g,
       LATERAL (SELECT opens, closes FROM (VALUES (time '09:00', time '12:30'), (time '13:30', time '17:30')) AS v(opens, closes)
                WHERE to_char(g.d, 'MM-DD') <> '12-24'
                UNION ALL SELECT time '08:30', time '13:00' WHERE to_char(g.d, 'MM-DD') = '12-24') AS i
  WHERE extract(isodow FROM g.d) < 6 AND NOT EXISTS (SELECT 1 FROM hr_holidays AS h WHERE h.d = g.d)
$$;
\set hours_ext 'SELECT sum(extract(epoch FROM tallycal.working_time(''office'', ''OFFICE'', f, t)))::bigint FROM '
\set hours_sql 'SELECT sum(extract(epoch FROM pg_temp.sql_working_time(f, t)))::bigint FROM '

SET max_parallel_workers_per_gather = 0;
SELECT us_per_row AS hr_ext_us, result AS hr_ext_sum FROM pg_temp.timed(:'hours_ext' || 'hr_spans', 100000, 3) \gset
SELECT us_per_row AS few_hr_ext_us, result AS few_hr_ext_sum FROM pg_temp.timed(:'hours_ext' || 'few_hr_spans', 2000, 3) \gset
SELECT us_per_row AS hr_sql_us, result AS hr_sql_sum FROM pg_temp.timed(:'hours_sql' || 'few_hr_spans', 2000, 1) \gset
SELECT us_per_row AS ext_us, result AS ext_sum FROM pg_temp.timed(:'extension' || 'spans', 1000000, 5) \gset
SELECT us_per_row AS few_ext_us, result AS few_ext_sum FROM pg_temp.timed(:'extension' || 'few_spans', 10000, 3) \gset
SELECT us_per_row AS series_us, result AS series_sum FROM pg_temp.timed(:'series' || 'few_spans', 10000, 1) \gset
SELECT us_per_row AS closed_us, result AS closed_sum FROM pg_temp.timed(:'closed' || 'spans', 1000000, 1) \gset
SELECT us_per_row AS wide_us, result AS wide_sum FROM pg_temp.timed(:'extension' || 'wide_spans', 4000000, 3) \gset
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET max_parallel_workers_per_gather = 1;
SELECT us_per_row AS p1_us, result AS p1_sum FROM pg_temp.timed(:'extension' || 'wide_spans', 4000000, 3) \gset
SET max_parallel_workers_per_gather = 2;
SELECT us_per_row AS p2_us, result AS p2_sum FROM pg_temp.timed(:'extension' || 'wide_spans', 4000000, 3) \gset
SET max_parallel_workers_per_gather = 4;
SELECT us_per_row AS p4_us, result AS p4_sum FROM pg_temp.timed(:'extension' || 'wide_spans', 4000000, 3) \gset

\o
\pset format unaligned
\pset tuples_only on
SELECT format('%-52s %s', 'results agree (extension, generate_series, closed form, parallel)',
              CASE WHEN :few_ext_sum = :series_sum AND :ext_sum = :closed_sum
                        AND :wide_sum = 4 * :ext_sum AND :wide_sum = :p1_sum AND :wide_sum = :p2_sum
                        AND :wide_sum = :p4_sum
                   THEN 'PASS' ELSE 'FAIL' END);
SELECT format('%-52s %s us/row  target < 1 us                   %s',
              'tallycal.workdays, one core (1,000,000 rows)', to_char(:ext_us, '990.000'),
              CASE WHEN :ext_us < 1 THEN 'PASS' ELSE 'FAIL' END);
SELECT format('%-52s %s us/row  %sx slower; target >= 100x  %s',
              'plain SQL, generate_series + holidays (10,000 rows)', to_char(:series_us, '990.000'),
              to_char(:series_us / :few_ext_us, '99990'), CASE WHEN :series_us / :few_ext_us >= 100 THEN 'PASS' ELSE 'FAIL' END);
SELECT format('%-52s %s us/row  %sx slower; no target',
              'plain SQL, closed form + indexed holidays', to_char(:closed_us, '990.000'),
              to_char(:closed_us / :ext_us, '9990.0'));
SELECT format('%-52s %s us/row  speed-up %s; target >= %s  %s',
              format('tallycal.workdays, %s parallel worker%s (4,000,000 rows)', k, CASE WHEN k > 1 THEN 's' ELSE '' END),
              to_char(us, '990.000'), to_char(:wide_us / us, '90.00'),
              to_char(0.7 * least(k, :cores - 1), '90.00'),
              CASE WHEN :cores < 3 THEN 'SKIP (fewer than 3 cores)'
                   WHEN :wide_us / us >= 0.7 * least(k, :cores - 1) THEN 'PASS' ELSE 'FAIL' END)
FROM (VALUES (1, :p1_us::float8), (2, :p2_us), (4, :p4_us)) AS v(k, us);
SELECT format('%-52s %s',
              'working_time agrees with plain SQL (2,000 rows)',
              CASE WHEN :few_hr_ext_sum = :hr_sql_sum THEN 'PASS' ELSE 'FAIL' END);
SELECT format('%-52s %s us/row  no target',
              'tallycal.working_time, OFFICE, <= 10 days (100,000)', to_char(:hr_ext_us, '990.000'));
SELECT format('%-52s %s us/row  %sx slower; target >= 100x  %s',
              'plain SQL, day clipping over generate_series (2,000)', to_char(:hr_sql_us, '990.000'),
              to_char(:hr_sql_us / :few_hr_ext_us, '99990'),
              CASE WHEN :hr_sql_us / :few_hr_ext_us >= 100 THEN 'PASS' ELSE 'FAIL' END);
