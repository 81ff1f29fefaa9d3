/*
 * Checks that destroying a shared cursor succeeds but frees nothing, while zero and unknown
 * handles are refused.
 */
#include "platform/user/destroy_cursor.h"

#include <gtest/gtest.h>

#include "platform/user/cursor.h"

TEST(DestroyCursor, ASharedCursorStaysUsable) {
  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  ASSERT_TRUE(RegisterCursorResource(0x4101u, "TOOL"));
  HCURSOR tool = LoadCursor(0x4101u, "TOOL");
  for (HCURSOR c : {arrow, tool}) {
    EXPECT_TRUE(DestroyCursor(c));
    // A second success shows that the first call left the handle valid.
    EXPECT_TRUE(DestroyCursor(c)) << "nothing was freed";
  }
  EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
  EXPECT_EQ(LoadCursor(0x4101u, "TOOL"), tool);
  EXPECT_EQ(SetCursor(arrow), GetCursor());
  EXPECT_FALSE(DestroyCursor(0));
  EXPECT_FALSE(DestroyCursor(0x7777u)) << "not a cursor";
}
