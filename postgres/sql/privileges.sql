-- Any role reads calendars and uses the functions; storing calendars is for
-- those granted it.
SET datestyle = 'ISO, YMD';
CREATE ROLE tallycal_reader;
CREATE ROLE tallycal_loader;
GRANT EXECUTE ON FUNCTION tallycal.load_calendar(text, bytea, boolean) TO tallycal_loader;
GRANT INSERT, UPDATE ON tallycal.calendars TO tallycal_loader;
SET ROLE tallycal_reader;
SELECT tallycal.workdays('sample', 'STD', '2024-12-01', '2025-01-01') AS reader_count,
       count(*) AS calendars FROM tallycal.calendars;
SELECT tallycal.load_calendar('mine', image) FROM tallycal.calendars WHERE name = 'sample';
INSERT INTO tallycal.calendars SELECT 'mine', image FROM tallycal.calendars WHERE name = 'sample';
UPDATE tallycal.calendars SET image = image WHERE name = 'sample';
DELETE FROM tallycal.calendars;
SELECT pg_read_binary_file('/etc/hostname');
RESET ROLE;
SET ROLE tallycal_loader;
SELECT tallycal.load_calendar('mine', image) FROM tallycal.calendars WHERE name = 'sample';
SELECT tallycal.workdays('mine', 'SIXDAY', '2024-12-01', '2025-01-01') AS loader_count;
-- A granted role's own writes meet the checks of load_calendar: 5,000 bytes of
-- 0xFF are refused by INSERT and by UPDATE.
INSERT INTO tallycal.calendars VALUES ('ff', decode(repeat('ff', 5000), 'hex'));
UPDATE tallycal.calendars SET image = decode(repeat('ff', 5000), 'hex') WHERE name = 'mine';
SELECT tallycal.workdays('mine', 'SIXDAY', '2024-12-01', '2025-01-01') AS loader_count_kept;
DELETE FROM tallycal.calendars WHERE name = 'mine';
RESET ROLE;
DELETE FROM tallycal.calendars WHERE name = 'mine';
DROP OWNED BY tallycal_loader;
DROP ROLE tallycal_reader, tallycal_loader;
