#include "platform/user/cursor.h"

#include <gtest/gtest.h>

TEST(Cursor, SystemCursorsAreStableValuesAndSetReturnsThePrevious) {
  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  HCURSOR wait = LoadCursor(0, IDC_WAIT);
  ASSERT_NE(arrow, 0u);
  EXPECT_NE(wait, arrow);
  EXPECT_EQ(LoadCursor(0, IDC_WAIT), wait);
  EXPECT_EQ(LoadCursor(0, 1), 0u);
  EXPECT_EQ(GetCursor(), arrow) << "the arrow until set";
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(SetCursor(arrow), wait);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
}
