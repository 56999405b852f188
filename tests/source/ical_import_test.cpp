// iCalendar import, and the `calendar expand` and `calendar import` subcommands
// over files held in memory.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "calendar_rules_cmd.h"
#include "cli_case.h"
#include "source/ical_import.h"
#include "source/source.h"

namespace tallycal::tool {
namespace {

using source::ICalImport;
using source::ImportICalendar;
using source::YearRange;

using testing::CliCase;
using testing::RunCliCases;

std::string Calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

std::string Event(const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + std::to_string(std::hash<std::string>{}(lines)) + "\r\n" + lines +
         "END:VEVENT\r\n";
}

// The dates of an imported source, without comments.
std::vector<std::string> Dates(const std::string& source) {
  std::vector<std::string> out;
  const std::regex date(R"(\n  (\d{4}-\d\d-\d\d),)");
  for (std::sregex_iterator it(source.begin(), source.end(), date), end; it != end; ++it) {
    out.push_back((*it)[1]);
  }
  return out;
}

TEST(ICalImport, EventsToDates) {
  const std::optional<YearRange> none;
  const struct {
    std::string ics;
    std::optional<YearRange> years;
    std::vector<std::string> dates;
    size_t warnings;
  } cases[] = {
      // All-day events: one day, to an exclusive DTEND, through a DURATION.
      {Calendar(Event("SUMMARY:New Year\r\nDTSTART;VALUE=DATE:20250101\r\n") +
                Event("DTSTART;VALUE=DATE:20251224\r\nDTEND;VALUE=DATE:20251227\r\n") +
                Event("DTSTART;VALUE=DATE:20250601\r\nDURATION:P2D\r\n")),
       none,
       {"2025-01-01", "2025-06-01", "2025-06-02", "2025-12-24", "2025-12-25", "2025-12-26"},
       0},
      // A yearly rule with COUNT, an EXDATE and an RDATE.
      {Calendar(Event("DTSTART;VALUE=DATE:20200704\r\nRRULE:FREQ=YEARLY;COUNT=4\r\n"
                      "EXDATE;VALUE=DATE:20210704\r\nRDATE;VALUE=DATE:20220705\r\n")),
       none,
       {"2020-07-04", "2022-07-04", "2022-07-05", "2023-07-04"},
       0},
      // An endless rule over the years given: the last Monday of May.
      {Calendar(Event("DTSTART;VALUE=DATE:20000529\r\nRRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=-1MO\r\n")),
       YearRange{2023, 2025},
       {"2023-05-29", "2024-05-27", "2025-05-26"},
       0},
      // Years also bound single events.
      {Calendar(Event("DTSTART;VALUE=DATE:20190101\r\n") +
                Event("DTSTART;VALUE=DATE:20240101\r\n")),
       YearRange{2024, 2024},
       {"2024-01-01"},
       0},
      // A timed event is taken on the date it starts as written in its own zone
      // (23:30 in New York is the next day in UTC), with a warning; so is a UTC one.
      {Calendar(Event("DTSTART;TZID=America/New_York:20250303T233000\r\n") +
                Event("DTSTART:20250404T010000Z\r\n")),
       none,
       {"2025-03-03", "2025-04-04"},
       2},
      // An occurrence replaced by an overriding event moves.
      {Calendar("BEGIN:VEVENT\r\nUID:m\r\nDTSTART;VALUE=DATE:20250105\r\n"
                "RRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:m\r\nRECURRENCE-ID;VALUE=DATE:20250112\r\n"
                "DTSTART;VALUE=DATE:20250113\r\nEND:VEVENT\r\n"),
       none,
       {"2025-01-05", "2025-01-13", "2025-01-19"},
       0},
      // Other components and events without a start: warned and skipped.
      {Calendar("BEGIN:VTODO\r\nUID:t\r\nEND:VTODO\r\n" + Event("SUMMARY:no start\r\n")),
       none,
       {},
       2},
      // Days outside 1900-01-01..2100-02-28 are left out.
      {Calendar(Event("DTSTART;VALUE=DATE:21000301\r\n")), none, {}, 1},
  };
  for (const auto& c : cases) {
    const ICalImport r = ImportICalendar(c.ics, "feed", c.years);
    EXPECT_EQ(r.errors, std::vector<std::string>{}) << c.ics;
    EXPECT_EQ(Dates(r.source), c.dates) << c.ics;
    EXPECT_EQ(r.warnings.size(), c.warnings) << c.ics << (r.warnings.empty() ? "" : r.warnings[0]);
    // What the import prints is a source whose set reads back.
    const SourceResult read = ReadCalendarSource(
        r.source + "[[calendar]]\ncode = \"X\"\nworkdays = [\"Mon\"]\nuse = [\"feed\"]\n",
        "f.toml");
    EXPECT_TRUE(read.errors.empty()) << r.source;
  }
}

TEST(ICalImport, Refusals) {
  const struct {
    std::string ics;
    std::string set;
    std::optional<YearRange> years;
    std::vector<std::string> errors;
  } cases[] = {
      {Calendar(Event("SUMMARY:Weekly\r\nDTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\n")),
       "s",
       std::nullopt,
       {"event \"Weekly\" (UID " +
        std::to_string(std::hash<std::string>{}(
            "SUMMARY:Weekly\r\nDTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\n")) +
        "): repeats without end (an RRULE with neither COUNT nor UNTIL); give the years to "
        "expand it over (--years FIRST,LAST)"}},
      {"", "s", std::nullopt, {"no iCalendar data (expected BEGIN:VCALENDAR ... END:VCALENDAR)"}},
      {Calendar(""),
       "a b",
       std::nullopt,
       {"set name \"a b\" may hold only letters, digits, \"_\" and \"-\""}},
      {Calendar(""),
       "s",
       YearRange{2030, 2020},
       {"years 2030,2020 must be two years in order within 1900..2099"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImportICalendar(c.ics, c.set, c.years).errors, c.errors) << c.ics;
  }
}

// A zone of the file itself: New York's rules since 2007, so that what the import
// makes of its times does not depend on the machine's zone data.
const std::string kNewYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

std::string Component(const std::string& uid, const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

// Exceptions and overrides are instants in the event's zone; cancelled events
// give no day; what is not applied is named in a warning.
TEST(ICalImport, ExactExceptions) {
  const std::string nightly =
      "SUMMARY:Nightly\r\nDTSTART;TZID=America/New_York:20240101T220000\r\n";
  const std::string timed = "event \"Nightly\" (UID n): has a time; taken on the date it starts, ";
  const std::string weekly = "DTSTART;VALUE=DATE:20250105\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n";
  const struct {
    std::string ics;
    std::vector<std::string> dates;
    std::vector<std::string> warnings;
  } cases[] = {
      // 03:00 UTC on January 3 is 22:00 on January 2 in New York.
      {Calendar(
           kNewYork +
           Component("n", nightly + "RRULE:FREQ=DAILY;COUNT=4\r\nEXDATE:20240103T030000Z\r\n")),
       {"2024-01-01", "2024-01-03", "2024-01-04"},
       {timed + "2024-01-01"}},
      // An EXDATE with another time of day is no occurrence; a DATE takes the day.
      {Calendar(kNewYork +
                Component("n", nightly + "RRULE:FREQ=DAILY;COUNT=3\r\nEXDATE:20240102T220000Z\r\n"
                                         "EXDATE;VALUE=DATE:20240103\r\n")),
       {"2024-01-01", "2024-01-02"},
       {timed + "2024-01-01"}},
      // An RDATE in UTC, likewise.
      {Calendar(kNewYork + Component("n", nightly + "RDATE:20240110T030000Z\r\n")),
       {"2024-01-01", "2024-01-09"},
       {timed + "2024-01-01"}},
      // An override with a UTC RECURRENCE-ID replaces the January 2 occurrence.
      {Calendar(
           kNewYork + Component("n", nightly + "RRULE:FREQ=DAILY;COUNT=3\r\n") +
           Component("n", "RECURRENCE-ID:20240103T030000Z\r\nDTSTART;VALUE=DATE:20240110\r\n")),
       {"2024-01-01", "2024-01-03", "2024-01-10"},
       {timed + "2024-01-01"}},
      // A zone of the file that the machine cannot know (09:30 east of UTC).
      {Calendar("BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\n"
                "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0930\r\nTZOFFSETTO:+0930\r\n"
                "END:STANDARD\r\nEND:VTIMEZONE\r\n" +
                Component("o",
                          "DTSTART;TZID=Office Time:20240105T080000\r\n"
                          "RRULE:FREQ=DAILY;COUNT=2\r\nEXDATE:20240104T223000Z\r\n")),
       {"2024-01-06"},
       {"event \"\" (UID o): has a time; taken on the date it starts, 2024-01-05"}},
      {Calendar(Component("z", "DTSTART;TZID=Nowhere/Zone:20240105T080000\r\n")),
       {"2024-01-05"},
       {"TZID \"Nowhere/Zone\" is neither a VTIMEZONE of the file nor a known zone; its times "
        "are taken as written",
        "event \"\" (UID z): has a time; taken on the date it starts, 2024-01-05"}},
      // STATUS:CANCELLED: an event gives no day; an override takes its occurrence away.
      {Calendar(Component("c", "STATUS:CANCELLED\r\nDTSTART;VALUE=DATE:20250101\r\n") +
                Component("w", weekly) +
                Component("w",
                          "RECURRENCE-ID;VALUE=DATE:20250112\r\nSTATUS:CANCELLED\r\n"
                          "DTSTART;VALUE=DATE:20250112\r\n")),
       {"2025-01-05", "2025-01-19"},
       {}},
      // EXRULE takes its occurrences away, also without an end of its own.
      {Calendar(Component("x",
                          "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=DAILY;COUNT=7\r\n"
                          "EXRULE:FREQ=WEEKLY;BYDAY=SA,SU\r\n")),
       {"2025-01-06", "2025-01-07", "2025-01-08", "2025-01-09", "2025-01-10"},
       {}},
      // RANGE=THISANDFUTURE moves only its own occurrence, with a warning.
      {Calendar(Component("w", weekly) +
                Component("w",
                          "RECURRENCE-ID;RANGE=THISANDFUTURE;VALUE=DATE:20250112\r\n"
                          "DTSTART;VALUE=DATE:20250113\r\n")),
       {"2025-01-05", "2025-01-13", "2025-01-19"},
       {"event \"\" (UID w): RANGE=THISANDFUTURE is not applied; only the 2025-01-12 occurrence "
        "is replaced, the later ones are taken as the series gives them"}},
      // Two overrides of one occurrence: the higher SEQUENCE, whatever the order.
      {Calendar(Component("w", weekly) +
                Component("w",
                          "SEQUENCE:2\r\nRECURRENCE-ID;VALUE=DATE:20250112\r\n"
                          "DTSTART;VALUE=DATE:20250114\r\n") +
                Component("w",
                          "SEQUENCE:1\r\nRECURRENCE-ID;VALUE=DATE:20250112\r\n"
                          "DTSTART;VALUE=DATE:20250113\r\n")),
       {"2025-01-05", "2025-01-14", "2025-01-19"},
       {"event \"\" (UID w): two overrides of the 2025-01-12 occurrence; took the one with "
        "SEQUENCE 2 (the later on a tie), left out the other"}},
  };
  for (const auto& c : cases) {
    const ICalImport r = ImportICalendar(c.ics, "feed", std::nullopt);
    EXPECT_EQ(r.errors, std::vector<std::string>{}) << c.ics;
    EXPECT_EQ(Dates(r.source), c.dates) << c.ics;
    EXPECT_EQ(r.warnings, c.warnings) << c.ics;
  }
}

SourceLoader Files(std::map<std::string, std::string> files) {
  return [files = std::move(files)](const std::string& path) {
    const auto it = files.find(path);
    if (it == files.end()) return SourceFile{.found = false, .error = "No such file or directory"};
    return SourceFile{.found = true, .text = it->second};
  };
}

TEST(RulesCommands, ExpandImportAndInclude) {
  const std::string ics =
      Calendar(Event("SUMMARY:Founders' day\r\nDTSTART;VALUE=DATE:20240301\r\n"
                     "RRULE:FREQ=YEARLY;UNTIL=20250301\r\n"));
  std::map<std::string, std::string> files = {{"feed.ics", ics}};
  std::ostringstream imported, err;
  EXPECT_EQ(RunCalendarImport("feed.ics", "company", "", imported, err, Files(files)), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(imported.str(),
            "# The holiday set \"company\", imported from an iCalendar file by `tallycal "
            "calendar import`.\n\n[holidays.company]\ndates = [\n  2024-03-01,  # Founders' "
            "day\n  2025-03-01,  # Founders' day\n]\n");

  files["cal/feeds/company.toml"] = imported.str();
  files["cal/office.toml"] =
      "include = ['feeds/company.toml']\n"
      "[holidays.unused]\n"
      "[[calendar]]\ncode = \"OFFICE\"\nname = \"Head office\"\n"
      "workdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\n"
      "use = [\"company\"]\nholidays = [\"2100-02-29\"]\n";
  std::ostringstream expanded, warn;
  EXPECT_EQ(RunCalendarExpand("cal/office.toml", expanded, warn, Files(files)), 0);
  EXPECT_EQ(warn.str(),
            "tallycal: cal/office.toml:2:1: warning: holiday set \"unused\" is not used by any "
            "calendar\ntallycal: cal/office.toml: calendar \"OFFICE\": left out 1 holiday on "
            "days it does not work: 2025-03-01 Sat\n");
  EXPECT_EQ(expanded.str(),
            "# Expanded from cal/office.toml by `tallycal calendar expand`.\n\n"
            "[[calendar]]\ncode = \"OFFICE\"\nname = \"Head office\"\n"
            "workdays = [\"Mon\", \"Tue\", \"Wed\", \"Thu\", \"Fri\"]\nholidays = [\n"
            "  2024-03-01, \"2100-02-29\",\n]\n");
  // Building the expansion gives the file that building the source gives.
  SourceResult direct =
      ReadCalendarSource(files["cal/office.toml"], "cal/office.toml", Files(files));
  const SourceResult plain = ReadCalendarSource(expanded.str(), "expanded.toml");
  ASSERT_TRUE(plain.errors.empty());
  LeaveOutRestDayHolidays(direct.calendars);
  EXPECT_EQ(WriteCalendarFile(plain.calendars), WriteCalendarFile(direct.calendars));

  const struct {
    std::string file, set, years;
    int code;
    std::string err;
  } failures[] = {
      {"gone.ics", "s", "", 2, "tallycal: cannot read gone.ics: No such file or directory\n"},
      {"feed.ics", "s", "2020", 2, "tallycal: --years \"2020\" must be FIRST,LAST (2024,2030)\n"},
      {"feed.ics", "s", "2020,2019", 2,
       "tallycal: feed.ics: years 2020,2019 must be two years in order within 1900..2099\n"},
  };
  for (const auto& f : failures) {
    std::ostringstream out, e;
    EXPECT_EQ(RunCalendarImport(f.file, f.set, f.years, out, e, Files(files)), f.code);
    EXPECT_EQ(e.str(), f.err);
    EXPECT_EQ(out.str(), "");
  }
  std::ostringstream out, e;
  files["bad.toml"] = "[[calendar]]\ncode = \"A\"\nworkdays = [\"Mon\"]\nuse = [\"x\"]\n";
  EXPECT_EQ(RunCalendarExpand("bad.toml", out, e, Files(files)), 2);
  EXPECT_EQ(e.str(), "tallycal: bad.toml:4:8: holiday set \"x\" is not defined\n");
  EXPECT_EQ(out.str(), "");
}

// The built command on files whose cost once outgrew their size: each within a
// time limit and (outside the sanitizers, which reserve address space of their
// own) an address-space limit of 256 MiB, failing with its message, exit 2.
TEST(ICalImportCommand, Bounds) {
  const std::string limit = TALLYCAL_ADDRESS_LIMIT_KIB == 0
                                ? ""
                                : "ulimit -v " + std::to_string(TALLYCAL_ADDRESS_LIMIT_KIB) + "; ";
  const std::string run = limit + "timeout 10 $T calendar import ";
  // 60 daily events of 100,000 occurrences each, in 6 KB.
  const std::string many =
      "i=0; { printf 'BEGIN:VCALENDAR\\r\\n'; while [ $i -lt 60 ]; do printf "
      "'BEGIN:VEVENT\\r\\nUID:%d\\r\\nDTSTART;VALUE=DATE:20000101\\r\\n"
      "RRULE:FREQ=DAILY;COUNT=100000\\r\\nEND:VEVENT\\r\\n' $i; i=$((i+1)); done; "
      "printf 'END:VCALENDAR\\r\\n'; } > f.ics\n";
  const std::string occurrences =
      "tallycal: f.ics: the events give more than 200000 occurrences in all";
  const std::string fewer = "; import fewer events or fewer years (--years FIRST,LAST)\n";
  RunCliCases({
      {.script = many + run + "f.ics --set s",
       .exit_code = 2,
       .err = "tallycal: f.ics: warning: event \"\" (UID 0): left out its days outside "
              "1900-01-01..2100-02-28\n" +
              occurrences + fewer,
       .files = "f.ics\n"},
      {.script = many + run + "f.ics --set s --years 2000,2030",
       .exit_code = 2,
       .err = occurrences + " over the years 2000,2030" + fewer,
       .files = "f.ics\n"},
      // 1,000 occurrences of 366 days each.
      {.script = "printf 'BEGIN:VCALENDAR\\nBEGIN:VEVENT\\nDTSTART;VALUE=DATE:20000101\\n"
                 "DTEND;VALUE=DATE:20010101\\nRRULE:FREQ=DAILY;COUNT=1000\\nEND:VEVENT\\n"
                 "END:VCALENDAR\\n' > f.ics\n" +
                 run + "f.ics --set s",
       .exit_code = 2,
       .err = "tallycal: f.ics: the events give more than 200000 days in all" + fewer,
       .files = "f.ics\n"},
      // What a file may hold passes: every day of 1900..2099.
      {.script = "printf 'BEGIN:VCALENDAR\\nBEGIN:VEVENT\\nDTSTART;VALUE=DATE:19000101\\n"
                 "RRULE:FREQ=DAILY\\nEND:VEVENT\\nEND:VCALENDAR\\n' > f.ics\n" +
                 run + "f.ics --set s --years 1900,2099 > s.toml; grep -c '^  [0-9]' s.toml",
       .out = "73049\n",
       .files = "f.ics\ns.toml\n"},
      // A TZID that is a path below the system's zone folder, to a FIFO that no one
      // writes: not opened.
      {.script =
           "mkfifo ff; printf 'BEGIN:VCALENDAR\\nBEGIN:VEVENT\\nDTSTART;VALUE=DATE:20240102\\n"
           "EXDATE;TZID=../../../../../..%s/ff:20240101T150000\\nEND:VEVENT\\n"
           "END:VCALENDAR\\n' \"$PWD\" > f.ics\n" +
           run +
           "f.ics --set s > s.toml 2> err; echo $?; sed \"s|$PWD|/DIR|\" err; "
           "grep '^  2' s.toml",
       .out =
           "0\ntallycal: f.ics: warning: TZID \"../../../../../../DIR/ff\" is neither a VTIMEZONE "
           "of the file nor a known zone; its times are taken as written\n  2024-01-02,\n",
       .files = "err\nf.ics\nff\ns.toml\n"},
      // 100,000 nested calendars (3.2 MB).
      {.script = "{ yes BEGIN:VCALENDAR | head -n 100000; yes END:VCALENDAR | head -n 100000; } "
                 "> f.ics\n" +
                 run + "f.ics --set s",
       .exit_code = 2,
       .err = "tallycal: f.ics: line 33: components nested more than 32 deep\n",
       .files = "f.ics\n"},
      // A 15 MB content line, and one of 1.4 MB folded into 75-byte lines.
      {.script = "{ printf 'BEGIN:VCALENDAR\\nX-A:'; head -c 15000000 /dev/zero | tr '\\0' a; "
                 "printf '\\nEND:VCALENDAR\\n'; } > f.ics\n" +
                 run + "f.ics --set s",
       .exit_code = 2,
       .err = "tallycal: f.ics: line 2: a content line longer than 1048576 bytes (unfolded)\n",
       .files = "f.ics\n"},
      {.script = "{ printf 'BEGIN:VCALENDAR\\nVERSION:2.0\\nX-A:'; yes ' "
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' | "
                 "head -n 20000; printf 'END:VCALENDAR\\n'; } > f.ics\n" +
                 run + "f.ics --set s",
       .exit_code = 2,
       .err = "tallycal: f.ics: line 3: a content line longer than 1048576 bytes (unfolded)\n",
       .files = "f.ics\n"},
  });
}

// Exceptions and overrides in another zone than the event's, cancelled events,
// EXRULE, RANGE=THISANDFUTURE and two overrides of one occurrence, through the
// built command (fixtures/zoned.ics holds its own VTIMEZONE).
TEST(ICalImportCommand, ExactExceptions) {
  const std::string warning = "tallycal: zoned.ics: warning: event \"";
  RunCliCases({
      {.copies = {"zoned.ics"},
       .script = "$T calendar import zoned.ics --set zoned",
       .out = "# The holiday set \"zoned\", imported from an iCalendar file by `tallycal calendar "
              "import`.\n\n[holidays.zoned]\ndates = [\n"
              "  2024-01-01,  # Nightly\n  2024-01-05,  # Nightly\n  2024-01-10,  # Moved\n"
              "  2025-01-06,  # Week\n  2025-01-07,  # Week\n  2025-01-08,  # Week\n"
              "  2025-01-09,  # Week\n  2025-01-10,  # Week\n  2025-01-14,  # Week\n"
              "  2025-01-15,  # Week\n  2025-01-16,  # Week\n  2025-01-17,  # Week\n"
              "  2025-01-21,  # Week, moved again\n]\n",
       .err = warning +
              "Week, moved\" (UID weekdays@tallycal.invalid): RANGE=THISANDFUTURE is not "
              "applied; only the 2025-01-13 occurrence is replaced, the later ones are taken as "
              "the series gives them\n" +
              warning +
              "Week, moved again\" (UID weekdays@tallycal.invalid): two overrides of the "
              "2025-01-13 occurrence; took the one with SEQUENCE 1 (the later on a tie), left "
              "out the other\n" +
              warning +
              "Nightly\" (UID nightly@tallycal.invalid): has a time; taken on the date it "
              "starts, 2024-01-01\n"},
  });
}

}  // namespace
}  // namespace tallycal::tool
