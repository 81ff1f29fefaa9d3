#include "components/storvane/node_store.h"

#include "components/storvane/tests/store_test_support.h"

namespace {

class NodeStoreTest : public StoreTest {};

// Whether the record's only live tag is the given one: the store gave its own back.
bool OnlyTagLeft(const TagRef* r, ULONG tag) {
  for (ULONG t = 1; t <= r->m_uRefCount; ++t) {
    bool live = r->m_pTagBits[(t - 1) / 32] & (1u << ((t - 1) % 32));
    if (live != (t == tag)) return false;
  }
  return true;
}

TEST_F(NodeStoreTest, DeletingANodeUntagsTheRecordsOfItsWholeSubtree) {
  NodeStore store;
  STOR_VANE_ID root = 0, child = 0, grandchild = 0;
  ASSERT_EQ(store.Create(0, 3, &root), S_OK);
  ASSERT_EQ(store.Create(root, 3, &child), S_OK);
  ASSERT_EQ(store.Create(child, 3, &grandchild), S_OK);
  auto* shared = new ProbeRecord;  // a holder keeps its own tag on this one
  ULONG holderTag = shared->Tag();
  ASSERT_EQ(store.PutRecord(child, shared), S_OK);
  ASSERT_EQ(store.PutRecord(grandchild, new ProbeRecord), S_OK);  // taken over
  int live = ProbeRecord::live;

  ASSERT_EQ(store.Delete(child), S_OK);
  EXPECT_EQ(store.Find(grandchild), nullptr);
  EXPECT_EQ(ProbeRecord::live, live - 1);
  EXPECT_TRUE(OnlyTagLeft(shared, holderTag));
  EXPECT_TRUE(shared->UnTag(holderTag));  // the last tag: the record goes, nothing left to report
  EXPECT_EQ(ProbeRecord::live, live - 2);
}

TEST_F(NodeStoreTest, ReplacingARecordUntagsTheOldOneButNotItself) {
  NodeStore store;
  STOR_VANE_ID node = 0;
  ASSERT_EQ(store.Create(0, 0, &node), S_OK);
  auto* first = new ProbeRecord;
  ASSERT_EQ(store.PutRecord(node, first), S_OK);
  ASSERT_EQ(store.PutRecord(node, first), S_OK);  // again: kept alive, one tag held
  EXPECT_EQ(store.Find(node)->record, first);
  EXPECT_TRUE(OnlyTagLeft(first, store.Find(node)->recordTag));
  ULONG holderTag = first->Tag();
  ASSERT_EQ(store.PutRecord(node, new ProbeRecord), S_OK);  // another type of record may follow
  EXPECT_TRUE(OnlyTagLeft(first, holderTag));
  first->UnTag(holderTag);
}

TEST_F(NodeStoreTest, TheStoreAndADroppedReadGiveBackEveryTag) {
  int live = ProbeRecord::live;
  {
    NodeStore store;
    STOR_VANE_ID node = 0;
    ASSERT_EQ(store.Create(0, 0, &node), S_OK);
    ASSERT_EQ(store.PutRecord(node, new ProbeRecord), S_OK);
    DetachedNode tree;
    tree.children.resize(2);
    ASSERT_TRUE(tree.children[1].Take(new ProbeRecord));
    DetachedNode moved = std::move(tree);
    EXPECT_EQ(ProbeRecord::live, live + 2);
  }
  EXPECT_EQ(ProbeRecord::live, live);
}

TEST_F(NodeStoreTest, AGraftMovesTagsIntoTheStore) {
  NodeStore store;
  STOR_VANE_ID node = 0;
  ASSERT_EQ(store.Create(0, 0, &node), S_OK);
  DetachedNode tree;
  tree.type = 8;
  tree.children.resize(1);
  auto* record = new ProbeRecord;
  ASSERT_TRUE(tree.children[0].Take(record));
  ASSERT_EQ(store.Graft(node, std::move(tree)), S_OK);
  STOR_VANE_ID child = store.Find(node)->children.at(0);
  EXPECT_EQ(store.Find(child)->record, record);
  EXPECT_EQ(store.Find(child)->parent, node);
  EXPECT_EQ(store.Find(node)->type, 8u);
  ASSERT_EQ(store.Delete(node), S_OK);  // the graft's tag was handed on, so this frees it
}

}  // namespace
