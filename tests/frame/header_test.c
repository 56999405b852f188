/* The public header compiles alone as C, warnings as errors. */
#include "tallycal.h"

int main(void) {
  int32_t units = 0;
  char buffer[11];
  return DSQLTOUNITS("2024-02-05", &units) == 1 && DUNITSTOSQL(buffer, &units) == 1 ? 0 : 1;
}
