/*
 * Checks a rubber-band rectangle from its start through its updates to its end. The start point
 * stays fixed as the anchor while the other corner follows the pointer, held to the limit, and the
 * result comes back with sorted corners. Each update removes the previous band, and Terminate
 * leaves the canvas blank.
 */
#include "grafon/plot/rect_cursor.h"

#include <gtest/gtest.h>

#include "testing/mv_canvas.h"

namespace {

using Canvas = testkit::MvCanvas;

bool sameRect(const tagRECT& a, const tagRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RectCursor, BeginOnlyInsideTheLimit) {
  RectCursor cursor;
  const tagRECT limit{10, 10, 50, 50};
  // A start on the right edge, 50, is refused, while 49 is accepted.
  EXPECT_FALSE(cursor.Begin(tagPOINT{50, 20}, limit));
  EXPECT_FALSE(cursor.Begin(tagPOINT{20, 9}, limit));
  EXPECT_TRUE(cursor.Begin(tagPOINT{10, 49}, limit));
  EXPECT_TRUE(sameRect(cursor.GetRect(), tagRECT{10, 49, 10, 49}));
}

TEST(RectCursor, DragClampsAnchorsAndErasesItself) {
  Canvas canvas(80, 80);
  RectCursor cursor;
  ASSERT_TRUE(cursor.Begin(tagPOINT{30, 30}, tagRECT{10, 10, 50, 50}));
  // While dragging, 70 is clamped to 50 itself, the edge where a start is refused.
  cursor.Update(canvas.dc, tagPOINT{70, 40});
  EXPECT_TRUE(sameRect(cursor.GetRect(), tagRECT{30, 30, 50, 40}));
  EXPECT_EQ(canvas.at(30, 35), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(40, 35), 0u);
  cursor.Update(canvas.dc, tagPOINT{0, 20});  // above and left: the anchor is bottom-right
  EXPECT_TRUE(sameRect(cursor.GetRect(), tagRECT{10, 20, 30, 30}));
  EXPECT_EQ(canvas.at(50, 35), 0u);  // the earlier band is gone
  EXPECT_EQ(canvas.at(10, 25), 0xFFFFFFu);
  tagRECT final = cursor.Terminate(canvas.dc, tagPOINT{20, 25});
  EXPECT_TRUE(sameRect(final, tagRECT{20, 25, 30, 30}));
  EXPECT_TRUE(canvas.inked().empty());
}

}  // namespace
