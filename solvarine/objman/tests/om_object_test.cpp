/*
 * Checks the object tree in two ways: through a panel filled from a workspace, with nodes looked
 * up by display name, and through nodes linked by hand over bare objects, where kind, depth and
 * selection decide the result. In the first way the workspace must be filled before the panel is
 * made. The last test takes the growing list on its own, with addresses that point to no object.
 */
#include "solvarine/objman/om_object.h"

#include <gtest/gtest.h>

#include "qem/workspace/dt_object.h"
#include "solvarine/objman/tests/tree_fixture.h"

namespace {

using omtest::TreeFixture;
using Names = std::vector<std::string>;

TEST_F(TreeFixture, TheFileTreeMeasuresAndThreadsItsVisibleNodes) {
  makeFile();
  TreePanel& panel = makePanel();
  OmObject* root = panel.GetRoot();
  ASSERT_NE(root, nullptr);
  // With the root at level 1, A, B and C are at 2, a1 and a2 at 3 and a21 at 4. Eight nodes exist,
  // but a21 and b1 sit under closed parents, which leaves six.
  EXPECT_EQ(root->GetOpenCount(), 6u);
  EXPECT_EQ(root->GetMaxDepth(), 4);
  EXPECT_EQ(root->GetMinOpenLevel(), 2);
  EXPECT_EQ(root->GetMaxOpenLevel(), 3);
  EXPECT_EQ(root->GetObjectCount(), 8u);
  EXPECT_EQ(thread(), (Names{"", "A", "a1", "a2", "B", "C"}));
  OmObject* a2 = nodeNamed("a2");
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(a2->GetLevel(), 3);
  EXPECT_FALSE(a2->isOpen());
  EXPECT_TRUE(nodeNamed("a21")->GetParent() == a2);
  EXPECT_FALSE(nodeNamed("a21")->areParentsOpen());
  EXPECT_TRUE(a2->areParentsOpen());
  // Walking the thread stops at its ends.
  EXPECT_EQ(root->MoveTo(2), nodeNamed("a1"));
  EXPECT_EQ(a2->MoveNext(10), nodeNamed("C"));
  EXPECT_EQ(a2->MovePrev(10), root);
  EXPECT_EQ(nodeNamed("B")->MoveChild(), nullptr);  // closed
  EXPECT_EQ(nodeNamed("A")->MoveChild(), nodeNamed("a1"));
  // Opening a closed node adds the open counts of its children.
  nodeNamed("B")->ToggleOpen();
  EXPECT_EQ(root->GetOpenCount(), 7u);
  OmObject* leaf = nodeNamed("C");
  leaf->ToggleOpen();
  EXPECT_FALSE(leaf->isOpen());  // a childless node stays closed
}

TEST_F(TreeFixture, RootChildrenAreSortedIgnoringCaseDeeperLevelsKeepQemsOrder) {
  ULONG c = makeSet("c", true);
  makeSet("B", false);
  makeSet("a", false);
  makeResult(c, "z", false);
  makeResult(c, "y", false);
  makePanel();
  // A comparison by character code would put B before a. z stays ahead of y because it was added
  // first.
  EXPECT_EQ(thread(), (Names{"", "a", "B", "c", "z", "y"}));
}

TEST_F(TreeFixture, FindLooksOneLevelBelowAnOpenNode) {
  makeFile();
  TreePanel& panel = makePanel();
  EXPECT_EQ(panel.Find(A), nodeNamed("A"));
  OmObject* a = nodeNamed("A");
  ULONG a1 = a->FirstChild()->GetSrcObject()->GetObjectID()->GetDataHandle();
  EXPECT_EQ(panel.Find(a1), nullptr);  // two levels down
  EXPECT_EQ(a->Find(a1), a->FirstChild());
  a->SetOpenFlag(false);
  EXPECT_EQ(a->Find(a1), nullptr);
}

// Nodes over objects made here: the delete message depends on kinds and depth only.
class DeleteMsgTest : public ::testing::Test {
 protected:
  DtObject* make(DtObject* parent, BYTE type, bool deletable) {
    DtObject* o = new DtObject(parent);
    // The objects share the number 7, so the cases differ by type, parent and deletable flag, not
    // by identity.
    o->SetObjectID(new ObjectIdent(false, type, 7));
    o->SetCanDelete(deletable);
    o->SetDisplayName("x");
    o->AddRef();  // the test's own reference, beside the node's
    kept.push_back(o);
    return o;
  }
  void TearDown() override {
    // The tree goes first, while the test still holds the objects under its nodes. The references
    // are then dropped newest first, so a child goes before the parent it was made with.
    delete root;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) (*it)->Release();
  }
  OmObject* node(OmObject* parent, DtObject* object) {
    OmObject* n = new OmObject(object, parent);
    if (parent) parent->AddChild(n);
    return n;
  }
  std::vector<DtObject*> kept;
  OmObject* root = nullptr;
};

