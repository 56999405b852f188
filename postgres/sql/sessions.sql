-- A calendar replaced while a second session uses it: the other session answers
-- from the replacement once it commits, not before.
SET datestyle = 'ISO, YMD';
CREATE EXTENSION dblink;
SELECT dblink_connect('other', format('dbname=%s user=%s host=%s port=%s', current_database(), current_user,
                      current_setting('unix_socket_directories'), current_setting('port')));
CREATE FUNCTION pg_temp.other_add(d date) RETURNS date LANGUAGE sql AS $$
  SELECT r FROM dblink('other', format('SELECT tallycal.add_workdays(%L, %L, %L, 1)',
                                       'swap', 'X', d)) AS t(r date)
$$;
-- 'swap' first holds the sample (X is not in it), then SIXDAY renamed X.
SELECT tallycal.load_calendar('swap', image) FROM tallycal.calendars WHERE name = 'sample';
SELECT * FROM dblink('other', $$SELECT tallycal.workdays('swap', 'STD', '2024-12-01', '2025-01-01')$$)
  AS t(n integer);
CREATE FUNCTION pg_temp.with_code(image bytea, entry integer, code text) RETURNS bytea
LANGUAGE sql AS $$
  SELECT overlay(image PLACING convert_to(rpad(code, 8), 'UTF8') FROM 22 * entry + 1 FOR 8)
$$;
-- Monday to Friday under the name X.
UPDATE tallycal.calendars SET image = pg_temp.with_code(image, 0, 'X') WHERE name = 'swap';
SELECT pg_temp.other_add('2024-12-20') AS friday_plus_1;
BEGIN;
-- Monday to Saturday under the name X, not yet committed.
UPDATE tallycal.calendars
  SET image = pg_temp.with_code(pg_temp.with_code(image, 0, 'Y'), 1, 'X') WHERE name = 'swap';
SELECT tallycal.add_workdays('swap', 'X', '2024-12-20', 1) AS here_uncommitted;
SELECT pg_temp.other_add('2024-12-20') AS there_before_commit;
COMMIT;
SELECT pg_temp.other_add('2024-12-20') AS there_after_commit;
-- A replacement rolled back leaves no trace in either session.
BEGIN;
SELECT tallycal.load_calendar('swap', image) FROM tallycal.calendars WHERE name = 'sample';
SELECT tallycal.add_workdays('swap', 'X', '2024-12-20', 1) AS here_inside;
ROLLBACK;
SELECT tallycal.add_workdays('swap', 'X', '2024-12-20', 1) AS here_after_rollback,
       pg_temp.other_add('2024-12-20') AS there_after_rollback;
DELETE FROM tallycal.calendars WHERE name = 'swap';
SELECT * FROM dblink('other', $$SELECT tallycal.is_workday('swap', 'X', '2024-12-20')$$)
  AS t(b boolean);
SELECT dblink_disconnect('other');
