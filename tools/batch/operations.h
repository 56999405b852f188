// The operations of the call subcommands: one table that the command line (the
// subcommands, their help and batch fields) and batch mode take them from.
#ifndef TALLYCAL_TOOLS_OPERATIONS_H
#define TALLYCAL_TOOLS_OPERATIONS_H

#include <span>
#include <vector>

namespace tallycal::tool {

enum class Operation {
  kDif,
  kAdd,
  kSub,
  kToUnits,
  kToSql,
  kToArt,
  // The working-day conventions, built on the same exports (conventions.h).
  kIsWorkday,
  kRoll,
  kList,
  kNth,
};

// What the command line and batch mode know of an operation.
struct OperationDescription {
  Operation operation;
  const char* name;                 // the subcommand
  std::vector<const char*> fields;  // in order; JSON keys, upper-cased in the help
  bool needs_calendar;              // takes --file and --code
  const char* help;
  const char* example;  // a batch command line
};

// Every operation, in the order of the Operation enumerators.
std::span<const OperationDescription> AllOperations();
const OperationDescription& DescriptionOf(Operation operation);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_OPERATIONS_H
