// Batch mode allocates nothing per line: every operator new of the process is
// counted, and a run of ten times as many lines must allocate exactly as often
// (the buffers are made once per run).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>

#include "batch.h"
#include "loaded_calendar.h"
#include "support/allocation_counter.h"
#include "support/calendar_builder.h"
#include "tallycal.h"
#include "tool_status.h"

namespace tallycal::tool {
namespace {

// Output into a string made big enough beforehand, so that writing allocates
// nothing.
class ReservedSink : public std::streambuf {
 public:
  explicit ReservedSink(size_t room) { text_.reserve(room); }
  const std::string& text() const { return text_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }

 private:
  std::string text_;
};

struct Counted {
  long allocations;
  int status;
  std::string out;
  std::string err;
};

// Runs `lines` copies of `request` (one line with its LF) and counts the
// allocations of the run itself.
Counted CountRun(Operation operation, BatchFormat format, const CalendarChoice& calendar,
                 const std::string& request, int lines) {
  std::string input;
  for (int i = 0; i < lines; ++i) input += request;
  std::istringstream in(input);
  ReservedSink sink(input.size() * 8 + 4096);
  std::ostream out(&sink);
  std::ostringstream err;
  DateWarnings warnings(err, false);
  const long before = test::AllocationCount();
  const int status = RunBatch(operation, format, calendar, {}, warnings, in, out, err);
  const long allocations = test::AllocationCount() - before;
  return {allocations, status, sink.text(), err.str()};
}

int32_t Day(const char* sql) {
  int32_t units = 0;
  EXPECT_EQ(DSQLTOUNITS(sql, &units), 1) << sql;
  return units;
}

TEST(BatchAllocations, NonePerLineForTheLibrarysOwnRequests) {
  LoadedCalendar loaded(testing::BuildCalendarFile({
                            {.code = "STD", .holidays = {Day("2024-12-25"), Day("2024-12-26")}},
                            {.code = "SAT", .week = "------S"},
                        }),
                        "two.cal");
  const CalendarChoice first{loaded.handle(), ""};
  const CalendarChoice saturdays{loaded.handle(), "sat"};
  struct Case {
    Operation operation;
    const CalendarChoice* calendar;
    std::string request;  // one line
    std::string text;     // its output line
  };
  const Case cases[] = {
      {Operation::kDif, &first, "2024-12-20 2025-01-06\n", "9\n"},
      {Operation::kDif, &saturdays, "2024-12-31\t2024-12-01\r\n", "-4\n"},
      {Operation::kAdd, &first, "2024-12-20 5\n", "2024-12-31\n"},
      {Operation::kAdd, &first, "2024-12-20\t+0\n", "2024-12-20\n"},
      {Operation::kSub, &saturdays, "2024-12-28 1\n", "2024-12-21\n"},
      {Operation::kToUnits, &first, "15-Jan-91\n", "485\n"},
      {Operation::kToSql, &first, "  12924 \n", "2025-02-04\n"},
      {Operation::kToArt, &first, "2024-02-05\n", " 5-Feb-24\n"},
  };
  for (const Case& c : cases) {
    for (const BatchFormat format : {BatchFormat::kText, BatchFormat::kJson}) {
      SCOPED_TRACE(c.request + (format == BatchFormat::kJson ? " (json)" : " (text)"));
      const Counted few = CountRun(c.operation, format, *c.calendar, c.request, 100);
      const Counted many = CountRun(c.operation, format, *c.calendar, c.request, 1000);
      EXPECT_EQ(many.allocations, few.allocations);
      EXPECT_EQ(many.status, kExitOk);
      EXPECT_EQ(many.err, "");
      if (format == BatchFormat::kText) {
        EXPECT_EQ(many.out.substr(0, c.text.size()), c.text);
        EXPECT_EQ(many.out.size(), c.text.size() * 1000);
      }
    }
  }
}

}  // namespace
}  // namespace tallycal::tool
