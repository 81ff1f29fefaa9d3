/*
 * Checks the saving and restoring of pixels under a rectangle against a small patterned canvas.
 * The tests save, paint over and restore, then compare pixels. They also draw into the memory DC
 * directly, and follow the one copy through moves until its DC is deleted.
 */
#include "ondrel/views/back_rect.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "testing/canvas.h"

namespace ondrel {
namespace {

// The holder owns a GDI handle, so ownership may move but not be duplicated.
static_assert(!std::is_copy_constructible<BackRect>::value && !std::is_copy_assignable<BackRect>::value,
              "a copy would share the memory DC and delete it twice");
static_assert(std::is_nothrow_move_constructible<BackRect>::value, "it moves");

// A canvas with a pattern in every pixel, so any pixel put back wrong shows.
struct Patterned : testkit::Canvas {
  // The widest row adds 63 * 3 = 189, less than the 1000 between rows, so no two pixels share a
  // colour.
  Patterned() : Canvas(64, 48) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) SetPixel(dc, x, y, static_cast<COLORREF>(x * 3 + y * 1000 + 7));
  }
  MvDC mv{hdc(), true, DC_DEFAULT};
};

TEST(BackRect, SavedPixelsComeBackBitForBit) {
  Patterned c;
  auto before = c.pixels();
  // MvRect includes its right and bottom edges: 10..29 is 20 wide and 20..24 is 5 high.
  BackRect back(MvRect(10, 20, 29, 24));
  EXPECT_TRUE(back.IsInvalid());
  back.Save(c.mv);
  EXPECT_TRUE(back.IsValid() && back.IsSaved() && back.IsOwnData());
  EXPECT_EQ(back.GetBM()->Width(), 20);
  EXPECT_EQ(back.GetBM()->Height(), 5);
  c.mv.FillSolidRect(CRect(0, 0, 64, 48), 0x00FF00);
  back.Restore(c.mv);
  EXPECT_FALSE(back.IsSaved());
  auto after = c.pixels();
  for (int y = 20; y <= 24; ++y)
    for (int x = 10; x <= 29; ++x) EXPECT_EQ(after[y * 64 + x], before[y * 64 + x]) << x << "," << y;
  EXPECT_EQ(c.at(30, 24), 0x00FF00u) << "nothing outside the rectangle comes back";
  EXPECT_EQ(c.at(10, 25), 0x00FF00u);
}

TEST(BackRect, DrawingOverAndRestoringLeavesTheWholeCanvasAsItWas) {
  Patterned c;
  auto before = c.pixels();
  BackRect back(c.mv, MvRect(5, 5, 40, 30));
  back.Save(c.mv);
  // CRect excludes its right and bottom, so 41 and 31 cover the same pixels as the MvRect ending
  // at 40 and 30.
  c.mv.FillSolidRect(CRect(5, 5, 41, 31), 0);
  back.Restore(c.mv);
  EXPECT_EQ(c.pixels(), before);
}

TEST(BackRect, AValidCopyKeepsItsSizeUntilResized) {
  Patterned c;
  BackRect back(MvRect(0, 0, 9, 9));
  back.Save(c.mv);
  // The larger rectangle does not enlarge the bitmap while the copy is valid; Resize has to drop
  // it first.
  back.Save(c.mv, MvRect(0, 0, 19, 29));
  EXPECT_EQ(back.GetBM()->Width(), 10);
  EXPECT_EQ(back.GetBM()->Height(), 10);
  back.Resize(MvRect(0, 0, 19, 29));
  EXPECT_TRUE(back.IsInvalid());
  back.Save(c.mv);
  EXPECT_EQ(back.GetBM()->Width(), 20);
  EXPECT_EQ(back.GetBM()->Height(), 30);
}

TEST(BackRect, DrawnIntoOffScreenAndShownElsewhere) {
  Patterned c;
  BackRect back(MvRect(0, 0, 3, 1));
  // Asking for the memory DC creates the copy and marks it saved without a Save.
  MvDC& memory = back.GetMemDeviceContext(c.mv);
  EXPECT_TRUE(back.IsSaved());
  memory.FillSolidRect(CRect(0, 0, 4, 2), 0xFFFFFF);
  // The target supplies just the top left corner. The 4 by 2 copy sets the extent, giving x 50..53
  // and y 40..41.
  back.Show(c.mv, MvRect(50, 40, 0, 0));
  EXPECT_TRUE(back.IsSaved()) << "showing keeps the saved flag";
  EXPECT_EQ(c.at(50, 40), 0xFFFFFFu);
  EXPECT_EQ(c.at(53, 41), 0xFFFFFFu);
  EXPECT_NE(c.at(54, 41), 0xFFFFFFu);
}

TEST(BackRect, WithoutACopyRestoreAndShowChangeNothing) {
  Patterned c;
  auto before = c.pixels();
  BackRect back(MvRect(0, 0, 9, 9));
  back.Restore(c.mv);
  back.Show(c.mv, MvRect(20, 20, 0, 0));
  EXPECT_EQ(c.pixels(), before);
  back.Set(1, 2, 3, 4);
  EXPECT_EQ(back.GetRect(), MvRect(1, 2, 3, 4));
}

TEST(BackRect, AMoveHandsTheCopyOverAndOnlyTheNewHolderDeletesIt) {
  Patterned c;
  auto before = c.pixels();
  BackRect first(MvRect(10, 10, 19, 19));
  first.Save(c.mv);
  // The raw handle is kept so that its deletion can be seen after both moves.
  HDC memory = first.GetMemDeviceContext(c.mv).m_hDC;
  BackRect second(std::move(first));
  EXPECT_TRUE(first.IsInvalid());
  EXPECT_EQ(first.GetBM(), nullptr);
  EXPECT_TRUE(second.IsValid());
  BackRect third;
  third = std::move(second);
  EXPECT_TRUE(second.IsInvalid());
  c.mv.FillSolidRect(CRect(0, 0, 64, 48), 0);
  third.Restore(c.mv);
  EXPECT_EQ(c.pixels()[15 * 64 + 15], before[15 * 64 + 15]);
  third.Invalidate();
  // GetObjectType answers 0 for a handle that is no longer a live object.
  EXPECT_EQ(GetObjectType(memory), 0u);
}

}  // namespace
}  // namespace ondrel
