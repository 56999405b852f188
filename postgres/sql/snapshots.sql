-- One answer per snapshot: every function answers from the calendar row that its
-- statement's snapshot sees, in serial and parallel plans, in the leader and in
-- every worker, whatever way the row was written.
SET datestyle = 'ISO, YMD';
SELECT dblink_connect('other', format('dbname=%s user=%s host=%s port=%s', current_database(), current_user,
                      current_setting('unix_socket_directories'), current_setting('port')));
CREATE FUNCTION pg_temp.with_code(image bytea, entry integer, code text) RETURNS bytea
LANGUAGE sql AS $$
  SELECT overlay(image PLACING convert_to(rpad(code, 8), 'UTF8') FROM 22 * entry + 1 FOR 8)
$$;
-- 'snap' as five: the sample's STD (Monday to Friday) under the code X; as six:
-- its SIXDAY (Monday to Saturday) under X.
SELECT pg_temp.with_code(image, 0, 'X') AS five,
       pg_temp.with_code(pg_temp.with_code(image, 0, 'Y'), 1, 'X') AS six
  FROM tallycal.calendars WHERE name = 'sample' \gset
SELECT tallycal.load_calendar('snap', :'five');
-- The other session writes a version, and commits.
CREATE FUNCTION pg_temp.other_stores(image bytea) RETURNS text LANGUAGE sql AS $$
  SELECT dblink_exec('other', format('UPDATE tallycal.calendars SET image = %L WHERE name = %L',
                                     image, 'snap'))
$$;
CREATE FUNCTION pg_temp.other_is_workday(d date) RETURNS boolean LANGUAGE sql AS $$
  SELECT b FROM dblink('other', format('SELECT tallycal.is_workday(%L, %L, %L)', 'snap', 'X', d))
    AS t(b boolean)
$$;

-- 3,900 Saturdays from 2024-12-21 (before 2100, where the library's weekdays
-- part from the Gregorian ones), each 100 times, for parallel scans.
CREATE TABLE saturdays AS
  SELECT date '2024-12-21' + 7 * (i % 3900) AS d FROM generate_series(0, 389999) AS i;
ALTER TABLE saturdays SET (parallel_workers = 4);
ANALYZE saturdays;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
-- How many of the Saturdays are working days, by a parallel or a serial plan:
-- the scan's rows, and whether workers were launched (the leader also takes part).
CREATE FUNCTION pg_temp.working_saturdays(parallel boolean, OUT plan text, OUT workers boolean,
                                          OUT working bigint)
LANGUAGE plpgsql AS $$
DECLARE
  explained json;
BEGIN
  PERFORM set_config('max_parallel_workers_per_gather', CASE WHEN parallel THEN '4' ELSE '0' END, true);
  EXECUTE $q$EXPLAIN (ANALYZE, FORMAT JSON)
             SELECT d FROM saturdays WHERE tallycal.is_workday('snap', 'X', d)$q$ INTO explained;
  plan := explained -> 0 -> 'Plan' ->> 'Node Type';
  workers := (explained -> 0 -> 'Plan' ->> 'Workers Launched')::integer > 0;
  working := (explained -> 0 -> 'Plan' ->> 'Actual Rows')::bigint;
END
$$;

-- A REPEATABLE READ transaction keeps the version of its snapshot, taken by the
-- first statement, after the other session stores the other version: four
-- statements, parallel and serial in turn, all answer from five, as their own
-- read of the table shows.
BEGIN ISOLATION LEVEL REPEATABLE READ;
SELECT tallycal.is_workday('snap', 'X', '2024-12-21') AS saturday_first;
SELECT pg_temp.other_stores(:'six');
SELECT pg_temp.other_is_workday('2024-12-21') AS saturday_there;
SELECT i, (pg_temp.working_saturdays(i % 2 = 1)).*,
       (SELECT image = :'five' FROM tallycal.calendars WHERE name = 'snap') AS row_is_five
  FROM generate_series(1, 4) AS i;
-- A statement run whole by a worker, then by the leader.
SET LOCAL max_parallel_workers_per_gather = 4;
SET LOCAL force_parallel_mode = on;
EXPLAIN (COSTS OFF)
SELECT tallycal.is_workday('snap', 'X', '2024-12-21') FROM tallycal.calendars WHERE name = 'snap';
SELECT tallycal.is_workday('snap', 'X', '2024-12-21') AS saturday_in_worker,
       tallycal.workdays('snap', 'X', '2024-12-21', '2024-12-28') AS week,
       image = :'five' AS row_is_five
  FROM tallycal.calendars WHERE name = 'snap';
SET LOCAL force_parallel_mode = off;
SELECT tallycal.is_workday('snap', 'X', '2024-12-21') AS saturday_in_leader,
       tallycal.workdays('snap', 'X', '2024-12-21', '2024-12-28') AS week,
       image = :'five' AS row_is_five
  FROM tallycal.calendars WHERE name = 'snap';
COMMIT;
-- The next transaction sees six, in both plans.
BEGIN ISOLATION LEVEL REPEATABLE READ;
SELECT i, (pg_temp.working_saturdays(i % 2 = 1)).* FROM generate_series(1, 2) AS i;
COMMIT;

-- Writes that fire no trigger (session_replication_role = replica, as logical
-- replication's apply and pg_restore --disable-triggers make them) reach a session
-- that has the calendar in its cache, at its next snapshot.
SELECT pg_temp.other_is_workday('2024-12-21') AS there_six;
SET session_replication_role = replica;
UPDATE tallycal.calendars SET image = :'five' WHERE name = 'snap';
SELECT pg_temp.other_is_workday('2024-12-21') AS there_five;
DELETE FROM tallycal.calendars WHERE name = 'snap';
SELECT * FROM dblink('other', $$SELECT tallycal.workdays('snap', 'X', '2024-12-01', '2025-01-01')$$)
  AS t(n integer);
INSERT INTO tallycal.calendars VALUES ('snap', :'six');
SELECT pg_temp.other_is_workday('2024-12-21') AS there_six_again;
RESET session_replication_role;

-- A subtransaction rolled back takes its version away from the snapshot that
-- saw it, though the snapshot's bounds and command id stay the same.
BEGIN;
SAVEPOINT before_five;
UPDATE tallycal.calendars SET image = :'five' WHERE name = 'snap';
SELECT tallycal.is_workday('snap', 'X', '2024-12-21') AS five_in_savepoint;
ROLLBACK TO SAVEPOINT before_five;
SELECT tallycal.is_workday('snap', 'X', '2024-12-21') AS six_after_rollback;
COMMIT;

DELETE FROM tallycal.calendars WHERE name = 'snap';
DROP TABLE saturdays;
SELECT dblink_disconnect('other');
