/*
 * Drives the panel through its public methods and through window messages, then reads back the
 * visible thread, the marks and the geometry. Except in the scrolling test, the workspace holds
 * the fixture's small file, whose thread at first is the root, A, a1, a2, B and C. Nodes are
 * looked up by name again after a refresh, because a refresh builds new ones.
 */
#include <gtest/gtest.h>

#include "platform/user/message_beep.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "solvarine/objman/obj_info_win.h"
#include "solvarine/objman/tests/tree_fixture.h"

namespace {

using omtest::TreeFixture;
using Names = std::vector<std::string>;

TEST_F(TreeFixture, MovesReachTheirTargetsAndAMoveWithoutOneBeepsOnce) {
  makeFile();
  TreePanel& panel = makePanel();  // 6 lines a page
  struct Case {
    const char* from;
    PanelCursorMovement move;
    const char* to;  // null: no target
  };
  // Page moves stop at the ends: 6 lines up from a1, the third of 6 lines, gives the root, and 6
  // down gives C. An empty name is the root, so only a null stands for a move without a target.
  const Case cases[] = {
      {"a1", PCM_Parent, "A"}, {"A", PCM_Child, "a1"},   {"a1", PCM_Child, nullptr}, {"a1", PCM_Up, "A"},
      {"a1", PCM_Down, "a2"},  {"a1", PCM_PageUp, ""},   {"a1", PCM_PageDown, "C"},  {"a1", PCM_First, ""},
      {"a1", PCM_Last, "C"},   {"", PCM_Up, nullptr},    {"C", PCM_Down, nullptr},   {"B", PCM_Child, nullptr},
  };
  for (const Case& c : cases) {
    OmObject* start = nodeNamed(c.from);
    panel.SetCurrent(start);
    // The counter runs on across cases, so each case compares with its own starting value.
    const ULONG beeps = platform::MessageBeepCalls();
    panel.MovePosition(c.move);
    if (c.to) {
      EXPECT_EQ(panel.GetCurrentObject(), nodeNamed(c.to)) << c.from << " " << c.move;
      EXPECT_TRUE(nodeNamed(c.to)->isCurrent());
      EXPECT_FALSE(start->isCurrent());
      EXPECT_EQ(platform::MessageBeepCalls(), beeps);
    } else {
      EXPECT_EQ(panel.GetCurrentObject(), start) << c.from << " " << c.move;
      EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1) << c.from << " " << c.move;
    }
  }
}

TEST_F(TreeFixture, AMoveBelowThePageScrollsTheCurrentNodeIntoView) {
  for (int k = 0; k < 19; ++k) makeSet(("s" + std::to_string(100 + k)).c_str(), false);
  TreePanel& panel = makePanel();
  paint();
  paint();
  panel.SetCurrent(panel.GetRoot());
  panel.MovePosition(PCM_Last);
  RECT r = panel.LineRect(panel.GetCurrentObject()), client;
  GetClientRect(hwnd(), &client);
  EXPECT_LE(r.bottom, client.bottom);
  EXPECT_GE(r.top, 0);
  EXPECT_GT(panel.GetVScrollPos(), 0);
  panel.MovePosition(PCM_First);
  EXPECT_EQ(panel.GetVScrollPos(), 0);
  // A line's rectangle starts one pixel above its drawing position, so the root at origin 3 has
  // its top at 2.
  EXPECT_EQ(panel.LineRect(panel.GetRoot()).top, 2);
}

// Level 1 is the root. The thread has 6 lines at first, 7 when open to level 3, 4 once A and B are
// closed, and 8 when nothing is left to expand.
TEST_F(TreeFixture, ExpansionOpensTheNextLevelAndClosesFromTheOneAboveTheDeepest) {
  makeFile();
  TreePanel& panel = makePanel();
  EXPECT_TRUE(panel.canExpand());
  EXPECT_EQ(panel.OpenToNextLevel(), 3);
  EXPECT_TRUE(nodeNamed("B")->isOpen());
  EXPECT_EQ(panel.GetOpenCount(), 7u);
  panel.CloseAboveLevel();
  EXPECT_EQ(panel.GetOpenCount(), 4u);
  EXPECT_FALSE(nodeNamed("A")->isOpen());
  EXPECT_TRUE(panel.canContract());
  panel.CloseAboveLevel();  // only the root is open: nothing to close
  EXPECT_EQ(panel.GetOpenCount(), 4u);
  panel.OpenToLevel(5);
  EXPECT_EQ(panel.GetOpenCount(), 8u);
  EXPECT_FALSE(panel.canExpand());
  EXPECT_EQ(panel.OpenToNextLevel(), 0);
  // OpenToLevel also closes what lies deeper: from 8 lines it goes back to the root and its three
  // children.
  panel.OpenToLevel(2);
  EXPECT_EQ(thread(), (Names{"", "A", "B", "C"}));
}

