// FaultSchedule: when the calls of one operation of a test double fail. Counts the
// calls; a failure is armed relative to the calls made so far, so FailNext(1)
// fails the very next call. A transient failure fails that one call; a persistent
// one fails it and every later call until Clear.
#ifndef TALLYCAL_PLATFORM_FAKE_FAULT_SCHEDULE_H
#define TALLYCAL_PLATFORM_FAKE_FAULT_SCHEDULE_H

namespace tallycal::platform {

class FaultSchedule {
 public:
  // `nth` below 1 counts as 1.
  void Arm(int nth, bool persistent) {
    fail_at_ = calls_ + (nth < 1 ? 1 : nth);
    persistent_ = persistent;
  }
  void Clear() { fail_at_ = 0; }

  // Counts one call; true when it is to fail.
  bool Tick() {
    ++calls_;
    if (fail_at_ == 0 || calls_ < fail_at_) return false;
    if (!persistent_) fail_at_ = 0;
    return true;
  }

  int Calls() const { return calls_; }

 private:
  int calls_ = 0;
  int fail_at_ = 0;  // 0: nothing armed
  bool persistent_ = false;
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_FAKE_FAULT_SCHEDULE_H
