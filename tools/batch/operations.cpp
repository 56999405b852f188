/*
 * Holds the one table that describes the operations: name, request fields, whether a calendar is
 * needed, a summary and an example command. Callers either walk the whole table or look up one row
 * by its Operation value.
 */
#include "operations.h"

namespace tallycal::tool {

namespace {

// Rows must stand in the order of the Operation values, counted from 0, because DescriptionOf uses
// the value as the index. The number of field names is also the number of columns that RunCsvBatch
// asks for, and the flag after them decides whether it accepts a code column. The vector is filled
// at start-up, so static initializers elsewhere must not rely on it.
const std::vector<OperationDescription> kOperations = {
    {Operation::kDif,
     "dif",
     {"from", "to"},
     true,
     "working days in [FROM, TO) on a calendar (negative when TO < FROM)",
     "printf '2024-12-20 2025-01-06\\n' | tallycal dif -"},
    {Operation::kAdd,
     "add",
     {"date", "count"},
     true,
     "DATE moved forward by COUNT working days",
     "printf '2024-12-20\\t5\\n' | tallycal add --code STD -"},
    {Operation::kSub,
     "sub",
     {"date", "count"},
     true,
     "DATE moved back by COUNT working days",
     "printf '2025-01-06 5\\n' | tallycal sub -"},
    {Operation::kToUnits,
     "to-units",
     {"date"},
     false,
     "day number of an SQL (2024-02-05) or ART (15-Jan-91) date",
     "printf '2024-02-05\\n15-Jan-91\\n' | tallycal to-units -"},
    {Operation::kToSql,
     "to-sql",
     {"units"},
     false,
     "SQL date text of a day number",
     "printf '12924\\n' | tallycal to-sql -"},
    {Operation::kToArt,
     "to-art",
     {"value"},
     false,
     "ART date text of a day number or a date",
     "printf '12924\\n2024-02-05\\n' | tallycal to-art -"},
    // The conventions (conventions.cpp answers them).
    {Operation::kIsWorkday,
     "is-workday",
     {"date"},
     true,
     "yes (exit 0) when DATE is a working day, else no (exit 1); 2 for an error",
     "printf '2024-12-25\\n2024-12-27\\n' | tallycal is-workday -"},
    {Operation::kRoll,
     "roll",
     {"date"},
     true,
     "DATE rolled onto a working day by --convention (default following)",
     "printf '2024-12-25\\n' | tallycal roll --convention preceding -"},
    {Operation::kList,
     "list",
     {"from", "to"},
     true,
     "the working days in [FROM, TO), one a line (--inclusive: [FROM, TO])",
     "printf '2024-12-23 2024-12-31\\n' | tallycal list -"},
    {Operation::kNth,
     "nth",
     {"n", "month"},
     true,
     "the N-th working day of MONTH (YYYY-MM); -1 the last; exit 1 when there is none",
     "printf '1 2025-01\\n-1 2025-01\\n' | tallycal nth -"},
};

}  // namespace

std::span<const OperationDescription> AllOperations() {
  return kOperations;
}

// The index is not checked: value 0 gives the first row, dif, and a value without a row would read
// past the end.
const OperationDescription& DescriptionOf(Operation operation) {
  return kOperations[static_cast<size_t>(operation)];
}

}  // namespace tallycal::tool