TEST_F(TreeFixture, ARefreshKeepsMarksByHandleAndNameAndARenamedNodeLosesThem) {
  makeFile();
  TreePanel& panel = makePanel();
  nodeNamed("a1")->SetSelect();
  nodeNamed("C")->SetSelect();
  panel.SetCurrent(nodeNamed("C"));
  nodeNamed("B")->SetSelect();
  OmObject* oldA1 = nodeNamed("a1");
  // A changed name is enough to lose the marks, since carryMarks wants the handle and both names
  // to match.
  ASSERT_TRUE(qemChangeObjectName(nodeNamed("C")->GetSrcObject(), "C2"));
  AppUpdateInfo refresh{2, nullptr};
  panel.Update(&refresh);
  EXPECT_NE(nodeNamed("a1"), oldA1);  // a new tree
  EXPECT_EQ(selected(), (Names{"a1", "B"}));
  EXPECT_EQ(panel.GetCurrentObject(), nullptr);
  EXPECT_FALSE(nodeNamed("C2")->isSelected());
  // With its name unchanged, B has to hand the current mark on to the node that replaces it.
  panel.SetCurrent(nodeNamed("B"));
  panel.Update(&refresh);
  EXPECT_EQ(panel.GetCurrentObject(), nodeNamed("B"));
  EXPECT_TRUE(nodeNamed("B")->isCurrent());
}

TEST_F(TreeFixture, ARefreshWithNoTreeBuildsOneAndPaintsIt) {
  makeFile();
  TreePanel& panel = makePanel();
  paint();
  // Leaves UpdatePanelObjects with a null old root and no marks to carry over. The paint in
  // between has to cope with an empty panel.
  panel.DeleteObjects();
  paint();
  ASSERT_EQ(panel.GetRoot(), nullptr);
  panel.UpdatePanelObjects();
  ASSERT_NE(panel.GetRoot(), nullptr);
  EXPECT_EQ(thread(), (Names{"", "A", "a1", "a2", "B", "C"}));
  EXPECT_TRUE(GetUpdateRect(hwnd(), nullptr, FALSE));
  paint();
  EXPECT_EQ(panel.NodeAt(centre(nodeNamed("B"))), nodeNamed("B"));
  RECT b = panel.LineRect(nodeNamed("B"));
  // The picture lies one pixel inside the rectangle; the further offsets of 1 and 2 lead to an
  // inked pixel of it.
  EXPECT_EQ(at(b.left + 1 + 1, b.top + 1 + 2), 0x800000u);  // the set picture's ink
}

TEST_F(TreeFixture, AddingAndRemovingSingleObjects) {
  makeFile();
  TreePanel& panel = makePanel();
  OmObject* b = nodeNamed("B");
  panel.SetCurrent(b);
  panel.Remove(B);
  EXPECT_EQ(nodeNamed("B"), nullptr);
  // Remove has to drop the current pointer when it frees B, or the panel would go on using a dead
  // node.
  EXPECT_EQ(panel.GetCurrentObject(), nullptr);
  EXPECT_EQ(thread(), (Names{"", "A", "a1", "a2", "C"}));
  ULONG d = makeSet("D", false);
  DtObjectEnum* top = qemEnumerateObject(panel.GetRoot()->GetSrcObject());
  DtObject* made = nullptr;
  for (ULONG k = 1; k <= top->GetTotal(); ++k)
    if ((*top)[k]->DataHandleMatch(d)) made = (*top)[k];
  ASSERT_NE(made, nullptr);
  panel.AddObject(panel.GetRoot()->GetSrcObject()->GetObjectID()->GetDataHandle(), made);
  // The object added comes from this enumeration, so the list is deleted only after AddObject has
  // built a node on it.
  delete top;
  EXPECT_EQ(thread(), (Names{"", "A", "a1", "a2", "C", "D"}));
  panel.Remove(nodeNamed("A"));
  EXPECT_EQ(thread(), (Names{"", "C", "D"}));
}

