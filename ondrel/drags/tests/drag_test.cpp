/*
 * Drives the drags and their cursors against a headless window and compares the actual pixels with
 * computed sets. The fixture paints the window black, so whatever is not black was drawn by the
 * code under test. Drags are begun, moved and released through helper events, and a recording
 * context keeps the calls and values it was given. Because Finish and Abort delete the drag,
 * results are read from that context afterwards and not from the drag.
 */
#include "ondrel/drags/mv_drag.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ondrel/drags/info_cursor.h"
#include "ondrel/views/tests/recording_context.h"
#include "ondrel/windows/mv_wnd.h"

namespace ondrel {
namespace {

using testing_support::RecordingContext;
using Pixels = std::set<std::pair<int, int>>;
constexpr int kWidth = 100, kHeight = 80;
// Smaller than the window on all sides, so a band that escaped the limits would still land on
// visible pixels and be noticed.
const MvRect kLimits(10, 10, 60, 50);

// Every pixel on the border of the rectangle whose corners are both inside it.
Pixels border(int left, int top, int right, int bottom) {
  // The right and bottom edges are included, as the band's lines run on them; the set takes the
  // corners twice without harm.
  Pixels s;
  for (int x = left; x <= right; ++x) s.insert({x, top}), s.insert({x, bottom});
  for (int y = top; y <= bottom; ++y) s.insert({left, y}), s.insert({right, y});
  return s;
}

Pixels column(int x, int fromY, int toY) {
  Pixels s;
  for (int y = fromY; y <= toY; ++y) s.insert({x, y});
  return s;
}

// A headless view window painted black, and a context that writes down what drags call.
class Drags : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd = view.GetWndObject()->m_hWnd;
    MoveWindow(hwnd, 0, 0, kWidth, kHeight, TRUE);
    view.UpdateWindow();
    paint(MvRect(0, 0, kWidth, kHeight), 0);
  }
  // The capture is shared by all windows, so one left by a failed test must not reach the next.
  void TearDown() override { ReleaseCapture(); }

  void paint(const MvRect& r, COLORREF c) {
    HDC d = GetDC(hwnd);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(d, &r, b);
    DeleteObject(b);
    ReleaseDC(hwnd, d);
  }
  // The background is a parameter, but it is one colour: over a mixed surface the result holds the
  // surface's own pixels too.
  Pixels inked(COLORREF background = 0) {
    HDC d = GetDC(hwnd);
    Pixels s;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (GetPixel(d, x, y) != background) s.insert({x, y});
    ReleaseDC(hwnd, d);
    return s;
  }
  COLORREF at(int x, int y) {
    HDC d = GetDC(hwnd);
    COLORREF c = GetPixel(d, x, y);
    ReleaseDC(hwnd, d);
    return c;
  }
  // The window's surface takes one DC at a time, so each drawing has its own, given back after.
  template <class F>
  void draw(F f) {
    MvDC dc(hwnd, false, DC_DEFAULT);
    f(dc);
  }
  template <class D>
  D* begin(const MvPoint& p) {
    // The drag is on the heap because Finish and Abort delete it; a test must end it with exactly
    // one of them. Window and limits are set before Begin, which uses both.
    auto* drag = new D(&ctx);
    drag->SetWindowHandle(hwnd);
    drag->SetDragLimits(kLimits);
    MvEvent down(513, 0, p);
    drag->Begin(down);
    return drag;
  }
  static void move(MvDrag* drag, const MvPoint& p) {
    MvEvent e(512, 0, p);
    drag->Update(e);
  }
  static void release(MvDrag* drag, const MvPoint& p, ULONG keys = 0) {
    MvEvent e(514, keys, p);
    drag->Finish(e);
  }

  MvWnd view{nullptr, "view"};
  HWND hwnd = 0;
  RecordingContext ctx;
};

