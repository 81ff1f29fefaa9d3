/*
 * Exercises the workspace's data tree of Datum nodes and the DtObject nodes that present its
 * contents to a user. Data nodes are built under a root registered with the data sets, then
 * reached by pointer, name or handle. Exclude sets are enumerated, renamed and deleted through
 * DtObject nodes that carry their handles, and the effect is checked on the sets themselves.
 * Further tests cover recomputed results, node flags and the log text that describes a family of
 * nodes.
 */
#include <gtest/gtest.h>

#include "velmar/data/mv_names.h"

#include <string>
#include <vector>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/workspace_functions.h"
#include "platform/gdi/gdi.h"
#include "shared/pointer_text.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/matrix.h"

namespace {

// A driver whose verb makes a new number each time it is asked.
struct CountingServer : AlgorithmServer {
  // Registers "Scores" in verb slot 0, the name the expression in the garbage bin test asks for.
  CountingServer() : AlgorithmServer(1) { VerbList()->Set(0, "Scores"); }
  // The counter goes up before use, so the first result is 1 and the second 2. The value tells a
  // new computation from a kept one.
  DataType* DoAlgVerb(ULONG, AlgResultID*, ULONG, ULONG) override { return new Ulong(++made); }
  ULONG made = 0;
};

class ObjectTreeTest : public qemtest::WorkspaceFixture {
 protected:
  // Makes a node and registers it with the data sets, which handle lookups depend on. Without data
  // the node is a bare parent for others.
  Datum* root(const char* name, DataType* data = nullptr) {
    Datum* d = new Datum(data, name);
    dataSets()->Add(d);
    return d;
  }
};

TEST_F(ObjectTreeTest, NamedGetFindsTheFirstNodeDepthFirst) {
  Datum* top = root("top");
  Datum* left = top->Add(new Ulong(1), "left");
  left->Add(new Ulong(2), "twin");
  top->Add(new Ulong(3), "twin");
  // Both nodes are called twin. Depth first reaches the one under left, holding 2, before the one
  // directly under top, holding 3; a search level by level would find 3.
  Ulong* found = dynamic_cast<Ulong*>(top->Get("twin"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Get(), 2u);
  EXPECT_EQ(top->Get("nobody"), nullptr);
  // Starts two levels down, so the climb has to pass left before it reaches top. Child counts from
  // 0.
  EXPECT_EQ(qemDSMRootHandle(left->Child(0)->GetHandle()), top->GetHandle());
}

TEST_F(ObjectTreeTest, ADestroyedNodesHandleFindsNothing) {
  Datum* top = root("top");
  // The handle is copied out while the node is alive, because top must not be followed after the
  // Remove below.
  ULONG h = top->GetHandle();
  EXPECT_EQ(qemDSMGet(h), top);
  dataSets()->Remove(top, true);
  EXPECT_EQ(qemDSMGet(h), nullptr);
  EXPECT_EQ(Datum::FromHandle(h), nullptr);
  EXPECT_EQ(qemDSMRootHandle(h), kNoHandle);
}

TEST_F(ObjectTreeTest, AnUnkeptResultOutlivesTheGarbageBin) {
  LibraryState& s = qemLibraryState();
  s.algorithms = new AlgSetManager;
  CountingServer* server = new CountingServer;
  MvName* name = new MvName("PCA", 0);
  name->AddRef();
  s.algorithms->Add(2, name, server, 2);
  Datum* top = root("scores");
  AlgResultID* id = new AlgResultID(name, top->GetHandle(), kNoHandle);
  id->AddRef();
  Expression* e = new Expression("Scores", id, 1, 2);
  top->SetExpression(e);
  // With keeping switched off, each Get evaluates the expression again, which is why the second
  // Get below gives 2.
  top->SetKeepData(false);
  Ulong* first = dynamic_cast<Ulong*>(top->Get());
  ASSERT_NE(first, nullptr);
  // Twice as many objects as the bin has slots pushes out whatever was in it before. A result held
  // by the bin alone would be gone by now.
  for (ULONG k = 0; k < 2 * kGarbageBinSlots; ++k) qemGarbageBin(new Ulong(k));
  EXPECT_EQ(first->Get(), 1u);  // still alive: the node holds the last result
  Ulong* second = dynamic_cast<Ulong*>(top->Get());
  EXPECT_EQ(second->Get(), 2u);
  id->Release();
  name->Release();
  // The node goes before the algorithm set, since its expression gets its values through a driver
  // in that set. No reference was taken on the set here, so it is deleted directly.
  dataSets()->Remove(top, true);
  delete s.algorithms;
  s.algorithms = nullptr;
}

TEST_F(ObjectTreeTest, EnumerationOfTheFileAndItsSets) {
  ULONG a = sets()->CreateExclude("first", nullptr, nullptr);
  sets()->CreateExclude("second", nullptr, nullptr);
  DtObjectEnum* file = qemEnumerateObject();
  testkit::TakeError();  // the file name's function is a stand-in
  // The file itself is the single top entry, and the exclude sets appear one level below it. These
  // lists are indexed from 1.
  ASSERT_EQ(file->GetTotal(), 1u);
  DtObject* fileNode = (*file)[1];
  EXPECT_STREQ(fileNode->GetBitmapID(), kBitmapFile);
  DtObjectEnum* children = qemEnumerateObject(fileNode);
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->GetTotal(), 2u);
  DtObject* first = (*children)[1];
  EXPECT_STREQ(first->DisplayNameText(), "first");
  EXPECT_TRUE(first->DataHandleMatch(a));
  EXPECT_TRUE(first->GetObjectID()->XclFlag());
  EXPECT_TRUE(first->CanRename() && first->CanDelete());
  EXPECT_STREQ(first->GetBitmapID(), kBitmapXclSet);
  EXPECT_NE(LoadBitmapA(first->GetInstance(), first->GetBitmapID()), HBITMAP(0));
  // Opening the tree node must reach the set behind its handle, not just the node.
  first->SetOpenStatus(true);
  EXPECT_TRUE(qemXSMGet(a)->GetOpenMark());
  DtObject leaf(fileNode);
  leaf.SetTerminal(true);
  // A terminal node gives null, not an empty list.
  EXPECT_EQ(qemEnumerateObject(&leaf), nullptr);
  // The children go first, as they were enumerated from a node that file holds.
  delete children;
  delete file;
}

TEST_F(ObjectTreeTest, RenamingToTheSameNameDoesNothing) {
  ULONG a = sets()->CreateExclude("same", nullptr, nullptr);
  DtObject node(nullptr);
  node.SetObjectID(new ObjectIdent(true, SMT_XCLSET, a));
  node.SetDisplayName("same");
  // Giving the name it already has counts as success and leaves the set's name alone.
  EXPECT_TRUE(qemChangeObjectName(&node, "same"));
  EXPECT_STREQ(qemXSMXclName(a), "same");
  EXPECT_TRUE(qemChangeObjectName(&node, "other"));
  EXPECT_STREQ(qemXSMXclName(a), "other");
  EXPECT_STREQ(node.DisplayNameText(), "other");
}

TEST_F(ObjectTreeTest, DeleteAnsweredNoDeletesNothing) {
  ULONG a = sets()->CreateExclude("keep", nullptr, nullptr);
  DtObject* node = new DtObject(nullptr);
  node->SetObjectID(new ObjectIdent(true, SMT_XCLSET, a));
  node->SetCanDelete(true);
  DtObjectEnum nodes;
  nodes.Add(node);
  // Answer 7 is No in the Win32 message box codes.
  platform::QueueMessageBoxAnswer(7);
  EXPECT_FALSE(qemDeleteDataObjects(&nodes));
  ASSERT_EQ(boxesShown(), 1u);
  // 36 is 4 + 32, the Win32 styles for Yes and No buttons and for the question icon.
  EXPECT_EQ(styleOf(lastBox()), 36u);
  EXPECT_EQ(lastBox().caption, qemLangStr(10107));
  EXPECT_EQ(lastBox().text, qemLangStr(10130));
  EXPECT_NE(qemXSMGet(a), nullptr);
  // In silent mode the deletion goes ahead without asking, so the box count stays at 1. The mode
  // outlasts the call and is switched back below to keep it out of other tests.
  qemSilentDeleteSet(true);
  EXPECT_TRUE(qemDeleteDataObjects(&nodes));
  testkit::TakeError();  // closing the set's charts is a stand-in
  qemSilentDeleteSet(false);
  EXPECT_EQ(qemXSMGet(a), nullptr);
  EXPECT_EQ(boxesShown(), 1u);
}

TEST_F(ObjectTreeTest, CannotDragMatchesOnlyUndraggableNodes) {
  DtObject node(nullptr);
  // The flags are single bits. A new node matches 1 | 2 but has none of 4, 8, 16 and 32 set.
  EXPECT_FALSE(node.FlagsMatch(32));
  EXPECT_TRUE(node.FlagsMatch(1 | 2));
  EXPECT_TRUE(node.NoFlagsMatch(4 | 8 | 16 | 32));
  // 32 | 8 is 40. Afterwards the node matches 32 alone as well as both bits together, and it can
  // be neither dragged nor displayed.
  node.SetFlags(32 | 8);
  EXPECT_TRUE(node.FlagsMatch(32));
  EXPECT_TRUE(node.FlagsMatch(8 | 32));
  EXPECT_FALSE(node.CanDrag());
  EXPECT_FALSE(node.CanDisplay());
}

TEST_F(ObjectTreeTest, DescribeWritesOneLinePerChild) {
  Datum* top = root("family");
  // Columns come first: 3 columns and 2 rows, logged as #C:3 #R:2.
  Matrix* m = new Matrix(3u, 2u);
  top->Add(m, "table");
  // The text has 40 characters, and the log keeps 32 of them: the 26 letters and the digits 0 to
  // 5. The last check of this test makes sure that the 33rd, a 6, is not written.
  top->Add(new MvName("abcdefghijklmnopqrstuvwxyz0123456789ABCD", 0), "label");
  // A null name is allowed, and the log then says Nameless! in its place.
  top->Add(new Ulong(7), nullptr);
  qemDescribeDatumFamily(top);
  std::string log = logText();
  for (const std::string& line :
       {"Submitted datum (" + PointerText(top) + ") DT:0 RC:1 #kids:3", std::string("kid1 Matrix DT:3 RC:1 subdname:table #C:3 #R:2"),
        std::string("kid2 MvName DT:28 RC:1 subdname:label Text:abcdefghijklmnopqrstuvwxyz012345"),
        std::string("kid3 DT:16 RC:1 subname:Nameless!")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("Text:abcdefghijklmnopqrstuvwxyz0123456"), std::string::npos);
}

}  // namespace
