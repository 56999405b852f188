/*
 * Tests a raw entry for eight blanks followed by zeros; a nonzero Reserved byte alone makes it
 * used.
 */
#include "calendar/file_format.h"

namespace tallycal::calendar {

bool IsUnusedEntry(const uint8_t* entry) {
  for (int b = 0; b < kCodeLength; ++b) {
    if (entry[b] != ' ') return false;
  }
  for (uint32_t b = kCodeLength; b < kEntrySize; ++b) {
    if (entry[b] != 0) return false;
  }
  return true;
}

}  // namespace tallycal::calendar
