/*
 * Sends made-up key and pointer events to a multiplot and checks which sub-plot holds the focus,
 * which one is expanded and what the cells hear. The array is laid out or drawn first, because
 * pointer events aim at the rectangle a sub-plot got from that. Events go straight to TextEvt or
 * PointerEvt, and the outcome is read from the array's indexes, where -1 stands for none, and from
 * the records of the cells. Shift reaches the keyboard tests through the platform's key state,
 * whereas pointer events carry it in their own flags.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "grafon/plot/info_rect.h"
#include "platform/user/input.h"
#include "qem/views/tests/array_plot_fixture.h"
#include "testing/mv_canvas.h"

namespace arraytest {
namespace {

// Virtual-key codes, sent with kTextKeyDown. Tab (9) and Ctrl+Z (26) go as characters with
// kTextChar instead.
constexpr ULONG kEnter = 13, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// Searches all the cell has heard since it was made, so it tells that a verb came, not when or how
// often.
bool heard(const Cell& c, const char* verb) { return std::find(c.verbs.begin(), c.verbs.end(), verb) != c.verbs.end(); }

int key(ArrayPlot* a, ULONG kind, ULONG code) {
  MvTextEvent e;
  e.kind = kind;
  e.key = code;
  return a->TextEvt(e);
}

// Built at first use and shared by the tests, which need it only for a device context to put in
// their pointer events.
testkit::MvCanvas& screen() {
  static testkit::MvCanvas canvas(640, 480);
  return canvas;
}

// A pointer event at the centre of a sub-plot's cell, drawn on a canvas of the view's size.
int pointAt(ArrayPlot* a, MvPlot* sub, ULONG kind, ULONG keys = 0) {
  MvPointerEvent e;
  e.dc.Set(0, screen().hdc(), 0);
  e.kind = kind;
  // Read at the time of the call, so the click follows the plot: once a plot is expanded over the
  // view, its centre is 320, 240.
  const _IRC& r = sub->GetRect();
  e.x = (r.left + r.right) / 2;
  e.y = (r.top + r.bottom) / 2;
  // 4 is Shift and 8 is Ctrl, as in the Windows mouse messages.
  e.keyFlags = keys;
  return a->PointerEvt(e);
}

class ArrayPlotFocusTest : public ArrayPlotFixture {
 protected:
  ArrayPlot* laidOut(ULONG n, ULONG mode) {
    ArrayPlot* a = makeArray(n, mode);
    a->Layout(a->GetPlotRect(), nullptr);
    return a;
  }
  // The key state belongs to the platform, not to the fixture. The arrow test ends with Shift
  // held, which the next test would otherwise inherit.
  void TearDown() override {
    platform::SetKeyDown(VK_SHIFT, false);
    platform::SetKeyDown(VK_CONTROL, false);
    ArrayPlotFixture::TearDown();
  }
};

TEST_F(ArrayPlotFocusTest, ArrowsAndTabsMoveTheFocusAroundTwoRowsOfThree) {
  ArrayPlot* a = laidOut(5, 7);
  ASSERT_EQ(a->GetColumns(), 3u);
  struct Move {
    ULONG key;
    LONG from, to;
    bool shift;
  };
  // The rows are 0 1 2 and 3 4 with a gap. Right from 4 skips the gap and wraps to 3, left from 3
  // wraps to 4, and down from 3 wraps to 0 in its own column. Tab runs through the plots in order,
  // from the last to the first, and backwards with Shift.
  const Move moves[] = {{kRight, 4, 3, false}, {kDown, 3, 0, false}, {kLeft, 3, 4, false}, {kUp, 1, 4, false},
                        {kRight, 2, 0, false}, {kDown, 1, 4, false}, {9, 4, 0, false},    {9, 0, 4, true}};
  for (const Move& m : moves) {
    // Setting the start each time keeps the moves independent of one another.
    a->SetFocusIndex(m.from);
    platform::SetKeyDown(VK_SHIFT, m.shift);
    EXPECT_EQ(key(a, m.key == 9 ? kTextChar : kTextKeyDown, m.key), 1);
    EXPECT_EQ(a->GetFocusIndex(), m.to) << "key " << m.key << " from " << m.from;
  }
  // Five plots have indexes 0 to 4. The refused index also clears the focus the last move left on
  // 4.
  EXPECT_FALSE(a->SetFocusIndex(5));
  EXPECT_EQ(a->GetFocusIndex(), -1) << "a focus beyond the plots is none";
}

TEST_F(ArrayPlotFocusTest, EnterAndCtrlZWithoutAFocusExpandNothing) {
  ArrayPlot* a = laidOut(4, 4);
  ASSERT_EQ(a->GetFocusIndex(), -1);
  // The answer 0 means the array did not take the key.
  EXPECT_EQ(key(a, kTextKeyDown, kEnter), 0);
  EXPECT_EQ(key(a, kTextChar, 26), 0);
  EXPECT_EQ(a->GetExpandedIndex(), -1);
  a->SetFocusIndex(2);
  key(a, kTextChar, 26);
  EXPECT_EQ(a->GetExpandedIndex(), 2);
}

TEST_F(ArrayPlotFocusTest, DoubleClicksExpandAndShiftDoubleClicksShrink) {
  ArrayPlot* a = laidOut(4, 4);
  MvPlot* second = plot->GetSubPlot(1);
  // With nothing expanded, a double-click holding either key is left alone; only the plain one
  // expands.
  EXPECT_EQ(pointAt(a, second, kPointerLeftDouble, 4), 0) << "Shift";
  EXPECT_EQ(pointAt(a, second, kPointerLeftDouble, 8), 0) << "Ctrl";
  EXPECT_EQ(a->GetExpandedIndex(), -1);
  EXPECT_EQ(pointAt(a, second, kPointerLeftDouble), 1);
  ASSERT_EQ(a->GetExpandedIndex(), 1);
  const _IRC& r = second->GetRect();
  EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 640 && r.bottom == 480) << "the whole view";
  EXPECT_TRUE(heard(cell(1), "Expand"));
  EXPECT_TRUE(heard(cell(1), "ModifyPlotSettings")) << "titles from its descriptor";
  EXPECT_EQ(a->GetShowingPlot(), second);
  // Inside the expanded plot an unshifted double-click is the plot's own; Shift shrinks when it
  // leaves the click alone.
  cell(1).pointerAnswer = 1;
  pointAt(a, second, kPointerLeftDouble, 4);
  // The expanded plot is offered the Shift double-click first, and its answer of 1 keeps the array
  // from shrinking.
  EXPECT_EQ(a->GetExpandedIndex(), 1) << "the plot took the click";
  cell(1).pointerAnswer = 0;
  pointAt(a, second, kPointerLeftDouble);
  EXPECT_EQ(a->GetExpandedIndex(), 1);
  pointAt(a, second, kPointerLeftDouble, 4);
  EXPECT_EQ(a->GetExpandedIndex(), -1);
  EXPECT_EQ(a->GetFocusIndex(), 1) << "the focus goes to the plot that was expanded";
  EXPECT_TRUE(heard(cell(1), "DisableSubFocus"));
  EXPECT_TRUE(heard(cell(1), "Shrink"));
}

TEST_F(ArrayPlotFocusTest, TheRightButtonHoldsTheDeepHitPlotsInformation) {
  ArrayPlot* a = laidOut(4, 4);
  cell(2).info = {"first", "second", "third"};
  EXPECT_EQ(pointAt(a, plot->GetSubPlot(2), kPointerRightDown), 1);
  ASSERT_TRUE(a->IsInfoShowing());
  ASSERT_NE(a->GetInfoBox(), nullptr);
  EXPECT_EQ(a->GetInfoBox()->GetLineCount(), 3u);
  // The box follows the pointer while the button is down. Cell 0 still has the two default lines.
  EXPECT_EQ(pointAt(a, plot->GetSubPlot(0), kPointerMove), 1);
  EXPECT_EQ(a->GetInfoBox()->GetLineCount(), 2u) << "moved onto a plot of two lines";
  EXPECT_EQ(pointAt(a, plot->GetSubPlot(0), kPointerRightUp), 1);
  EXPECT_FALSE(a->IsInfoShowing());
  EXPECT_EQ(a->GetInfoBox(), nullptr);
  MvPointerEvent outside;
  outside.dc.Set(0, screen().hdc(), 0);
  outside.kind = kPointerRightDown;
  // Cells start 4 pixels in from the edges, so 1, 1 lies in the spacing before the first one.
  outside.x = 1, outside.y = 1;
  EXPECT_EQ(a->PointerEvt(outside), 0) << "the gap between cells hits nothing";
}

TEST_F(ArrayPlotFocusTest, AfterInitPlotOnlyTheCursorIsSetUntilTheViewIsDrawn) {
  ArrayPlot* a = laidOut(4, 4);
  // Puts the array back to its undrawn state, in which clicks neither move the focus nor expand
  // until Draw has run.
  a->InitPlot(nullptr);
  EXPECT_EQ(pointAt(a, plot->GetSubPlot(3), kPointerLeftDown), 0);
  EXPECT_EQ(a->GetFocusIndex(), -1);
  pointAt(a, plot->GetSubPlot(3), kPointerLeftDouble);
  EXPECT_EQ(a->GetExpandedIndex(), -1);
  testkit::MvCanvas canvas(640, 480);
  a->Draw(&canvas.dc);
  pointAt(a, plot->GetSubPlot(3), kPointerLeftDown);
  EXPECT_EQ(a->GetFocusIndex(), 3);
  pointAt(a, plot->GetSubPlot(3), kPointerLeftDouble);
  EXPECT_EQ(a->GetExpandedIndex(), 3);
  a->InitPlot(nullptr);
  // Drops the kinds recorded so far, so that the comparison below sees this one click alone.
  cell(3).pointerKinds.clear();
  pointAt(a, plot->GetSubPlot(3), kPointerLeftDown);
  EXPECT_EQ(cell(3).pointerKinds, std::vector<ULONG>{kPointerCursorQuery}) << "the expanded plot sets its cursor only";
}

TEST_F(ArrayPlotFocusTest, NestedArraysExpandDownToAPlotAndShrinkBackFromTheInside) {
  ArrayPlot* a = makeArray(2, 6);
  // Sub-plot 1 becomes an array of two cells of its own.
  MvPlot* inner = new MvPlot(kPlotGroup, node(3, 1));
  // Same order as in the fixture: each cell joins its parent before it gets a view, and the
  // parent's own view comes last.
  for (int k = 0; k < 2; ++k) {
    MvPlot* sub = new MvPlot(kPlotSingle, node(4, 2));
    inner->AddSubPlot(sub);
    sub->SetNewViewObject(4, 2);
  }
  inner->SetNewViewObject(3, 1);
  ASSERT_TRUE(plot->SetSubPlot(1, inner));
  a->Layout(a->GetPlotRect(), nullptr);
  ArrayPlot* nested = dynamic_cast<ArrayPlot*>(inner->GetViewObjectPtrForThisPlot());
  ASSERT_NE(nested, nullptr);
  // The outer layout must come first, as the nested view takes its size from the rectangle that
  // gave to inner. Without a layout of its own, target would have no place to hit.
  nested->SetSize(inner->GetRect().left, inner->GetRect().top, inner->GetRect().right, inner->GetRect().bottom, 0);
  nested->Layout(inner->GetRect(), nullptr);
  MvPlot* target = inner->GetSubPlot(1);
  EXPECT_EQ(a->DeepHitTest((target->GetRect().left + target->GetRect().right) / 2, target->GetRect().top + 1, false),
            target);
  EXPECT_EQ(a->DeepHitTest(target->GetRect().left + 1, target->GetRect().top + 1, true), inner) << "Shift stops";

  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetPlot(target);
  // One request expands both levels: the outer array shows inner, its sub-plot 1, and the nested
  // array shows target, also its sub-plot 1.
  EXPECT_EQ(ask("ExpandMiscPlot", info), 1);
  EXPECT_EQ(a->GetExpandedIndex(), 1);
  EXPECT_EQ(nested->GetExpandedIndex(), 1);
  EXPECT_EQ(a->GetShowingPlot(), target);
  // A single request likewise undoes both levels, so the second one finds nothing and answers 0.
  EXPECT_EQ(ask("ShrinkToThis", info), 1);
  EXPECT_EQ(nested->GetExpandedIndex(), -1) << "the inner array shrinks first";
  EXPECT_EQ(a->GetExpandedIndex(), -1);
  EXPECT_EQ(a->GetFocusIndex(), 1);
  EXPECT_EQ(ask("ShrinkToThis", info), 0) << "nothing left to shrink";
  info->Release();
}

using ScatterMatrixFocusTest = ScatterMatrixFixture;

TEST_F(ScatterMatrixFocusTest, ArrowsWrapWithinRowsAndColumnsOverTheEmptyCells) {
  testkit::MvCanvas canvas(640, 480);
  ArrayPlot* a = makeMatrix(&canvas.dc);
  ASSERT_EQ(a->GetRows(), 4u);
  // Sub-plot of column c, row r of the lower triangle.
  auto at = [](LONG c, LONG r) { return r * (r - 1) / 2 + c - 1; };
  struct Move {
    ULONG key;
    LONG fromC, fromR, toC, toR;
  };
  // Down from column 2, row 4 (index 7) wraps past the empty row 1 to row 2 (index 2). Up from
  // column 3, row 3 (index 5) finds rows 2 and 1 empty and wraps to row 4 (index 8).
  const Move moves[] = {{kRight, 3, 3, 1, 3}, {kDown, 2, 4, 2, 2}, {kLeft, 1, 2, 2, 2}, {kUp, 3, 3, 3, 4}};
  for (const Move& m : moves) {
    a->SetFocusIndex(at(m.fromC, m.fromR));
    key(a, kTextKeyDown, m.key);
    EXPECT_EQ(a->GetFocusIndex(), at(m.toC, m.toR)) << "key " << m.key << " from " << m.fromC << "," << m.fromR;
  }
}

}  // namespace
}  // namespace arraytest
