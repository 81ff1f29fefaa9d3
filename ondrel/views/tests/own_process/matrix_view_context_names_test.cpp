// In a process of its own: the names count the contexts made since the process began.
#include <gtest/gtest.h>


#include "ondrel/views/matrix_view_context.h"

namespace ondrel {
namespace {

TEST(MatrixViewNames, TheFirstTwoContextsOfAProcess) {
  MatrixViewContext first;
  MatrixViewContext second;
  EXPECT_STREQ(first.GetOtherSelectionStr(), "Other:00000");
  EXPECT_STREQ(second.GetOtherSelectionStr(), "Other:00001");
  EXPECT_STREQ(first.GetSelectID(LN_OWN), "Other:00000");
}

}  // namespace
}  // namespace ondrel
