-- A parallel scan calls the functions in its workers; the result equals the
-- serial one.
SET datestyle = 'ISO, YMD';
CREATE TABLE spans AS
  SELECT d, d + (i * 7919 % 366)::integer AS e, (i % 61)::integer - 30 AS n
  FROM (SELECT i, date '1995-01-01' + (i * 104729 % 16000)::integer AS d
        FROM generate_series(1::bigint, 1000000) AS i) AS s;
ALTER TABLE spans SET (parallel_workers = 4);
ANALYZE spans;
SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
EXPLAIN (COSTS OFF, VERBOSE)
SELECT sum(tallycal.workdays('rows', 'STD', d, e)),
       count(*) FILTER (WHERE tallycal.is_workday('rows', 'SIXDAY', tallycal.add_workdays('rows', 'SIXDAY', d, n)))
FROM spans;
CREATE FUNCTION pg_temp.workers_launched(query text) RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
  plan json;
BEGIN
  EXECUTE 'EXPLAIN (ANALYZE, FORMAT JSON) ' || query INTO plan;
  RETURN (plan -> 0 -> 'Plan' -> 'Plans' -> 0 ->> 'Workers Launched')::integer > 0;
END
$$;
SELECT pg_temp.workers_launched($$SELECT sum(tallycal.workdays('rows', 'STD', d, e)) FROM spans$$);
CREATE TABLE parallel_result AS
SELECT sum(tallycal.workdays('rows', 'STD', d, e)) AS s,
       count(*) FILTER (WHERE tallycal.is_workday('rows', 'SIXDAY', tallycal.add_workdays('rows', 'SIXDAY', d, n))) AS c
FROM spans;
SET max_parallel_workers_per_gather = 0;
SELECT p.s = q.s AND p.c = q.c AS same, q.c = 1000000 AS all_rolled_onto_workdays
FROM parallel_result AS p,
     (SELECT sum(tallycal.workdays('rows', 'STD', d, e)) AS s,
             count(*) FILTER (WHERE tallycal.is_workday('rows', 'SIXDAY', tallycal.add_workdays('rows', 'SIXDAY', d, n))) AS c
      FROM spans) AS q;
DROP TABLE spans, parallel_result;