TEST_F(Drags, XorBandInksItsPerimeterAndASecondDrawRestoresEveryPixel) {
  RectCursor band;
  ASSERT_TRUE(band.Begin(MvPoint(10, 10), MvRect(0, 0, kWidth, kHeight)));
  draw([&](MvDC& dc) { band.Update(dc, MvPoint(20, 15)); });
  EXPECT_EQ(band.GetRect(), MvRect(10, 10, 20, 15));
  Pixels ink = inked();
  // Twice the width and height of the band: 2 * (10 + 5) = 30, each corner counted once.
  EXPECT_EQ(ink.size(), 30u);
  EXPECT_EQ(ink, border(10, 10, 20, 15));
  EXPECT_EQ(at(10, 10), 0xFFFFFFu);
  draw([&](MvDC& dc) { band.Erase(dc); });
  EXPECT_TRUE(inked().empty());

  // Over a coloured background too: XOR twice is no change.
  paint(MvRect(0, 0, 50, 40), 0x336699);
  // The band was erased but its rectangle is unchanged, so a bare Draw shows it again.
  draw([&](MvDC& dc) { band.Draw(dc); });
  EXPECT_EQ(at(10, 12), 0x336699u ^ 0xFFFFFFu);
  draw([&](MvDC& dc) { band.Draw(dc); });
  Pixels patterned = inked();
  // Against black the whole painted patch counts, 50 by 40 pixels. The band lies inside it, so the
  // count shows no pixel turned black or appeared outside, and the next line checks that the
  // colour itself came back.
  EXPECT_EQ(patterned.size(), 50u * 40u);
  EXPECT_EQ(at(10, 12), 0x336699u);
}

TEST_F(Drags, BandsOfZeroWidthOrHeightInkNothing) {
  // In order: no width, no height, neither.
  const MvPoint ends[] = {{10, 30}, {30, 10}, {10, 10}};
  for (const MvPoint& end : ends) {
    RectCursor band;
    RangeCursor range;
    ASSERT_TRUE(band.Begin(MvPoint(10, 10), MvRect(0, 0, kWidth, kHeight)));
    ASSERT_TRUE(range.Begin(MvPoint(10, 10), MvRect(0, 0, kWidth, kHeight)));
    draw([&](MvDC& dc) {
      band.Update(dc, end);
      // A range ignores height, so the end at (30, 10) would rightly draw its two verticals and is
      // left out for it.
      if (end.x == 10) range.Update(dc, end);
    });
    EXPECT_TRUE(inked().empty()) << end.x << "," << end.y;
  }
}

TEST_F(Drags, CursorRefusesAStartOutsideAndClampsMovesToTheLimits) {
  RectCursor band;
  EXPECT_FALSE(band.Begin(MvPoint(60, 20), kLimits)) << "the right edge lies outside";
  EXPECT_FALSE(band.Begin(MvPoint(5, 20), kLimits));
  ASSERT_TRUE(band.Begin(MvPoint(20, 20), kLimits));
  const struct {
    MvPoint to;
    MvRect band;
  } moves[] = {{{200, -5}, {20, 10, 60, 20}}, {{-7, 300}, {10, 20, 20, 50}}, {{30, 40}, {20, 20, 30, 40}}};
  for (const auto& m : moves) {
    draw([&](MvDC& dc) { band.Update(dc, m.to); });
    EXPECT_EQ(band.GetRect(), m.band) << m.to.x << "," << m.to.y;
    // Exact equality also proves that the band of the previous move is gone.
    EXPECT_EQ(inked(), border(m.band.left, m.band.top, m.band.right, m.band.bottom));
  }
  draw([&](MvDC& dc) { EXPECT_EQ(band.Terminate(dc, MvPoint(35, 45)), MvRect(20, 20, 35, 45)); });
  EXPECT_TRUE(inked().empty()) << "terminating takes the band away";
}

