-- Working hours on instants: a shipped exchange stored with load_shipped (XNYS:
-- its early closes, the changes of 2024 in New York) and a night shift in London
-- stored with load_source, against the tallycal command, and the errors.
SET datestyle = 'ISO, YMD';
SET TimeZone = 'UTC';
SET IntervalStyle = 'postgres';
\getenv dir TALLYCAL_PG_DIR
\set night_toml :dir '/night.toml'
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
-- A calendar with hours comes from its source; its image is the working days'.
SELECT tallycal.load_shipped('xnys');
SELECT tallycal.load_source('night', pg_read_file(:'night_toml'));
SELECT name, forced FROM tallycal.calendars WHERE name IN ('XNYS', 'night') ORDER BY name;
SELECT tallycal.is_workday('XNYS', 'XNYS', '2024-11-29') AS early_close_is_workday,
       tallycal.workdays('night', 'NIGHT', '2024-03-25', '2024-04-01') AS night_workdays;

-- The same questions as `tallycal hours` on the same sources (data/calendars/XNYS.toml
-- and tests/tools/fixtures/night.toml): `between --seconds`, `add`/`sub` of a
-- number of seconds, `is-open`, `next-open`/`next-close` and `sessions` with --utc.
-- A time without Z is a local time of the calendar's zone, a timestamp here.
CREATE TEMP TABLE tool (calendar text, code text, op text, a text, b text, answer text);
INSERT INTO tool VALUES
  ('XNYS', 'XNYS', 'between', '2024-03-08T15:00:00Z', '2024-03-11T15:00:00Z', '27000'),
  ('XNYS', 'XNYS', 'between', '2024-11-01T19:00:00Z', '2024-11-04T15:00:00Z', '5400'),
  ('XNYS', 'XNYS', 'between', '2024-11-29T00:00:00Z', '2024-11-30T00:00:00Z', '12600'),
  ('XNYS', 'XNYS', 'between', '2024-12-31T00:00:00Z', '2024-12-20T00:00:00Z', '-129600'),
  ('XNYS', 'XNYS', 'between', '2024-07-01T00:00:00Z', '2024-07-08T00:00:00Z', '82800'),
  ('XNYS', 'XNYS', 'add', '2024-11-29T17:00:00Z', '7200', '2024-12-02T15:30:00Z'),
  ('XNYS', 'XNYS', 'add', '2024-03-08T20:00:00Z', '10800', '2024-03-11T15:30:00Z'),
  ('XNYS', 'XNYS', 'add', '2024-07-03T16:00:00Z', '3600', '2024-07-03T17:00:00Z'),
  ('XNYS', 'XNYS', 'add', '2024-12-24T10:00:00Z', '23400', '2024-12-26T17:30:00Z'),
  ('XNYS', 'XNYS', 'sub', '2024-12-02T15:00:00Z', '3600', '2024-11-29T17:30:00Z'),
  ('XNYS', 'XNYS', 'sub', '2024-03-11T14:00:00Z', '3600', '2024-03-08T20:30:00Z'),
  ('XNYS', 'XNYS', 'is-open', '2024-11-29T18:00:00Z', '-', 'no'),
  ('XNYS', 'XNYS', 'is-open', '2024-11-29T17:59:59Z', '-', 'yes'),
  ('XNYS', 'XNYS', 'is-open', '2024-03-11T13:30:00Z', '-', 'yes'),
  ('XNYS', 'XNYS', 'is-open', '2024-03-08T13:30:00Z', '-', 'no'),
  ('XNYS', 'XNYS', 'next-open', '2024-07-03T17:00:00Z', '-', '2024-07-05T13:30:00Z'),
  ('XNYS', 'XNYS', 'next-open', '2024-03-08T21:00:00Z', '-', '2024-03-11T13:30:00Z'),
  ('XNYS', 'XNYS', 'next-close', '2024-12-24T15:00:00Z', '-', '2024-12-24T18:00:00Z'),
  ('XNYS', 'XNYS', 'next-close', '2024-11-04T14:30:00Z', '-', '2024-11-04T21:00:00Z'),
  ('XNYS', 'XNYS', 'sessions', '2024-11-27', '2024-12-03', '2024-11-27T14:30:00Z 2024-11-27T21:00:00Z;2024-11-29T14:30:00Z 2024-11-29T18:00:00Z;2024-12-02T14:30:00Z 2024-12-02T21:00:00Z;'),
  ('XNYS', 'XNYS', 'sessions', '2024-03-07', '2024-03-13', '2024-03-07T14:30:00Z 2024-03-07T21:00:00Z;2024-03-08T14:30:00Z 2024-03-08T21:00:00Z;2024-03-11T13:30:00Z 2024-03-11T20:00:00Z;2024-03-12T13:30:00Z 2024-03-12T20:00:00Z;'),
  ('night', 'NIGHT', 'between', '2024-03-30T00:00:00Z', '2024-04-01T00:00:00Z', '46800'),
  ('night', 'NIGHT', 'between', '2024-10-26T12:00:00Z', '2024-10-27T12:00:00Z', '32400'),
  ('night', 'NIGHT', 'between', '2024-10-28T00:00:00Z', '2024-10-25T00:00:00Z', '-79200'),
  ('night', 'NIGHT', 'add', '2024-03-30T23:00:00Z', '25200', '2024-04-01T22:00:00Z'),
  ('night', 'NIGHT', 'add', '2024-10-26T21:00:00Z', '32400', '2024-10-27T06:00:00Z'),
  ('night', 'NIGHT', 'sub', '2024-10-27T06:00:00Z', '32400', '2024-10-26T21:00:00Z'),
  ('night', 'NIGHT', 'sub', '2024-04-01T22:00:00Z', '7200', '2024-03-31T04:00:00Z'),
  ('night', 'NIGHT', 'is-open', '2024-03-31T01:30:00Z', '-', 'yes'),
  ('night', 'NIGHT', 'is-open', '2024-03-31T05:00:00Z', '-', 'no'),
  ('night', 'NIGHT', 'is-open', '2024-10-27T05:59:59Z', '-', 'yes'),
  ('night', 'NIGHT', 'next-close', '2024-10-26T21:00:00Z', '-', '2024-10-27T06:00:00Z'),
  ('night', 'NIGHT', 'next-open', '2024-03-31T05:00:00Z', '-', '2024-04-01T21:00:00Z'),
  ('night', 'NIGHT', 'next-close', '2024-03-30T23:00:00Z', '-', '2024-03-31T05:00:00Z'),
  ('night', 'NIGHT', 'sessions', '2024-03-29', '2024-04-02', '2024-03-29T22:00:00Z 2024-03-30T06:00:00Z;2024-03-30T22:00:00Z 2024-03-31T05:00:00Z;2024-04-01T21:00:00Z 2024-04-02T05:00:00Z;'),
  ('night', 'NIGHT', 'sessions', '2024-10-25', '2024-10-29', '2024-10-25T21:00:00Z 2024-10-26T05:00:00Z;2024-10-26T21:00:00Z 2024-10-27T06:00:00Z;2024-10-28T22:00:00Z 2024-10-29T06:00:00Z;'),
  ('XNYS', 'XNYS', 'next-open', '2024-03-10T02:30:00', '-', '2024-03-11T13:30:00Z'),
  ('XNYS', 'XNYS', 'is-open', '2024-11-29T12:59:59', '-', 'yes'),
  ('XNYS', 'XNYS', 'between', '2024-03-08T15:00:00', '2024-03-11T10:00:00', '5400'),
  ('night', 'NIGHT', 'between', '2024-03-30T22:00:00', '2024-03-31T06:00:00', '25200'),
  ('night', 'NIGHT', 'is-open', '2024-03-31T01:30:00', '-', 'yes'),
  ('night', 'NIGHT', 'next-close', '2024-10-27T01:30:00', '-', '2024-10-27T06:00:00Z'),
  ('night', 'NIGHT', 'add', '2024-10-27T01:30:00', '3600', '2024-10-27T01:30:00Z'),
  ('night', 'NIGHT', 'add', '2024-03-31T01:30:00', '-3600', '2024-03-31T00:00:00Z');
