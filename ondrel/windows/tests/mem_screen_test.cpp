/*
 * Checks that drawing into the off-screen copy reaches the canvas only through Show, and at the
 * right size and place.
 */
#include "ondrel/windows/mem_screen.h"

#include <gtest/gtest.h>

#include "ondrel/drawing/mv_drawing_objects.h"
#include "testing/canvas.h"

namespace ondrel {
namespace {

TEST(MemScreen, HoldsTheInclusiveRectangleAndShowsItInOneCopy) {
  testkit::Canvas canvas(200, 100);
  MvDC screen(canvas.hdc(), true, DC_DEFAULT);
  // Inclusive edges give 19 - 10 + 1 = 10 columns and 14 - 10 + 1 = 5 rows.
  MemScreen off(screen, MvRect(10, 10, 19, 14));
  MvDC& memory = off.GetMemDeviceContext();
  EXPECT_EQ(memory.GetType(), DC_DEFAULT);
  CBitmap* bitmap = memory.GetCurrentBitmap();
  BITMAP d{};
  bitmap->GetBitmap(&d);
  EXPECT_EQ(d.bmWidth, 10);
  EXPECT_EQ(d.bmHeight, 5);
  memory.FillSolidRect(CRect(0, 0, 50, 50), 0xFFFFFF);
  EXPECT_TRUE(canvas.inked().empty()) << "drawing stays off screen";
  // The zero right and bottom show that only the top left corner counts.
  off.Show(screen, MvRect(100, 50, 0, 0));
  std::set<std::pair<int, int>> expected;
  for (int y = 50; y <= 54; ++y)
    for (int x = 100; x <= 109; ++x) expected.insert({x, y});
  EXPECT_EQ(canvas.inked(), expected);
}

}  // namespace
}  // namespace ondrel