TEST_F(Drags, RangeCursorDrawsTwoVerticalsAndTheRangeLimitCursorOne) {
  RangeCursor range;
  ASSERT_TRUE(range.Begin(MvPoint(20, 20), kLimits));
  draw([&](MvDC& dc) { range.Update(dc, MvPoint(40, 30)); });
  // A line leaves out its last pixel. The right vertical runs down and lacks y = 50, the left one
  // runs up and lacks y = 10, so the two columns differ by one row.
  Pixels expected = column(40, 10, 49);  // top to bottom
  for (const auto& p : column(20, 11, 50)) expected.insert(p);  // bottom to top
  EXPECT_EQ(inked(), expected);
  draw([&](MvDC& dc) { range.Erase(dc); });
  EXPECT_TRUE(inked().empty());

  RangeLimitCursor limit;
  ASSERT_TRUE(limit.Begin(MvPoint(20, 20), kLimits));
  // Only y moves here, from 20 to 45, which a range limit does not count as movement.
  draw([&](MvDC& dc) { limit.Update(dc, MvPoint(20, 45)); });
  EXPECT_TRUE(inked().empty()) << "no line while x has not moved";
  draw([&](MvDC& dc) { limit.Update(dc, MvPoint(40, 45)); });
  EXPECT_EQ(inked(), column(40, 10, 49));
  EXPECT_EQ(limit.GetDragModifiers(), 0u);
  draw([&](MvDC& dc) { limit.Erase(dc); });
  EXPECT_TRUE(inked().empty());
}

TEST_F(Drags, ReleaseOutsideKeepsTheLastEndPointInside) {
  SelectDrag* drag = begin<SelectDrag>(MvPoint(20, 20));
  EXPECT_EQ(drag->GetDragType(), DT_SELECT);
  EXPECT_EQ(GetCapture(), hwnd) << "held from Begin";
  move(drag, MvPoint(30, 30));
  EXPECT_EQ(GetCapture(), hwnd);
  EXPECT_EQ(inked(), border(20, 20, 30, 30));
  // Outside the limits, so the end stays at the last move's (30, 30), while the key state is still
  // taken from this release.
  release(drag, MvPoint(500, 500), MvEvent::kShift);
  EXPECT_EQ(ctx.calls, (std::vector<std::string>{"UpdateDrag", "Select"}));
  EXPECT_EQ(ctx.end, MvPoint(30, 30));
  EXPECT_EQ(ctx.selection, MvRect(20, 20, 30, 30));
  EXPECT_EQ(ctx.modifiers, static_cast<ULONG>(MvEvent::kShift));
  // The context noted the capture during Select, which is the one way to see the order of the two
  // steps.
  EXPECT_EQ(ctx.captureAtSelect, 0u) << "released before the context sees the drag";
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_TRUE(inked().empty());
}

TEST_F(Drags, EndPointFollowsTheBandIntoTheLimitsAndAReleaseInsideIsTaken) {
  ZoomDrag* zoom = begin<ZoomDrag>(MvPoint(20, 20));
  move(zoom, MvPoint(500, 5));
  // x = 500 stops at the right limit 60 and y = 5 at the top limit 10.
  EXPECT_EQ(zoom->GetEnd(), MvPoint(60, 10));
  EXPECT_EQ(inked(), border(20, 10, 60, 20));
  release(zoom, MvPoint(300, 300));
  EXPECT_EQ(ctx.selection, MvRect(20, 10, 60, 20)) << "never past the limits' edge";

  RangeDrag* range = begin<RangeDrag>(MvPoint(20, 20));
  EXPECT_EQ(range->GetDragType(), DT_RANGE);
  move(range, MvPoint(30, 30));
  // Inside the limits, so the release point replaces the last move's (30, 30) as the end.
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
  // Notes the handle and draws nothing; it is looked at after the move, when the DC should be
  // gone.
  void Draw(MvDC& dc) override { seen->push_back(dc.m_hDC); }
  std::vector<HDC>* seen;
};
struct ProbeDrag : MvDrag {
  explicit ProbeDrag(ViewContext* ctx) : MvDrag(DT_SELECT, ctx) {}
  // Sets the cursor before the base Begin, as the real drags do, because the base starts whatever
  // cursor it finds.
  void Begin(MvEvent& e) override {
    auto* c = new ProbeCursor;
    c->seen = &seen;
    cursor_ = c;
    MvDrag::Begin(e);
  }
  std::vector<HDC> seen;
};

