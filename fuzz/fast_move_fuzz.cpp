// The closed-form moves and counts (calendar/fast_move.h) against the stepping and
// the walk on one calendar described by the input: any week, WorkDaysPerWeek as
// stored, holidays that mostly ascend (with repeats, rest days and dense blocks) or
// go back now and then.
//
// Input (little-endian; reads past the end give 0):
//   week    u8   flags of Sunday..Saturday in bits 0..6; bit 7: WorkDaysPerWeek
//                from the next byte (else the number of flags)
//   stored  u8   WorkDaysPerWeek when bit 7 of week is set (mod 8)
//   base    u32  DayUnits of the first holiday, folded into the model and a margin
//   count   u16  holidays (mod 2049), each one byte: bits 0..6 the step from the
//                previous holiday (0 repeats it), bit 7 a step back instead
//   then calls of 7 bytes: op u8 (bit 0: add or sub; bit 1: day taken whole),
//                day i32 (else base + day mod 60000, less 10000), count i16
//
// Property: AddWorkDaysFast/SubtractWorkDaysFast give AddWorkDays/SubtractWorkDays's
// result and outcome, and leave the result alone on false; CountWorkDaysFast gives
// CountWorkDays's count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "calendar/arithmetic.h"
#include "calendar/fast_move.h"
#include "dates/day_units.h"
#include "fuzz_support.h"

namespace {

namespace calendar = tallycal::calendar;
namespace dates = tallycal::dates;
using tallycal::fuzz::ByteReader;

constexpr int kMaxCalls = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t week = in.U8();
  const uint8_t stored = in.U8();
  const int64_t span = int64_t{dates::kLastDay} - dates::kFirstDay + 2 * 1000;
  int64_t day = dates::kFirstDay - 1000 + static_cast<int64_t>(in.U32() % span);
  const int count = in.U16() % 2049;

  std::vector<uint8_t> run(4 * static_cast<size_t>(count));
  bool ascending = true;
  for (int i = 0; i < count; ++i) {
    const uint8_t b = in.U8();
    if (i > 0) {
      day += (b & 0x80) != 0 ? -(b & 0x7F) : (b & 0x7F);
      ascending = ascending && (b & 0x80) == 0;
    }
    const auto v = static_cast<uint32_t>(static_cast<int32_t>(day));
    for (int k = 0; k < 4; ++k) run[4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // The run in a block of exactly its size, so that AddressSanitizer sees any
  // read outside it.
  std::unique_ptr<uint8_t[]> block(new uint8_t[run.empty() ? 1 : run.size()]);
  std::copy(run.begin(), run.end(), block.get());

  calendar::WorkCalendar cal;
  int flags = 0;
  for (int d = 0; d < 7; ++d) {
    cal.work_day[d] = (week >> d & 1) != 0 ? static_cast<uint8_t>(1 + d) : 0;
    flags += cal.work_day[d] != 0;
  }
  cal.work_days_per_week = static_cast<uint16_t>((week & 0x80) != 0 ? stored % 8 : flags);
  cal.holidays = count > 0 ? block.get() : nullptr;
  cal.holiday_count = count;
  cal.ascending = ascending;
  calendar::MoveLevels levels;
  calendar::BuildMoveLevels(cal, levels);
  FUZZ_CHECK(levels.built == (ascending && flags > 0 && cal.work_days_per_week == flags));

  const int32_t first = count > 0 ? cal.Holiday(0) : 0;
  for (int call = 0; call < kMaxCalls && in.Remaining() >= 7; ++call) {
    const uint8_t op = in.U8();
    const auto raw = static_cast<int32_t>(in.U32());
    const auto n = static_cast<int16_t>(in.U16());
    const dates::DayUnits from =
        (op & 2) != 0 ? raw
                      : static_cast<dates::DayUnits>(int64_t{first} - 10000 +
                                                     static_cast<uint32_t>(raw) % 60000);
    dates::DayUnits got = 0x5A5A5A5A, want = 0x5A5A5A5A;
    const bool g = (op & 1) != 0 ? calendar::SubtractWorkDaysFast(cal, levels, from, n, got)
                                 : calendar::AddWorkDaysFast(cal, levels, from, n, got);
    const bool w = (op & 1) != 0 ? calendar::SubtractWorkDays(cal, from, n, want)
                                 : calendar::AddWorkDays(cal, from, n, want);
    FUZZ_CHECK(g == w);
    FUZZ_CHECK(got == want);
    // The count from the call's day to n times (bits 2..7 of op) days away.
    const int64_t other =
        std::clamp<int64_t>(int64_t{from} + int64_t{n} * (op >> 2), INT32_MIN, INT32_MAX);
    FUZZ_CHECK(
        calendar::CountWorkDaysFast(cal, levels, from, static_cast<dates::DayUnits>(other)) ==
        calendar::CountWorkDays(cal, from, static_cast<dates::DayUnits>(other)));
  }
  return 0;
}
