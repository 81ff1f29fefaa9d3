/*
 * Takes one InfoDrag from begin through moves to release on the headless window, reading the
 * pixels back after the steps, so each check rests on what the steps before it left there. The
 * recording context's showInfo switch decides whether there is a box to show.
 */
#include "ondrel/drags/info_cursor.h"

#include <gtest/gtest.h>

#include "ondrel/drags/tests/headless_view.h"

namespace ondrel {
namespace {

using namespace testing_support;

class InfoCursors : public HeadlessView {};

TEST_F(InfoCursors, InformationBoxFollowsTheMouseAndIsNotRedrawnWhereItIs) {
  const COLORREF red = 0x0000FF;
  InfoDrag* drag = begin<InfoDrag>(MvPoint(20, 20));
  EXPECT_EQ(drag->GetDragType(), DT_INFO);
  Pixels box;
  for (int y = 20; y < 24; ++y)
    for (int x = 20; x < 26; ++x) box.insert({x, y});
  EXPECT_EQ(inked(), box) << "drawn once at Begin";
  EXPECT_EQ(at(22, 22), red);

  // One pixel inside the shown box is turned green. A redraw at the same point would make it red
  // again, so its survival shows that nothing was drawn.
  paint(MvRect(22, 22, 23, 23), 0x00FF00);
  int fills = ctx.fills;
  move(drag, MvPoint(20, 20));
  EXPECT_GT(ctx.fills, fills) << "the context is asked";
  EXPECT_EQ(at(22, 22), 0x00FF00u) << "not drawn again at the point shown";

  move(drag, MvPoint(40, 30));
  Pixels moved;
  for (int y = 30; y < 34; ++y)
    for (int x = 40; x < 46; ++x) moved.insert({x, y});
  EXPECT_EQ(inked(), moved) << "the old box's background came back";

  ctx.showInfo = false;
  move(drag, MvPoint(45, 35));
  EXPECT_TRUE(inked().empty()) << "nothing to show: the last box goes";
  ctx.showInfo = true;
  move(drag, MvPoint(30, 25));
  EXPECT_FALSE(inked().empty());
  release(drag, MvPoint(30, 25));
  EXPECT_TRUE(inked().empty()) << "terminating takes the box away";
  EXPECT_EQ(ctx.calls.back(), "Select");
}

}  // namespace
}  // namespace ondrel
