-- The functions against the library's exports: literal rows, then random rows
-- written by tallycal-pg-rows with what the exports gave for them.
SET datestyle = 'ISO, YMD';
CREATE EXTENSION tallycal;
ALTER EXTENSION tallycal UPDATE;
\getenv dir TALLYCAL_PG_DIR
\set sample :dir '/sample.cal'
\set rows_cal :dir '/rows.cal'
\set rows_tsv :dir '/rows.tsv'
SELECT tallycal.load_calendar('sample', pg_read_binary_file(:'sample'));
SELECT tallycal.load_calendar('rows', pg_read_binary_file(:'rows_cal'));
SELECT name, octet_length(image) > 176 AS has_holidays FROM tallycal.calendars ORDER BY name;

-- The sample calendar: STD Monday to Friday with its holidays, SIXDAY.
SELECT tallycal.add_workdays('sample', 'STD', '2024-12-20', 5) AS std_plus_5,
       tallycal.add_workdays('sample', 'sixday', '2024-12-20', 5) AS sixday_plus_5,
       tallycal.sub_workdays('sample', 'std', '2025-01-02', 3) AS std_minus_3,
       tallycal.workdays('sample', 'STD', '2024-12-01', '2025-01-01') AS december,
       tallycal.workdays('sample', 'STD', '2025-01-01', '2024-12-01') AS december_back,
       tallycal.workdays('sample', '', '2024-12-01', '2025-01-01') AS first_calendar;

-- Rolling, stepping over weekends and holidays, both signs of a count.
SELECT d, tallycal.is_workday('sample', 'STD', d) AS workday,
       tallycal.add_workdays('sample', 'STD', d, 0) AS add0,
       tallycal.sub_workdays('sample', 'STD', d, 0) AS sub0,
       tallycal.add_workdays('sample', 'STD', d, 1) AS add1,
       tallycal.sub_workdays('sample', 'STD', d, 1) AS sub1,
       tallycal.add_workdays('sample', 'STD', d, -1) = tallycal.sub_workdays('sample', 'STD', d, 1) AS neg
FROM (VALUES (date '2024-12-20'), ('2024-12-21'), ('2024-12-24'), ('2024-12-25'),
             ('2024-12-27'), ('2025-04-18')) AS v(d);

-- Exact counts: 52,500 working days do not wrap to 16 bits as DCALDIF's do.
SELECT tallycal.workdays('rows', 'ODD', '1900-01-01', '9999-12-31') AS odd_all,
       tallycal.workdays('sample', 'SIXDAY', '1989-09-17', '2190-12-31') AS sixday_200_years;

-- Conversions, and texts that are not dates.
SELECT tallycal.sql_to_units('2024-02-05') AS sql, tallycal.art_to_units(' 5-Jan-91') AS art,
       tallycal.art_to_units('5-Jan-91') AS art_short, tallycal.units_to_art(12559) AS to_art,
       tallycal.units_to_sql(0) AS day0, tallycal.units_to_sql(-32766) AS first_day,
       tallycal.units_to_sql(tallycal.sql_to_units('9999-12-31')) AS last_day,
       tallycal.sql_to_units('2100-02-29') - tallycal.sql_to_units('2100-02-28') AS leap_2100,
       tallycal.sql_to_units('2023-02-29') AS no_such_day, tallycal.sql_to_units('') AS empty,
       tallycal.art_to_units('15-jan-91') AS lower_month;

-- Dates map by year, month and day: after 2100-02-28 the library's day numbers
-- run one ahead of the Gregorian count, and its weekdays differ.
SELECT tallycal.workdays('sample', 'SIXDAY', '2100-02-28', '2100-03-01') AS across_2100_02_29,
       tallycal.is_workday('sample', 'SIXDAY', '2100-03-07') AS gregorian_sunday_2100_03_07;

-- NULL in, NULL out.
SELECT tallycal.workdays(NULL, 'STD', '2024-01-01', '2024-02-01') IS NULL AS a,
       tallycal.workdays('sample', NULL, '2024-01-01', '2024-02-01') IS NULL AS b,
       tallycal.add_workdays('sample', 'STD', NULL, 1) IS NULL AS c,
       tallycal.sub_workdays('sample', 'STD', '2024-01-01', NULL) IS NULL AS d,
       tallycal.is_workday('sample', 'STD', NULL) IS NULL AS e,
       tallycal.sql_to_units(NULL) IS NULL AS f, tallycal.units_to_art(NULL) IS NULL AS g,
       tallycal.calendar_problems(NULL) IS NULL AS h;

-- The random rows.
CREATE TABLE rows (kind text, code text, a text, b text, expected text);
COPY rows FROM :'rows_tsv';
SELECT kind, count(*) > 0 AS present,
       count(*) FILTER (WHERE got IS DISTINCT FROM expected) AS mismatches
FROM (SELECT kind, expected,
             CASE kind
               WHEN 'dif' THEN tallycal.workdays('rows', code, a::date, b::date)::text
               WHEN 'add' THEN tallycal.add_workdays('rows', code, a::date, b::integer)::text
               WHEN 'sub' THEN tallycal.sub_workdays('rows', code, a::date, b::integer)::text
               WHEN 'is' THEN CASE WHEN tallycal.is_workday('rows', code, a::date) THEN 't' ELSE 'f' END
               WHEN 'sql' THEN tallycal.sql_to_units(a)::text
               WHEN 'art' THEN tallycal.art_to_units(a)::text
               WHEN 'usql' THEN tallycal.units_to_sql(a::integer)
               WHEN 'uart' THEN tallycal.units_to_art(a::integer)
             END AS got
      FROM rows) AS compared
GROUP BY kind ORDER BY kind;
-- is_workday is true exactly on the days that the exports roll onto themselves.
SELECT count(*) FILTER (WHERE expected = 't') > 0 AND count(*) FILTER (WHERE expected = 'f') > 0
       AS both_kinds
FROM rows WHERE kind = 'is';
