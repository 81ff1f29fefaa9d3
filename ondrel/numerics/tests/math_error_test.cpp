/*
 * Checks the stored code and its text for values on both sides of the table, for a regular code
 * and after clearing.
 */
#include "ondrel/numerics/math_error.h"

#include <gtest/gtest.h>

#include <string>


namespace ondrel {
namespace {

TEST(MathError, CodesOutsideTheTableBecomeUnknown) {
  // One code above the table and one below it.
  for (int code : {9, -1}) {
    SetMathError(code);
    EXPECT_TRUE(isMathError());
    EXPECT_EQ(GetMathError(), 7) << code;
    EXPECT_EQ(std::string(GetMathErrorMsg()), "Unknown Error.");
  }
  SetMathError(4);
  EXPECT_EQ(std::string(GetMathErrorMsg()), "Singular Matrix.");
  ClrMathError();
  EXPECT_FALSE(isMathError());
  EXPECT_EQ(std::string(GetMathErrorMsg()), "No Error.");
}

}  // namespace
}  // namespace ondrel
