// Batch mode: one request per input line, one output line per request.
#ifndef TALLYCAL_TOOLS_BATCH_H
#define TALLYCAL_TOOLS_BATCH_H

#include <cstddef>
#include <istream>
#include <ostream>

#include "date_warnings.h"
#include "requests.h"
#include "writers.h"

namespace tallycal::tool {

// The longest request line, without its line end. A longer line is a bad request;
// it is read past without being stored.
inline constexpr size_t kMaxLineLength = 4096;

// Reads requests from `in` until its end, a final CR LF or LF dropped from each.
// Writes to `out` one line per request: the result (text) or a JSON object, and an
// empty text line for a failed one; each failure also goes to `err` as
// "tallycal: line N: message". A line longer than kMaxLineLength or holding a NUL
// byte is a bad request; fields past those the request takes are counted, not
// kept. Returns the highest exit code of any line.
int RunBatch(Operation operation, BatchFormat format, const CalendarChoice& calendar,
             const RequestFlags& flags, DateWarnings& warnings, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_BATCH_H
