/*
 * Drives drags from mouse down through moves to release or abort, and compares the mouse capture,
 * the band's pixels and the calls the recording context noted. The drags start inside the limits
 * (10, 10) to (60, 50), so points such as (500, 500) stand for a mouse outside them. Finish or
 * Abort is the last call made on a drag; its pointer is not used afterwards.
 */
#include "ondrel/drags/mv_drag.h"

#include <gtest/gtest.h>

#include "ondrel/drags/tests/headless_view.h"

namespace ondrel {
namespace {

using namespace testing_support;

class Drags : public HeadlessView {};

TEST_F(Drags, ReleaseOutsideKeepsTheLastEndPointInside) {
  SelectDrag* drag = begin<SelectDrag>(MvPoint(20, 20));
  EXPECT_EQ(drag->GetDragType(), DT_SELECT);
  EXPECT_EQ(GetCapture(), hwnd) << "held from Begin";
  move(drag, MvPoint(30, 30));
  EXPECT_EQ(GetCapture(), hwnd);
  EXPECT_EQ(inked(), border(20, 20, 30, 30));
  release(drag, MvPoint(500, 500), MvEvent::kShift);
  EXPECT_EQ(ctx.calls, (std::vector<std::string>{"UpdateDrag", "Select"}));
  EXPECT_EQ(ctx.end, MvPoint(30, 30));
  EXPECT_EQ(ctx.selection, MvRect(20, 20, 30, 30));
  EXPECT_EQ(ctx.modifiers, static_cast<ULONG>(MvEvent::kShift));
  EXPECT_EQ(ctx.captureAtSelect, 0u) << "released before the context sees the drag";
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_TRUE(inked().empty());
}

TEST_F(Drags, EndPointFollowsTheBandIntoTheLimitsAndAReleaseInsideIsTaken) {
  ZoomDrag* zoom = begin<ZoomDrag>(MvPoint(20, 20));
  // x is cut from 500 to 60 and y raised from 5 to 10. As the end now lies above the start, the
  // band's rectangle has its top at 10 and its bottom at 20.
  move(zoom, MvPoint(500, 5));
  EXPECT_EQ(zoom->GetEnd(), MvPoint(60, 10));
  EXPECT_EQ(inked(), border(20, 10, 60, 20));
  release(zoom, MvPoint(300, 300));
  EXPECT_EQ(ctx.selection, MvRect(20, 10, 60, 20)) << "never past the limits' edge";

  RangeDrag* range = begin<RangeDrag>(MvPoint(20, 20));
  EXPECT_EQ(range->GetDragType(), DT_RANGE);
  move(range, MvPoint(30, 30));
  release(range, MvPoint(45, 25), MvEvent::kControl);
  EXPECT_EQ(ctx.end, MvPoint(45, 25));
  EXPECT_EQ(ctx.modifiers, static_cast<ULONG>(MvEvent::kControl));
  EXPECT_TRUE(inked().empty());

  RangeLimitDrag* limit = begin<RangeLimitDrag>(MvPoint(20, 20));
  EXPECT_EQ(limit->GetDragType(), DT_RANGE_LIMIT);
  release(limit, MvPoint(1, 1));
  EXPECT_EQ(ctx.end, MvPoint(20, 20)) << "a release outside before any move keeps the start";
}

// A drag whose cursor notes the DC each draw is given.
struct ProbeCursor : RectCursor {
  void Draw(MvDC& dc) override { seen->push_back(dc.m_hDC); }
  std::vector<HDC>* seen;
};
struct ProbeDrag : MvDrag {
  explicit ProbeDrag(ViewContext* ctx) : MvDrag(DT_SELECT, ctx) {}
  void Begin(MvEvent& e) override {
    auto* c = new ProbeCursor;
    c->seen = &seen;
    // The cursor is put in place before the base Begin runs, so the drag starts with the probe as
    // its cursor.
    cursor_ = c;
    MvDrag::Begin(e);
  }
  std::vector<HDC> seen;
};

TEST_F(Drags, EachMoveGivesItsWindowDCBack) {
  ProbeDrag* drag = begin<ProbeDrag>(MvPoint(20, 20));
  for (int i = 0; i < 5; ++i) move(drag, MvPoint(25 + i, 25));
  // Five moves give ten draws, two for each move. The list lives in the drag, so it is read before
  // Abort.
  ASSERT_EQ(drag->seen.size(), 10u);
  // GetObjectType answers 0 for a handle that no longer names an object, which is how a DC given
  // back is told from one still held.
  for (HDC hdc : drag->seen) EXPECT_EQ(GetObjectType(hdc), 0u) << "a window DC left behind";
  HDC next = GetDC(hwnd);
  EXPECT_NE(next, 0u) << "the surface is free for the next drawing";
  ReleaseDC(hwnd, next);
  drag->Abort();
}

TEST_F(Drags, AbortCallsNoSelectAndLeavesAnotherWindowsCaptureAlone) {
  SelectDrag* drag = begin<SelectDrag>(MvPoint(20, 20));
  move(drag, MvPoint(30, 30));
  drag->Abort();
  EXPECT_EQ(ctx.calls, std::vector<std::string>{"UpdateDrag"});
  EXPECT_EQ(GetCapture(), 0u) << "the aborted drag's capture goes with it";

  MvWnd other{nullptr, "other"};
  drag = begin<SelectDrag>(MvPoint(20, 20));
  SetCapture(other.GetWndObject()->m_hWnd);
  drag->Abort();
  EXPECT_EQ(GetCapture(), other.GetWndObject()->m_hWnd);
  // The list still holds the first drag's single entry, because the second was aborted without a
  // move.
  EXPECT_EQ(ctx.calls, std::vector<std::string>{"UpdateDrag"});
}

}  // namespace
}  // namespace ondrel
