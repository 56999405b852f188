// Counts every operator new of the process: allocation_counter.cpp replaces the
// global operator new and delete with malloc and free and counts each new. Link
// that file only into a binary that measures allocations (the bench, the batch
// allocation test); the count is atomic, as the bench's scaling cases allocate on
// several threads.
#ifndef TALLYCAL_TESTS_SUPPORT_ALLOCATION_COUNTER_H
#define TALLYCAL_TESTS_SUPPORT_ALLOCATION_COUNTER_H

namespace tallycal::test {

// The number of operator new calls (of every form) so far.
long AllocationCount();

}  // namespace tallycal::test

#endif  // TALLYCAL_TESTS_SUPPORT_ALLOCATION_COUNTER_H
