// NoDestroy<T>: storage for a process-wide object that is built without running code
// (constant initialisation, so it exists before any constructor of the host runs)
// and is never destroyed, so a host's own exit-time code may still call into the
// library after our static destructors would have run.
#ifndef TALLYCAL_PLATFORM_NO_DESTROY_H
#define TALLYCAL_PLATFORM_NO_DESTROY_H

namespace tallycal::platform {

template <typename T>
union NoDestroy {
  constexpr NoDestroy() : value() {}
  ~NoDestroy() {}
  NoDestroy(const NoDestroy&) = delete;
  NoDestroy& operator=(const NoDestroy&) = delete;

  T value;
};

}  // namespace tallycal::platform

#endif  // TALLYCAL_PLATFORM_NO_DESTROY_H
