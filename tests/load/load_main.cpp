// The load tests' main: GoogleTest's, plus --soak-full for the full soak.
#include <gtest/gtest.h>

#include <cstring>

#include "load_scale.h"

namespace tallycal::testing {
SoakScale soak_scale = kShortSoak;
}  // namespace tallycal::testing

int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--soak-full") == 0) {
      tallycal::testing::soak_scale = tallycal::testing::kFullSoak;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
