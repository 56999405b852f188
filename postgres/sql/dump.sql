-- pg_dump and pg_restore keep the stored calendars, a forced one too (the table's
-- checks hold for the restored rows).
SET datestyle = 'ISO, YMD';
SELECT tallycal.load_calendar('idle', decode('4e4f4e4520202020' || repeat('00', 14) || repeat('2020202020202020' || repeat('00', 14), 7), 'hex'), true);
\getenv dir TALLYCAL_PG_DIR
\set dumpfile :dir '/regress.dump'
SELECT current_database() AS db \gset
\setenv DUMPFILE :dumpfile
\setenv DB :db
\! pg_dump -Fc -f "$DUMPFILE" "$DB" && createdb tallycal_restored && pg_restore -d tallycal_restored "$DUMPFILE"
SELECT string_agg(name || ':' || md5(image) || ':' || forced, ' ' ORDER BY name) AS original FROM tallycal.calendars \gset
\c tallycal_restored
SET datestyle = 'ISO, YMD';
SELECT string_agg(name || ':' || md5(image) || ':' || forced, ' ' ORDER BY name) = :'original' AS same_rows,
       count(*) AS calendars FROM tallycal.calendars;
SELECT tallycal.add_workdays('sample', 'STD', '2024-12-20', 5) AS restored_add;
SELECT tallycal.load_calendar('after_restore', image) FROM tallycal.calendars WHERE name = 'sample';
\c :db
DROP DATABASE tallycal_restored;
DELETE FROM tallycal.calendars WHERE name = 'idle';
