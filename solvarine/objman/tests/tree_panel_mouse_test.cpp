/*
 * Drives the tree panel with mouse input and checks selection, dragging, opening and the
 * information window. A press alone does not settle what happens: on one node of a larger
 * selection it leaves the selection whole, and the release either narrows it to that node or,
 * after enough movement, ends a drag. Points are in the panel's client area and come mostly from
 * the line rectangles of the nodes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/user/cursor.h"
#include "platform/user/message_beep.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/mv_drop_source.h"
#include "qem/library/library_state.h"
#include "solvarine/objman/tests/tree_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The file tree with B closed over an open b1 that holds b11: b11's parent is open, yet it is
// hidden.
class PanelMouse : public omtest::TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    A = makeSet("A", true);
    makeResult(A, "a1", false);
    ULONG a2 = makeResult(A, "a2", false);
    makePlot(a2, A, "a21");
    B = makeSet("B", false);
    ULONG b1 = makeResult(B, "b1", true);
    makePlot(b1, B, "b11");
    C = makeSet("C", false);
    makePanel(200, 200);
    paint();
  }
  void press(OmObject* node, int dx = 0, int dy = 0) {
    POINT p = centre(node);
    mouse(POINT{p.x + dx, p.y + dy}, MK_LBUTTON, platform::MouseKind::Press);
  }
  void moveBy(OmObject* node, int dx, int dy) {
    // Offsets count from the node's centre, not from the last position, so successive moves do not
    // add up.
    POINT p = centre(node);
    mouse(POINT{p.x + dx, p.y + dy}, 0, platform::MouseKind::Move);
  }
  void releaseAt(POINT p) { mouse(p, MK_LBUTTON, platform::MouseKind::Release); }
};

TEST_F(PanelMouse, ShiftClickSelectsTheVisibleRangeEitherWayAndKeepsTheCurrentNode) {
  OmObject* a = nodeNamed("A");
  OmObject* c = nodeNamed("C");
  click(centre(a));
  EXPECT_EQ(panel_->GetCurrentObject(), a);
  // The range runs down from the current node A, which stays current; the second round starts at C
  // and runs up.
  click(centre(c), {VK_SHIFT});
  EXPECT_EQ(selected(), (Names{"A", "a1", "a2", "B", "C"}));  // neither a21 nor b11
  EXPECT_EQ(panel_->GetCurrentObject(), a);
  click(centre(c));
  click(centre(a), {VK_SHIFT});
  EXPECT_EQ(selected(), (Names{"A", "a1", "a2", "B", "C"}));
  EXPECT_EQ(panel_->GetCurrentObject(), c);
  // Ctrl and Shift: every visible node, still none under a closed branch.
  click(centre(nodeNamed("a1")), {VK_CONTROL, VK_SHIFT});
  EXPECT_EQ(selected(), (Names{"", "A", "a1", "a2", "B", "C"}));
  EXPECT_GE(std::count(app_->topics.begin(), app_->topics.end(), kClearAllSelections), 3);
}

TEST_F(PanelMouse, CtrlClickTogglesAndANodeOfASelectionAloneStaysOnAnUnmovedRelease) {
  OmObject* a = nodeNamed("A");
  OmObject* b = nodeNamed("B");
  click(centre(a));
  click(centre(b), {VK_CONTROL});
  EXPECT_EQ(selected(), (Names{"A", "B"}));
  EXPECT_EQ(panel_->GetCurrentObject(), b);
  click(centre(b), {VK_CONTROL});
  EXPECT_EQ(selected(), (Names{"A"}));
  // B went out with the click before and comes back here, so that two nodes are selected for the
  // plain press.
  click(centre(b), {VK_CONTROL});
  press(a);
  EXPECT_EQ(selected(), (Names{"A", "B"})) << "pressed: the selection stays for a drag";
  releaseAt(centre(a));
  EXPECT_EQ(selected(), (Names{"A"}));
  EXPECT_EQ(panel_->GetCurrentObject(), a);
}

TEST_F(PanelMouse, AMoveOfMoreThanFivePixelsStartsTheDragAndTheDropActsOnItsTarget) {
  DNDSetManager zones;
  // zones is local, so this pointer must be cleared before the test ends. A failed EXPECT carries
  // on to the resets at the bottom; an ASSERT would return early and skip them.
  qemLibraryState().dropTargets = &zones;
  qemSilentDeleteSet(true);
  zones.AddDropTarget(DropID{kDropDelete, host_->GetHandle(), 1}, RECT{250, 150, 350, 250});
  OmObject* a = nodeNamed("A");
  press(a);
  moveBy(a, 5, 0);
  // Both moves end exactly 5 pixels from the press, which is not yet a drag; the next one ends at
  // 6.
  moveBy(a, 0, -5);
  EXPECT_FALSE(panel_->isDragActive());
  EXPECT_TRUE(panel_->isDragPossible());
  moveBy(a, 6, 0);
  EXPECT_TRUE(panel_->isDragActive());
  EXPECT_EQ(GetCursor(), LoadCursor(qemAppHInstance(), kDragCursorName));
  const ULONG beeps = platform::MessageBeepCalls();
  // The point is beyond the panel's width of 200, so the release reaches the panel through the
  // mouse capture, which must be given up afterwards.
  releaseAt(POINT{380, 20});  // over the host, outside every zone
  EXPECT_FALSE(panel_->isDragActive());
  EXPECT_EQ(GetCapture(), HWND(0));
  EXPECT_NE(qemXSMGet(A), nullptr);
  EXPECT_EQ(platform::MessageBeepCalls(), beeps);

  press(nodeNamed("A"));
  moveBy(nodeNamed("A"), 0, 6);
  EXPECT_TRUE(panel_->isDragActive());
  releaseAt(POINT{300, 200});  // on the delete zone
  // The handle can still be looked up once the set is gone, so the check does not depend on a node
  // pointer taken earlier.
  EXPECT_EQ(qemXSMGet(A), nullptr);
  EXPECT_NE(qemXSMGet(B), nullptr);
  qemSilentDeleteSet(false);
  qemLibraryState().dropTargets = nullptr;
}

TEST_F(PanelMouse, ADoubleClickOpensABranchAndALeafStaysAsItIs) {
  OmObject* b = nodeNamed("B");
  // Six at this point: the root, A, a1, a2, B and C. Opening B makes it eight.
  const ULONG before = panel_->GetOpenCount();
  // Sent directly, because the fixture's clock puts a second between injected presses and they
  // never pair up. SendMessage returns after the handling, so nothing needs draining.
  SendMessage(hwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(centre(b).x, centre(b).y));
  EXPECT_TRUE(b->isOpen());
  EXPECT_EQ(panel_->GetOpenCount(), before + 2);  // b1 is open over b11
  OmObject* c = nodeNamed("C");
  SendMessage(hwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(centre(c).x, centre(c).y));
  EXPECT_FALSE(c->isOpen());
  EXPECT_EQ(panel_->GetOpenCount(), before + 2);
}

TEST_F(PanelMouse, TheRightButtonShowsTheInformationWhileItIsHeld) {
  OmObject* a = nodeNamed("A");
  // Press and release are injected apart, so the window can be checked while the button is down.
  mouse(centre(a), MK_RBUTTON, platform::MouseKind::Press);
  ASSERT_NE(panel_->GetInfoWindow(), nullptr);
  mouse(centre(a), MK_RBUTTON, platform::MouseKind::Release);
  EXPECT_EQ(panel_->GetInfoWindow(), nullptr);
}

}  // namespace
