// Saved DC states: objects, colours, modes, clip and mapping come back with a restore by depth
// or counted back from the top; levels that do not exist are refused.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "testing/canvas.h"

namespace {

using testkit::Canvas;

TEST(SaveDC, RestoreGivesBackWhatWasSaved) {
  Canvas c(50, 50);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HGDIOBJ original = SelectObject(c.dc, red);
  SetTextColor(c.dc, RGB(1, 1, 1));
  EXPECT_EQ(SaveDC(c.dc), 1);
  SelectObject(c.dc, blue);
  DeleteObject(red);  // a saved state keeps the pen it names drawable
  SetTextColor(c.dc, RGB(2, 2, 2));
  IntersectClipRect(c.dc, 0, 0, 10, 10);
  SetMapMode(c.dc, MM_ISOTROPIC);
  SetWindowOrgEx(c.dc, 5, 6, nullptr);
  EXPECT_EQ(SaveDC(c.dc), 2);
  SetBkColor(c.dc, RGB(3, 3, 3));
  EXPECT_EQ(SaveDC(c.dc), 3);
  ASSERT_TRUE(RestoreDC(c.dc, -2));  // to depth 2: the second state, the third dropped
  EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
  EXPECT_EQ(GetMapMode(c.dc), MM_ISOTROPIC);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), blue);
  EXPECT_FALSE(RestoreDC(c.dc, 2)) << "that level is gone";
  ASSERT_TRUE(RestoreDC(c.dc, 1));
  EXPECT_EQ(GetTextColor(c.dc), RGB(1, 1, 1));
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
  POINT org{};
  GetWindowOrgEx(c.dc, &org);
  EXPECT_EQ(org.x, 0);
  RECT box{};
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.right, 50) << "no clip";
  MoveToEx(c.dc, 0, 20, nullptr);
  LineTo(c.dc, 50, 20);
  EXPECT_EQ(c.at(25, 20), RGB(255, 0, 0)) << "the saved pen draws after its handle went";
  for (int bad : {0, 1, -1, 5}) EXPECT_FALSE(RestoreDC(c.dc, bad)) << bad;
  SelectObject(c.dc, original);
  DeleteObject(blue);
}

}  // namespace
