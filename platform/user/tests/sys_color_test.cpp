/*
 * Checks that the system colours start as the classic scheme, change as a batch and stay put when
 * a batch names an unknown index; the last step restores them, as they outlive the test.
 */
#include "platform/user/sys_color.h"

#include <gtest/gtest.h>

namespace {

TEST(SysColorTest, TheClassicSchemeUntilSetAndUnknownIndicesRefused) {
  const int faces[] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
  const COLORREF classic[] = {0xC0C0C0, 0x000000, 0x808080, 0xFFFFFF};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetSysColor(faces[i]), classic[i]);
  const COLORREF other[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  ASSERT_TRUE(SetSysColors(4, faces, other));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetSysColor(faces[i]), other[i]);
  // The known index comes first, so storing entries before checking them would show.
  const int mixed[] = {COLOR_BTNFACE, 999};
  const COLORREF two[] = {0, 0};
  EXPECT_FALSE(SetSysColors(2, mixed, two));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x112233u);  // a refused call changes nothing
  EXPECT_EQ(GetSysColor(999), 0u);
  SetSysColors(4, faces, classic);
}

}  // namespace
