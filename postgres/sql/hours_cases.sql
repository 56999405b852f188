-- The shared random working-hours cases (tests/hours/cases.tsv, written by
-- tests/hours/cases.py with the tool's answers): the extension gives the same
-- answers on every one. Instants without Z are local times of the calendar's
-- zone and go through the timestamp functions.
SET datestyle = 'ISO, YMD';
SET TimeZone = 'UTC';
\getenv dir TALLYCAL_PG_DIR
\set night_toml :dir '/night.toml'
\set cases_tsv :dir '/cases.tsv'
SELECT count(*) AS loaded FROM (
  SELECT tallycal.load_shipped(code)
  FROM unnest(ARRAY['xasx', 'xetr', 'xhkg', 'xlon', 'xnys', 'xpar', 'xswx', 'xtks', 'xtse']) AS code
  UNION ALL
  SELECT tallycal.load_source('night', pg_read_file(:'night_toml'))) AS l;
CREATE TEMP TABLE cases (calendar text, operation text, a text, b text, result text);
COPY cases FROM :'cases_tsv' WITH (FORMAT text, HEADER true);
CREATE FUNCTION pg_temp.z(t timestamptz) RETURNS text LANGUAGE sql AS
  $$ SELECT to_char(t AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"') $$;
CREATE FUNCTION pg_temp.seconds(d interval) RETURNS text LANGUAGE sql AS
  $$ SELECT extract(epoch FROM d)::bigint::text $$;
-- The stored name of each calendar of the file (the night shift is stored as
-- 'night'), its code the file's.
CREATE FUNCTION pg_temp.ask(calendar text, op text, a text, b text) RETURNS text
LANGUAGE sql AS $$
  WITH c AS (SELECT CASE calendar WHEN 'NIGHT' THEN 'night' ELSE calendar END AS name,
                    a LIKE '%Z' AS utc)
  SELECT CASE
    WHEN op = 'sessions' THEN
      (SELECT coalesce(string_agg(pg_temp.z(s.open) || '/' || pg_temp.z(s.close), ' '
                                  ORDER BY s.open), '')
       FROM tallycal.sessions(c.name, calendar, a::date, b::date) s)
    WHEN c.utc THEN CASE op
      WHEN 'between' THEN pg_temp.seconds(
        tallycal.working_time(c.name, calendar, a::timestamptz, b::timestamptz))
      WHEN 'add' THEN pg_temp.z(tallycal.add_working_time(c.name, calendar, a::timestamptz,
                                                         b::bigint * interval '1 second'))
      WHEN 'is-open' THEN CASE WHEN tallycal.is_open(c.name, calendar, a::timestamptz)
                          THEN 'yes' ELSE 'no' END
      WHEN 'next-open' THEN pg_temp.z(tallycal.next_open(c.name, calendar, a::timestamptz))
      WHEN 'next-close' THEN pg_temp.z(tallycal.next_close(c.name, calendar, a::timestamptz))
    END
    ELSE CASE op
      WHEN 'between' THEN pg_temp.seconds(
        tallycal.working_time(c.name, calendar, a::timestamp, b::timestamp))
      WHEN 'add' THEN pg_temp.z(tallycal.add_working_time(c.name, calendar, a::timestamp,
                                                         b::bigint * interval '1 second'))
      WHEN 'is-open' THEN CASE WHEN tallycal.is_open(c.name, calendar, a::timestamp)
                          THEN 'yes' ELSE 'no' END
      WHEN 'next-open' THEN pg_temp.z(tallycal.next_open(c.name, calendar, a::timestamp))
      WHEN 'next-close' THEN pg_temp.z(tallycal.next_close(c.name, calendar, a::timestamp))
    END
  END
  FROM c
$$;
-- Every case once; the ones that differ, if any, after the count.
CREATE TEMP TABLE answers AS
  SELECT calendar, operation, a, b, result, pg_temp.ask(calendar, operation, a, b) AS got
  FROM cases;
SELECT count(*) AS cases, count(*) FILTER (WHERE got IS DISTINCT FROM result) AS mismatches,
       count(DISTINCT calendar) AS calendars, count(DISTINCT operation) AS operations
FROM answers;
SELECT calendar, operation, a, b, result, got
FROM answers WHERE got IS DISTINCT FROM result ORDER BY calendar, operation, a, b;