TEST_F(Drags, EachMoveGivesItsWindowDCBack) {
  ProbeDrag* drag = begin<ProbeDrag>(MvPoint(20, 20));
  for (int i = 0; i < 5; ++i) move(drag, MvPoint(25 + i, 25));
  // Each Update draws twice, once to erase and once to show, so five moves make ten draws.
  ASSERT_EQ(drag->seen.size(), 10u);
  // GetObjectType answers 0 for a handle that no longer names an object.
  for (HDC hdc : drag->seen) EXPECT_EQ(GetObjectType(hdc), 0u) << "a window DC left behind";
  HDC next = GetDC(hwnd);
  EXPECT_NE(next, 0u) << "the surface is free for the next drawing";
  ReleaseDC(hwnd, next);
  // Comes last because the list of handles is a member of the drag and is deleted with it.
  drag->Abort();
}

TEST_F(Drags, AbortCallsNoSelectAndLeavesAnotherWindowsCaptureAlone) {
  SelectDrag* drag = begin<SelectDrag>(MvPoint(20, 20));
  move(drag, MvPoint(30, 30));
  drag->Abort();
  // The single entry is from the move; aborting adds nothing.
  EXPECT_EQ(ctx.calls, std::vector<std::string>{"UpdateDrag"});
  EXPECT_EQ(GetCapture(), 0u) << "the aborted drag's capture goes with it";

  MvWnd other{nullptr, "other"};
  drag = begin<SelectDrag>(MvPoint(20, 20));
  // The capture is taken over while the drag is still running, so the drag's window no longer
  // holds it when Abort asks.
  SetCapture(other.GetWndObject()->m_hWnd);
  drag->Abort();
  EXPECT_EQ(GetCapture(), other.GetWndObject()->m_hWnd);
  EXPECT_EQ(ctx.calls, std::vector<std::string>{"UpdateDrag"});
}

TEST_F(Drags, InformationBoxFollowsTheMouseAndIsNotRedrawnWhereItIs) {
  const COLORREF red = 0x0000FF;
  InfoDrag* drag = begin<InfoDrag>(MvPoint(20, 20));
  EXPECT_EQ(drag->GetDragType(), DT_INFO);
  Pixels box;
  // The context's box is 6 pixels wide and 4 high, with its corner at the mouse.
  for (int y = 20; y < 24; ++y)
    for (int x = 20; x < 26; ++x) box.insert({x, y});
  EXPECT_EQ(inked(), box) << "drawn once at Begin";
  EXPECT_EQ(at(22, 22), red);

  // A green mark inside the red box. Painting the box again would cover it and restoring the
  // background would remove it, so its survival shows that neither happened.
  paint(MvRect(22, 22, 23, 23), 0x00FF00);
  int fills = ctx.fills;
  move(drag, MvPoint(20, 20));
  EXPECT_GT(ctx.fills, fills) << "the context is asked";
  EXPECT_EQ(at(22, 22), 0x00FF00u) << "not drawn again at the point shown";

  move(drag, MvPoint(40, 30));
  Pixels moved;
  for (int y = 30; y < 34; ++y)
    for (int x = 40; x < 46; ++x) moved.insert({x, y});
  // The mark is gone too, since the saved pixels from before the first box were put back over it.
  EXPECT_EQ(inked(), moved) << "the old box's background came back";

  ctx.showInfo = false;
  move(drag, MvPoint(45, 35));
  EXPECT_TRUE(inked().empty()) << "nothing to show: the last box goes";
  ctx.showInfo = true;
  // A new point, so the box is drawn again after having been hidden.
  move(drag, MvPoint(30, 25));
  EXPECT_FALSE(inked().empty());
  // Released where the box already stands: the draws on the way out do nothing, and the saved
  // background must still be put back.
  release(drag, MvPoint(30, 25));
  EXPECT_TRUE(inked().empty()) << "terminating takes the box away";
  EXPECT_EQ(ctx.calls.back(), "Select");
}

}  // namespace
}  // namespace ondrel
