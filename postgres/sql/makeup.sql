-- A source with make-up working days, stored with load_source: the working-day
-- functions answer them (the stored image, a calendar file, cannot hold them),
-- holidays() gives the source's names, and a calendar stored as a file gives its
-- holidays without names. compile_source refuses such a source, as `tallycal
-- calendar build` does.
SET datestyle = 'ISO, YMD';
\getenv dir TALLYCAL_PG_DIR
\set makeup_toml :dir '/makeup.toml'
\set sample_cal :dir '/sample.cal'
CREATE FUNCTION pg_temp.err(query text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE query;
  RETURN 'no error';
EXCEPTION WHEN OTHERS THEN
  RETURN SQLSTATE || ': ' || SQLERRM;
END
$$;
SELECT tallycal.load_source('makeup', pg_read_file(:'makeup_toml'));
SELECT count(*) AS has_source FROM tallycal.calendar_sources WHERE name = 'makeup';
-- Sunday 2024-02-04 and 2024-02-18 are worked; 12 to 16 February are holidays.
SELECT d, tallycal.is_workday('makeup', 'CN', d) AS works
FROM (VALUES (date '2024-02-03'), ('2024-02-04'), ('2024-02-11'), ('2024-02-12'),
             ('2024-02-18')) AS t(d);
SELECT tallycal.workdays('makeup', 'CN', '2024-02-01', '2024-03-01') AS february,
       tallycal.workdays('makeup', 'CN', '2024-02-04', '2024-02-18', true) AS inclusive,
       tallycal.add_workdays('makeup', 'CN', '2024-02-09', 1) AS after_friday,
       tallycal.add_workdays('makeup', 'CN', '2024-02-03', 0) AS saturday_plus_0,
       tallycal.sub_workdays('makeup', 'CN', '2024-02-19', 1) AS before_monday,
       tallycal.roll('makeup', 'CN', '2024-02-17', 'preceding') AS preceding,
       tallycal.nth('makeup', 'CN', 2024, 2, 3) AS third;
-- The names of the source; a calendar stored as a file has none.
SELECT * FROM tallycal.holidays('makeup', 'CN', '2024-02-01', '2024-02-14');
SELECT tallycal.load_calendar('makeup_file', tallycal.source_image(pg_read_file(:'makeup_toml')));
SELECT day, name IS NULL AS no_name FROM tallycal.holidays('makeup_file', 'CN', '2024-02-12', '2024-02-13');
SELECT tallycal.is_workday('makeup_file', 'CN', '2024-02-04') AS file_works_sunday;
-- Stored again as a file, the source goes; an image changed under the source
-- is answered as it is.
SELECT tallycal.load_calendar('makeup', tallycal.source_image(pg_read_file(:'makeup_toml')));
SELECT count(*) AS sources_left FROM tallycal.calendar_sources WHERE name = 'makeup';
SELECT tallycal.is_workday('makeup', 'CN', '2024-02-04') AS works_sunday;
SELECT tallycal.load_source('makeup', pg_read_file(:'makeup_toml'));
UPDATE tallycal.calendars SET image = pg_read_binary_file(:'sample_cal') WHERE name = 'makeup';
SELECT count(*) AS named FROM tallycal.holidays('makeup', 'STD', '2024-01-01', '2024-12-31')
WHERE name IS NOT NULL;
\pset format unaligned
\pset tuples_only on
SELECT pg_temp.err($$SELECT tallycal.compile_source(pg_read_file('$$ || :'makeup_toml' || $$'))$$);
SELECT pg_temp.err($$SELECT * FROM tallycal.holidays('makeup', 'NONE', '2024-01-01', '2024-12-31')$$);
