// Batch mode over string streams, with the real exports.
#include "batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "loaded_calendar.h"
#include "support/calendar_builder.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {
namespace {

struct BatchRun {
  int status;
  std::string out;
  std::string err;
};

BatchRun RunLines(Operation operation, BatchFormat format, const std::string& input,
                  const CalendarChoice& calendar = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  DateWarnings warnings(err, false);
  const int status = RunBatch(operation, format, calendar, {}, warnings, in, out, err);
  return {status, out.str(), err.str()};
}

int32_t Day(const char* sql) {
  int32_t units = 0;
  EXPECT_EQ(DSQLTOUNITS(sql, &units), 1) << sql;
  return units;
}

TEST(Batch, OneOutputLinePerInputLineWhateverItsEnd) {
  // CR LF and LF ends, a last line without an end, an empty line in between.
  const BatchRun r = RunLines(Operation::kToSql, BatchFormat::kText, "0\r\n1\n\n-32766");
  EXPECT_EQ(r.out, "1989-09-17\n1989-09-18\n\n1900-01-01\n");
  EXPECT_EQ(r.err, "tallycal: line 3: expected 1 field, got 0\n");
  EXPECT_EQ(r.status, kExitUsage);
}

TEST(Batch, EmptyInputWritesNothingAndSucceeds) {
  const BatchRun r = RunLines(Operation::kToUnits, BatchFormat::kJson, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, kExitOk);
}

TEST(Batch, JsonLinesKeepGoingPastFailedLines) {
  const BatchRun r =
      RunLines(Operation::kToArt, BatchFormat::kJson, "12559\nno date\n2024-02-05\r\nx\ty\n");
  EXPECT_EQ(r.out,
            "{\"line\":1,\"value\":\"12559\",\"result\":\" 5-Feb-24\"}\n"
            "{\"line\":2,\"fields\":[\"no\",\"date\"],\"error\":\"expected 1 field, got 2\"}\n"
            "{\"line\":3,\"value\":\"2024-02-05\",\"result\":\" 5-Feb-24\"}\n"
            "{\"line\":4,\"fields\":[\"x\",\"y\"],\"error\":\"expected 1 field, got 2\"}\n");
  EXPECT_EQ(r.err,
            "tallycal: line 2: expected 1 field, got 2\n"
            "tallycal: line 4: expected 1 field, got 2\n");
  EXPECT_EQ(r.status, kExitUsage);
}

// Working-day requests on a loaded two-calendar file: the code picks the calendar
// for every line, and each kind of failure is explained on its own line.
TEST(Batch, WorkingDaysOnALoadedCalendar) {
  LoadedCalendar loaded(testing::BuildCalendarFile({
                            {.code = "STD", .holidays = {Day("2024-12-25"), Day("2024-12-26")}},
                            {.code = "SAT", .week = "------S"},
                        }),
                        "two.cal");
  const CalendarChoice std_days{loaded.handle(), ""};
  const CalendarChoice saturdays{loaded.handle(), "sat"};

  BatchRun r = RunLines(Operation::kAdd, BatchFormat::kText,
                        "2024-12-20 5\n2024-12-20\t-1\n2024-12-32 1\n2024-12-20 32768\n", std_days);
  EXPECT_EQ(r.out, "2024-12-31\n2024-12-19\n\n\n");
  EXPECT_EQ(r.err,
            "tallycal: line 3: DATE \"2024-12-32\" is not an SQL date (YYYY-MM-DD, 1900-01-01 to "
            "9999-12-31)\n"
            "tallycal: line 4: COUNT \"32768\" is not a whole number from -32768 to 32767\n");
  EXPECT_EQ(r.status, kExitUsage);

  r = RunLines(Operation::kSub, BatchFormat::kJson, "2024-12-28 1\n", saturdays);
  EXPECT_EQ(r.out,
            "{\"line\":1,\"date\":\"2024-12-28\",\"count\":\"1\",\"result\":\"2024-12-21\"}\n");
  EXPECT_EQ(r.status, kExitOk);

  r = RunLines(Operation::kDif, BatchFormat::kJson,
               "2024-12-31 2024-12-20\n2024-12-20 bad\nbad 2024-12-20\n", std_days);
  EXPECT_EQ(r.out,
            "{\"line\":1,\"from\":\"2024-12-31\",\"to\":\"2024-12-20\",\"result\":-5}\n"
            "{\"line\":2,\"from\":\"2024-12-20\",\"to\":\"bad\",\"error\":\"TO \\\"bad\\\" is "
            "not an SQL date (YYYY-MM-DD, 1900-01-01 to 9999-12-31)\"}\n"
            "{\"line\":3,\"from\":\"bad\",\"to\":\"2024-12-20\",\"error\":\"FROM \\\"bad\\\" is "
            "not an SQL date (YYYY-MM-DD, 1900-01-01 to 9999-12-31)\"}\n");
  EXPECT_EQ(r.status, kExitUsage);
}

// Each warning comes once, on the first line that brings it, wherever the lines
// before and after it lie: past the holiday years first, then after 2100-02-28.
TEST(Batch, EachWarningOnTheFirstLineThatBringsIt) {
  LoadedCalendar loaded(testing::BuildCalendarFile({
                            {.code = "STD", .holidays = {Day("2024-12-25"), Day("2024-12-26")}},
                        }),
                        "one.cal");
  const CalendarChoice calendar{loaded.handle(), ""};
  std::istringstream in(
      "2024-06-03 2024-06-10\n"
      "2023-06-01 2023-06-08\n"  // 2023: no holidays listed
      "2030-01-07 2030-01-14\n"
      "2024-06-10 2024-06-03\n"
      "2100-02-22 2100-03-01\n"  // its last day is 2100-02-29
      "2100-03-01 2100-03-08\n");
  std::ostringstream out, err;
  DateWarnings warnings(err, false, SelectCalendar(loaded.bytes(), ""));
  EXPECT_EQ(RunBatch(Operation::kDif, BatchFormat::kText, calendar, {}, warnings, in, out, err),
            kExitOk);
  EXPECT_EQ(out.str(), "5\n5\n5\n-5\n6\n5\n");
  EXPECT_EQ(err.str(),
            "tallycal: warning: calendar \"STD\" lists holidays in 2024 only; outside those "
            "years every working weekday counts\n"
            "tallycal: warning: a date after 2100-02-28: the library's calendar has 2100-02-29, "
            "so from 2100-03-01 on its dates and weekdays differ from the Gregorian ones\n");
}

// One reply serves requests on different codes: each call gets its own calendar.
TEST(Batch, OneReplyAcrossCalendarCodes) {
  LoadedCalendar loaded(testing::BuildCalendarFile({
                            {.code = "STD"},
                            {.code = "SAT", .week = "------S"},
                        }),
                        "two.cal");
  const std::string from = "2024-06-03", to = "2024-06-17";  // two weeks
  const std::string_view fields[] = {from, to};
  Reply reply;
  for (const char* code : {"sat", "", "sat", "SAT", ""}) {
    SCOPED_TRACE(code);
    const CalendarChoice calendar{loaded.handle(), code};
    AnswerPlain(Operation::kDif, fields, calendar, {}, reply);
    EXPECT_EQ(reply.result, *code == '\0' ? "10" : "2");
  }
}

// Input that comes in small pieces, as from a pipe: each refill hands out at most
// `piece` bytes, and `seen` records at each refill what the output held by then.
class PieceSource : public std::streambuf {
 public:
  PieceSource(std::string text, size_t piece, const std::ostringstream* out = nullptr)
      : text_(std::move(text)), piece_(piece), out_(out) {}
  std::vector<std::string> seen;

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    if (out_ != nullptr) seen.push_back(out_->str());
    if (at_ == text_.size()) return traits_type::eof();
    const size_t n = std::min(piece_, text_.size() - at_);
    char* begin = text_.data() + at_;
    setg(begin, begin, begin + n);
    at_ += n;
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string text_;
  size_t piece_;
  const std::ostringstream* out_;
  size_t at_ = 0;
};

std::string SqlOf(int32_t units) {
  char text[16] = {};
  DUNITSTOSQL(text, &units);
  return text;
}

// Lines across every refill and past the reader's buffer, overlong lines among
// them (one longer than the buffer), whole pieces or single bytes at a time.
TEST(Batch, LinesAcrossRefillsAndOverlongLinesAmongThem) {
  std::string input, expected, errors;
  long number = 0;
  for (int32_t units = -5000; units < 45000; ++units) {
    ++number;
    if (units % 10007 == 0 || units == 44999) {
      // 4,097 bytes and a CR still fit; 4,098 and 300,000 do not. The last line
      // has no LF.
      const size_t length = units == 0 ? 4097 : units == 44999 ? 4098 : 300000;
      input += std::string(length, '7');
      if (units == 0) input += '\r';
      if (units != 44999) input += '\n';
      expected += "\n";
      errors +=
          "tallycal: line " + std::to_string(number) + ": the line is longer than 4096 bytes\n";
      continue;
    }
    input += (units % 3 == 0 ? "  " : "") + std::to_string(units) + (units % 2 ? "\r\n" : "\n");
    expected += SqlOf(units) + "\n";
  }
  for (const size_t piece : {size_t{1}, size_t{4093}, input.size()}) {
    SCOPED_TRACE(piece);
    PieceSource source(input, piece);
    std::istream in(&source);
    std::ostringstream out, err;
    DateWarnings warnings(err, true);
    const RequestFlags raw{.raw = true};
    EXPECT_EQ(RunBatch(Operation::kToSql, BatchFormat::kText, {}, raw, warnings, in, out, err),
              kExitUsage);
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(err.str(), errors);
  }
}

// A user who types a request sees its answer before the next one is read.
TEST(Batch, AnswersAreOutBeforeMoreInputIsAwaited) {
  std::ostringstream out, err;
  PieceSource source("0\n1\nx\n2\n", 2, &out);
  std::istream in(&source);
  DateWarnings warnings(err, false);
  RunBatch(Operation::kToSql, BatchFormat::kText, {}, {}, warnings, in, out, err);
  EXPECT_EQ(source.seen, (std::vector<std::string>{"", "1989-09-17\n", "1989-09-17\n1989-09-18\n",
                                                   "1989-09-17\n1989-09-18\n\n",
                                                   "1989-09-17\n1989-09-18\n\n1989-09-19\n"}));
}

}  // namespace
}  // namespace tallycal::tool