TEST_F(DeleteMsgTest, TheMessageFollowsKindAndDepthAndTwoGiveTheManyText) {
  struct Case {
    const char* what;
    std::vector<int> selected;  // of file 0, set 1, result 2, chart 3, plot 4
    ULONG message;
  };
  const Case cases[] = {
      {"nothing deletable", {}, kNoDeleteMsg},  {"set", {1}, kMsgDeleteXclSet},
      {"result set", {2}, kMsgDeleteResult},    {"chart below its folder", {3}, kMsgDeleteChart},
      {"plot", {4}, kMsgDeletePlot},            {"file", {0}, kMsgDeleteFile},
      {"set and result", {1, 2}, kMsgManyDeletable}, {"chart and plot", {3, 4}, kMsgManyDeletable},
  };
  DtObject* file = make(nullptr, SMT_NONE, true);
  DtObject* set = make(file, SMT_XCLSET, true);
  DtObject* result = make(set, SMT_RESULT, true);
  DtObject* chart = make(file, SMT_CHART, true);
  DtObject* plot = make(result, SMT_PLOT, true);
  root = node(nullptr, file);
  OmObject* s = node(root, set);
  OmObject* r = node(s, result);
  OmObject* nodes[5] = {root, s, r, node(root, chart), node(r, plot)};
  for (const Case& c : cases) {
    // The cases share one tree, so a selection left from the case before could turn a single
    // message into the many text.
    root->ClearAllSelects();
    for (int k : c.selected) nodes[k]->SetSelect();
    EXPECT_EQ(root->DeleteMsg(kNoDeleteMsg), c.message) << c.what;
  }
  // A selected node that may not be deleted gives nothing.
  root->ClearAllSelects();
  // Joins the tree after the loop, so the cases above run without it.
  DtObject* fixed = make(set, SMT_RESULT, false);
  node(s, fixed)->SetSelect();
  EXPECT_EQ(root->DeleteMsg(kNoDeleteMsg), kNoDeleteMsg);
  EXPECT_TRUE(root->isAnyObjectSelected());
  EXPECT_FALSE(root->isAnyDeleteableSelected());
}

TEST(OmObjectEnumTest, GrowsByItsStepAndClosesGaps) {
  OmObjectEnum list(2, 3);
  // Made-up addresses: the list may store and compare them but must not read through them.
  OmObject* fake[4] = {reinterpret_cast<OmObject*>(16), reinterpret_cast<OmObject*>(32),
                       reinterpret_cast<OmObject*>(48), reinterpret_cast<OmObject*>(64)};
  for (OmObject* p : fake) list.Add(p);
  EXPECT_EQ(list.GetTotal(), 4u);
  // The room for 2 is used up at the third Add and grows by 3 to 5, which also takes the fourth.
  EXPECT_EQ(list.GetCapacity(), 5u);
  // Positions count from 1, so this drops fake[1] and moves the two after it down. Positions 0 and
  // 4 then lie outside the list and read as null.
  list.Remove(2);
  EXPECT_EQ(list.GetTotal(), 3u);
  EXPECT_EQ(list[1], fake[0]);
  EXPECT_EQ(list[2], fake[2]);
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(list[4], nullptr);
}

}  // namespace