TEST_F(TreeFixture, TheInformationWindowNearTheLowerRightCornerLiesInsideTheParent) {
  makeFile();
  TreePanel& panel = makePanel(400, 300);
  RECT host;
  GetClientRect(host_->GetHandle(), &host);
  // 5 pixels from the right edge and 10 from the bottom, where a window more than 20 wide cannot
  // open to the right of the point.
  panel.DisplayObjectInfo(POINT{395, 290}, nodeNamed("A"));
  ObjInfoWin* info = panel.GetInfoWindow();
  ASSERT_NE(info, nullptr);
  RECT r;
  GetWindowRect(info->GetHandle(), &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ScreenToClient(host_->GetHandle(), &tl);
  ScreenToClient(host_->GetHandle(), &br);
  EXPECT_GE(tl.x, 0);
  EXPECT_GE(tl.y, 0);
  EXPECT_LE(br.x, host.right);
  EXPECT_LE(br.y, host.bottom);
  EXPECT_GT(br.x - tl.x, 20);  // sized to its lines
  EXPECT_TRUE(IsWindowVisible(info->GetHandle()));
  panel.DisplayObjectInfo(POINT{395, 290}, nodeNamed("A"));
  EXPECT_EQ(panel.GetInfoWindow(), info);  // the same node keeps its window
  panel.DisplayObjectInfo(POINT{0, 0}, nullptr);
  EXPECT_EQ(panel.GetInfoWindow(), nullptr);
}

TEST_F(TreeFixture, KeysGoToTheParentAndDeletionTakesTheSelectedDeletableObjects) {
  makeFile();
  TreePanel& panel = makePanel();
  SendMessage(hwnd(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(hwnd(), WM_CHAR, 'f', 0);
  EXPECT_EQ(host_->keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
  nodeNamed("B")->SetSelect();
  EXPECT_EQ(panel.GetDelMsg(), kMsgDeleteXclSet);
  qemSilentDeleteSet(true);
  EXPECT_TRUE(panel.DeleteSelected());
  qemSilentDeleteSet(false);
  EXPECT_EQ(qemXSMGet(B), nullptr);
  EXPECT_NE(qemXSMGet(A), nullptr);
}

}  // namespace

namespace {

TEST_F(TreeFixture, ThePanelTakesItsStyleAndRectangleAndTheSpaceSelects) {
  makeFile();
  panel_ = new TreePanel(host_, module_, RECT{10, 20, 109, 119});
  ASSERT_TRUE(panel_->Create());
  // ToggleSelect without Ctrl clears the old selection through an application update, not
  // directly, so the application is given the panel.
  app_->panel = panel_;
  EXPECT_EQ(panel_->Attr.Style, kTreePanelStyle);
  const DWORD shown = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;  // the bars' bits go as they hide
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd(), GWL_STYLE)) & shown, shown);
  RECT r;
  GetWindowRect(hwnd(), &r);
  EXPECT_EQ(r.right - r.left, 100);
  // The width is 109 - 10 + 1 = 100 and the height 119 - 20 + 2 = 101, as the constructor works
  // them out from an inclusive rectangle.
  EXPECT_EQ(r.bottom - r.top, 101);
  RECT client;
  GetClientRect(hwnd(), &client);
  EXPECT_EQ(client.right, 100);  // both bars hidden until a paint measures the tree
  panel_->InitializePanel();
  panel_->ToggleSelect();  // no current node: nothing
  EXPECT_TRUE(selected().empty());
  nodeNamed("A")->SetSelect();
  panel_->SetCurrent(nodeNamed("B"));
  panel_->ToggleSelect();
  EXPECT_EQ(selected(), (Names{"B"}));
  platform::SetKeyDown(VK_CONTROL, true);
  // B is selected, so with Ctrl down the first toggle clears it and the second sets it again.
  panel_->ToggleSelect();
  EXPECT_TRUE(selected().empty());
  panel_->ToggleSelect();
  platform::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(selected(), (Names{"B"}));
}

}  // namespace
