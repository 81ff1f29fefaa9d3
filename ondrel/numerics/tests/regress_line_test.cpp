/*
 * Checks the fit on points that lie exactly on y = 2x + 1, then the fallback when x has no spread.
 */
#include "ondrel/numerics/regress_line.h"

#include <gtest/gtest.h>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

TEST(RegressLine, FitsAnExactLineAndRefusesAConstantX) {
  Vector x, y;
  numtest::fill(x, {1, 2, 3, 4, 5});
  numtest::fill(y, {3, 5, 7, 9, 11});
  float slope = 0, intercept = 0;
  EXPECT_TRUE(RegressLine(&x, &y, &slope, &intercept));
  EXPECT_FLOAT_EQ(slope, 2);
  EXPECT_FLOAT_EQ(intercept, 1);

  // The outputs still hold 2 and 1 from the first fit, so the checks below prove that a failure
  // overwrites them.
  numtest::fill(x, {3, 3, 3, 3, 3});
  EXPECT_FALSE(RegressLine(&x, &y, &slope, &intercept));
  EXPECT_EQ(slope, 1);
  EXPECT_EQ(intercept, 0);
}

}  // namespace
}  // namespace ondrel