CREATE FUNCTION pg_temp.z(t timestamptz) RETURNS text LANGUAGE sql AS
  $$ SELECT to_char(t AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"') $$;
CREATE FUNCTION pg_temp.ask_local(calendar text, code text, op text, a text, b text)
RETURNS text LANGUAGE sql AS $$
  SELECT CASE op
    WHEN 'between' THEN extract(epoch FROM
      tallycal.working_time(calendar, code, a::timestamp, b::timestamp))::bigint::text
    WHEN 'add' THEN pg_temp.z(tallycal.add_working_time(calendar, code, a::timestamp,
                                                       b::bigint * interval '1 second'))
    WHEN 'is-open' THEN CASE WHEN tallycal.is_open(calendar, code, a::timestamp)
                        THEN 'yes' ELSE 'no' END
    WHEN 'next-close' THEN pg_temp.z(tallycal.next_close(calendar, code, a::timestamp))
    WHEN 'next-open' THEN pg_temp.z(tallycal.next_open(calendar, code, a::timestamp))
  END
$$;
CREATE FUNCTION pg_temp.ask(calendar text, code text, op text, a text, b text) RETURNS text
LANGUAGE sql AS $$
  SELECT CASE
    WHEN a NOT LIKE '%Z' AND op <> 'sessions' THEN pg_temp.ask_local(calendar, code, op, a, b)
    WHEN op = 'between' THEN extract(epoch FROM
      tallycal.working_time(calendar, code, a::timestamptz, b::timestamptz))::bigint::text
    WHEN op = 'add' THEN pg_temp.z(tallycal.add_working_time(calendar, code, a::timestamptz,
                                                            b::bigint * interval '1 second'))
    WHEN op = 'sub' THEN pg_temp.z(tallycal.add_working_time(calendar, code, a::timestamptz,
                                                            -b::bigint * interval '1 second'))
    WHEN op = 'is-open' THEN CASE WHEN tallycal.is_open(calendar, code, a::timestamptz)
                             THEN 'yes' ELSE 'no' END
    WHEN op = 'next-open' THEN pg_temp.z(tallycal.next_open(calendar, code, a::timestamptz))
    WHEN op = 'next-close' THEN pg_temp.z(tallycal.next_close(calendar, code, a::timestamptz))
    WHEN op = 'sessions' THEN (SELECT string_agg(pg_temp.z(s.open) || ' ' || pg_temp.z(s.close) || ';',
                                            '' ORDER BY s.open)
                          FROM tallycal.sessions(calendar, code, a::date, b::date) s)
  END
$$;
SELECT calendar, op, count(*) AS cases,
       count(*) FILTER (WHERE pg_temp.ask(calendar, code, op, a, b) IS DISTINCT FROM answer)
         AS mismatches
FROM tool GROUP BY calendar, op ORDER BY calendar, op;
-- Any that differ, for a failed run.
SELECT calendar, op, a, b, answer, pg_temp.ask(calendar, code, op, a, b) AS got
FROM tool WHERE pg_temp.ask(calendar, code, op, a, b) IS DISTINCT FROM answer;

-- As SQL shows them: the day after Thanksgiving closes at 13:00 New York time,
-- and the Monday after the spring change opens at 09:30 EDT, 13:30 UTC.
SELECT * FROM tallycal.sessions('XNYS', 'XNYS', '2024-11-28', '2024-12-02');
SELECT * FROM tallycal.sessions('XNYS', 'XNYS', '2024-03-08', '2024-03-11', true);
SELECT tallycal.working_time('XNYS', 'XNYS', '2024-11-29 00:00Z', '2024-12-03 00:00Z') AS over_weekend,
       tallycal.working_time('XNYS', 'XNYS', '2024-12-31 00:00Z', '2024-12-20 00:00Z') AS backwards,
       tallycal.add_working_time('XNYS', 'XNYS', '2024-07-03 16:00Z', '1 hour') AS uses_up_the_day,
       tallycal.add_working_time('XNYS', 'XNYS', '2024-07-04 12:00Z', '0') AS zero_on_a_holiday;
-- A local time (timestamp) is read in the calendar's zone by its rule, whatever
-- the session's TimeZone: in the hour skipped in London the first instant after
-- the gap, in the repeated one its first occurrence (PostgreSQL's AT TIME ZONE
-- reads both otherwise), within a second to the microsecond.
SET TimeZone = 'Asia/Tokyo';
SELECT t AS local_time,
       tallycal.add_working_time('night', 'NIGHT', t, '0') AT TIME ZONE 'UTC' AS calendar_reads,
       (t AT TIME ZONE 'Europe/London') AT TIME ZONE 'UTC' AS at_time_zone_reads
FROM unnest(ARRAY[timestamp '2024-03-31 01:30', '2024-03-31 01:59:59.5', '2024-03-31 02:00:00.5',
                  '2024-10-27 01:30', '2024-10-27 01:59:59.5', '2024-10-27 02:00:00.5']) AS t;
RESET TimeZone;
SET TimeZone = 'UTC';
-- A local time of the exchange as an instant, with PostgreSQL's AT TIME ZONE.
SELECT tallycal.is_open('XNYS', 'XNYS', '2024-11-29 12:59:59'::timestamp AT TIME ZONE 'America/New_York')
         AS before_one,
       tallycal.is_open('XNYS', 'XNYS', '2024-11-29 13:00'::timestamp AT TIME ZONE 'America/New_York')
         AS at_one;
-- The night shift: 7 hours on the night of the spring change, 9 on the autumn's.
SELECT open, close, close - open AS length
FROM tallycal.sessions('night', 'NIGHT', '2024-03-30', '2024-03-31')
UNION ALL
SELECT open, close, close - open
FROM tallycal.sessions('night', 'night', '2024-10-26', '2024-10-27');

-- Within a second: the hours open and close on whole seconds, so the calendar is
-- open or closed throughout each second and the answers keep the microseconds.
SELECT tallycal.working_time('XNYS', 'XNYS', '2024-11-29 17:59:59.5Z', '2024-11-29 18:00:00.25Z')
         AS half_a_second,
       tallycal.working_time('XNYS', 'XNYS', '2024-11-29 18:00:00.25Z', '2024-12-02 14:30:00.75Z')
         AS closed_to_open,
       tallycal.working_time('XNYS', 'XNYS', '2024-12-02 14:30:00.75Z', '2024-11-29 17:59:59.5Z')
         AS back;
SELECT tallycal.add_working_time('XNYS', 'XNYS', '2024-11-29 17:59:59.75Z', '0.5 seconds') AS over_the_close,
       tallycal.add_working_time('XNYS', 'XNYS', '2024-12-02 14:30:00.25Z', '-0.5 seconds') AS back_over_it,
       tallycal.add_working_time('XNYS', 'XNYS', '2024-12-02 14:30:00.75Z', '-0.5 seconds') AS within_one,
       tallycal.add_working_time('XNYS', 'XNYS', '2024-11-30 12:00:00.5Z', '1 hour') AS from_closed,
       tallycal.add_working_time('XNYS', 'XNYS', '2024-12-02 14:30:00.5Z', '1 hour') AS from_open;
SELECT tallycal.is_open('XNYS', 'XNYS', '2024-11-29 17:59:59.999999Z') AS last_microsecond,
       tallycal.next_open('XNYS', 'XNYS', '2024-12-02 14:29:59.5Z') AS next_open,
       tallycal.next_close('XNYS', 'XNYS', '2024-11-29 17:59:59.5Z') AS next_close;
-- Each deadline has the working time asked for, to the microsecond.
SELECT count(*) AS deadlines,
       count(*) FILTER (WHERE tallycal.working_time('XNYS', 'XNYS', t, u) <> d) AS wrong
FROM (SELECT t, d, tallycal.add_working_time('XNYS', 'XNYS', t, d) AS u
      FROM generate_series(timestamptz '2024-11-25 00:00:00.3Z', '2024-12-06', '47 minutes 13.7 seconds') t,
           (VALUES (interval '0.4 seconds'), ('-0.4 seconds'), ('2 hours 0.9 seconds'),
                   ('-6 hours 29 minutes 59.9 seconds'), ('-30 seconds')) AS ds(d)) AS q;

-- A source replaced under the same image is seen at once: the hours change,
-- the working days do not.
BEGIN;
UPDATE tallycal.calendar_sources SET source = replace(source, '22:00-06:00', '20:00-06:00')
WHERE name = 'night';
SELECT tallycal.next_open('night', 'NIGHT', '2024-10-28 12:00Z') AS opens_earlier;
ROLLBACK;
SELECT tallycal.next_open('night', 'NIGHT', '2024-10-28 12:00Z') AS opens_again_at_ten;

-- Parallel safe, as the working-day functions.
SELECT proname, provolatile, proparallel, count(*)
FROM pg_proc WHERE pronamespace = 'tallycal'::regnamespace
  AND proname IN ('working_time', 'add_working_time', 'is_open', 'next_open', 'next_close', 'sessions')
GROUP BY proname, provolatile, proparallel ORDER BY proname;

-- A parallel scan calls them in its workers (each reads the stored source
-- itself); the sums equal the serial ones.
CREATE TABLE instants AS
  SELECT t, t + (i * 7919 % 500000) * interval '1 second' AS u,
         (i % 97 - 48) * interval '17 minutes 3.5 seconds' AS d
  FROM (SELECT i, timestamptz '2024-01-01 00:00Z' + (i * 104729 % 31000000) * interval '1 second' AS t
        FROM generate_series(1::bigint, 200000) AS i) AS s;
ALTER TABLE instants SET (parallel_workers = 4);
ANALYZE instants;
SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
CREATE FUNCTION pg_temp.workers_launched(query text) RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
  plan json;
BEGIN
  EXECUTE 'EXPLAIN (ANALYZE, FORMAT JSON) ' || query INTO plan;
  RETURN (plan -> 0 -> 'Plan' -> 'Plans' -> 0 ->> 'Workers Launched')::integer > 0;
END
$$;
SELECT pg_temp.workers_launched($$SELECT sum(tallycal.working_time('XNYS', 'XNYS', t, u)),
  sum(extract(epoch FROM tallycal.add_working_time('night', 'NIGHT', t, d))) FROM instants$$);
CREATE TABLE parallel_hours AS
SELECT sum(tallycal.working_time('XNYS', 'XNYS', t, u)) AS w,
       sum(extract(epoch FROM tallycal.add_working_time('night', 'NIGHT', t, d))::bigint) AS a,
       count(*) FILTER (WHERE tallycal.is_open('XNYS', 'XNYS', u)) AS o,
       sum(extract(epoch FROM tallycal.next_close('night', 'NIGHT', t) -
                              tallycal.next_open('XNYS', 'XNYS', t))::bigint) AS n
FROM instants;
SET max_parallel_workers_per_gather = 0;
SELECT p.w = q.w AND p.a = q.a AND p.o = q.o AND p.n = q.n AS same, q.o > 0 AS some_open
FROM parallel_hours AS p,
     (SELECT sum(tallycal.working_time('XNYS', 'XNYS', t, u)) AS w,
             sum(extract(epoch FROM tallycal.add_working_time('night', 'NIGHT', t, d))::bigint) AS a,
             count(*) FILTER (WHERE tallycal.is_open('XNYS', 'XNYS', u)) AS o,
             sum(extract(epoch FROM tallycal.next_close('night', 'NIGHT', t) -
                                    tallycal.next_open('XNYS', 'XNYS', t))::bigint) AS n
      FROM instants) AS q;
DROP TABLE instants, parallel_hours;
RESET max_parallel_workers_per_gather;
RESET parallel_setup_cost;
RESET parallel_tuple_cost;

-- Errors.
SELECT tallycal.load_calendar('days', tallycal.compile_source(
  E'[[calendar]]\ncode = "DAYS"\nworkdays = ["Mon", "Tue", "Wed", "Thu", "Fri"]\n'));
SELECT pg_temp.err(q) FROM (VALUES
  -- a calendar without hours: a code of a source that has none, a calendar file
  ($$SELECT tallycal.is_open('night', 'DAY', '2024-01-01')$$),
  ($$SELECT tallycal.next_close('days', 'DAYS', '2024-01-01')$$),
  ($$SELECT tallycal.working_time('night', 'NIGHTS', '2024-01-01', '2024-01-02')$$),
  -- a duration with days or months
  ($$SELECT tallycal.add_working_time('XNYS', 'XNYS', '2024-01-02', '1 day')$$),
  ($$SELECT tallycal.add_working_time('XNYS', 'XNYS', '2024-01-02', '1 mon 2 hours')$$),
  -- times and days outside the hours, deadlines beyond them
  ($$SELECT tallycal.is_open('XNYS', 'XNYS', '1899-12-31 12:00Z')$$),
  ($$SELECT tallycal.next_open('XNYS', 'XNYS', '2100-01-02 00:00Z')$$),
  ($$SELECT tallycal.working_time('XNYS', 'XNYS', '2024-01-02', 'infinity')$$),
  ($$SELECT tallycal.is_open('XNYS', 'XNYS', '-infinity')$$),
  ($$SELECT tallycal.next_close('XNYS', 'XNYS', timestamp '1899-12-31 23:59:59.5')$$),
  ($$SELECT tallycal.working_time('XNYS', 'XNYS', timestamp '2024-01-02', 'infinity')$$),
  ($$SELECT tallycal.add_working_time('XNYS', 'XNYS', '2024-01-02', '1000000 hours')$$),
  ($$SELECT tallycal.add_working_time('XNYS', 'XNYS', '2024-01-02', '-1000000 hours')$$),
  ($$SELECT tallycal.add_working_time('XNYS', 'XNYS', '2024-01-02', '2000000000 hours')$$),
  ($$SELECT tallycal.next_open('XNYS', 'XNYS', '2099-12-31 22:00Z')$$),
  ($$SELECT * FROM tallycal.sessions('XNYS', 'XNYS', '2099-12-01', '2100-02-01')$$),
  ($$SELECT * FROM tallycal.sessions('XNYS', 'XNYS', '2024-12-01', '2024-11-01')$$),
  -- a calendar file cannot hold hours
  ($$SELECT tallycal.compile_shipped('XNYS')$$),
  ($$SELECT tallycal.compile_source(source) FROM tallycal.calendar_sources WHERE name = 'night'$$)
) AS errors(q);
