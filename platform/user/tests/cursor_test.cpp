/*
 * Checks that cursor handles stay the same from one load to the next, that named cursors are found
 * only under their own module, and that setting a cursor returns the one before.
 */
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
  // Puts the arrow back, so the shared current cursor ends as it began.
  EXPECT_EQ(SetCursor(arrow), wait);
  // The calls return a running display count: hiding takes it from 0 to -1, showing brings it back
  // to 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST(Cursor, NamedCursorsBelongToTheModuleThatRegisteredThem) {
  EXPECT_EQ(LoadCursor(0x4001u, "DRAGOBJ"), 0u);
  ASSERT_TRUE(RegisterCursorResource(0x4001u, "DRAGOBJ"));
  ASSERT_TRUE(RegisterCursorResource(0x4001u, "DROPZONE"));
  EXPECT_FALSE(RegisterCursorResource(0x4001u, "DRAGOBJ"));
  EXPECT_FALSE(RegisterCursorResource(0x4001u, nullptr));
  HCURSOR drag = LoadCursor(0x4001u, "DRAGOBJ");
  EXPECT_NE(drag, 0u);
  EXPECT_EQ(LoadCursor(0x4001u, "DRAGOBJ"), drag);
  EXPECT_NE(LoadCursor(0x4001u, "DROPZONE"), drag);
  EXPECT_EQ(LoadCursor(0x4002u, "DRAGOBJ"), 0u) << "another module's";
  EXPECT_EQ(LoadCursor(0x4001u, static_cast<const char*>(nullptr)), 0u);
}

TEST(Cursor, SizeWeIsASystemCursorAndThePointerKeepsItsPosition) {
  HCURSOR sizeWe = LoadCursor(0, IDC_SIZEWE);
  EXPECT_NE(sizeWe, 0u);
  EXPECT_NE(sizeWe, LoadCursor(0, IDC_SIZEALL));
  // Neither a negative value nor one above 65535 is clamped or cut to 16 bits.
  ASSERT_TRUE(SetCursorPos(-5, 70000));
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 70000);
  EXPECT_FALSE(GetCursorPos(nullptr));
}
