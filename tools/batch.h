// Batch mode: one request per input line, one output line per request.
#ifndef TALLYCAL_TOOLS_BATCH_H
#define TALLYCAL_TOOLS_BATCH_H

#include <istream>
#include <ostream>

#include "requests.h"

namespace tallycal::tool {

enum class BatchFormat { kText, kJson };

// Reads requests from `in` until its end, a final CR LF or LF dropped from each.
// Writes to `out` one line per request: the result (text) or a JSON object, and an
// empty text line for a failed one; each failure also goes to `err` as
// "tallycal: line N: message". Returns kExitFailed when any line failed, else kExitOk.
int RunBatch(Operation operation, BatchFormat format, const CalendarChoice& calendar,
             std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_BATCH_H
