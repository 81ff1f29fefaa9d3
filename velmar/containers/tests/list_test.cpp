/*
 * Checks a linked list that keeps a current position and calls a destructor function for each item
 * it drops. The items are plain ints owned by the tests, and recordItem only notes their values in
 * the global destroyed, which shows what was dropped and in which order. items and values read the
 * list through its nodes, so looking at the contents does not move the current position.
 */
#include "velmar/containers/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> destroyed;

// Frees nothing, because the ints live in the fixture or on the stack. destroyed is global since
// the callback gets only the item, so SetUp has to empty it before each test.
void recordItem(void* item) { destroyed.push_back(*static_cast<int*>(item)); }

RELATION compareInts(void* a, void* b) {
  int x = *static_cast<int*>(a), y = *static_cast<int*>(b);
  return x < y ? RELATION_BEFORE : x == y ? RELATION_EQUAL : RELATION_AFTER;
}

std::vector<int*> items(List& list) {
  std::vector<int*> out;
  for (ListNode* n = list.NodeAt(0); n; n = n->NxtNode()) out.push_back(static_cast<int*>(n->Content()));
  return out;
}

std::vector<int> values(List& list) {
  std::vector<int> out;
  for (int* p : items(list)) out.push_back(*p);
  return out;
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { destroyed.clear(); }
  void fill(std::initializer_list<int> which) {
    for (int i : which) list.Add(&v[i], recordItem);
  }

  // Members are destroyed in reverse order, so v must stay declared before list: the ints then
  // outlive the list that points to them.
  int v[6] = {0, 1, 2, 3, 4, 5};
  List list;
};

}  // namespace

TEST_F(ListTest, ComparatorPlacesItemsAndKeepsEqualOnesInOrder) {
  int five = 5, three = 3, otherFive = 5, one = 1;
  list.SetComparator(compareInts);
  // An item equal to one already there goes behind it, and the item added last becomes current
  // wherever it lands.
  for (int* p : {&five, &three, &otherFive, &one}) list.Add(p, recordItem);
  EXPECT_EQ(values(list), (std::vector<int>{1, 3, 5, 5}));
  EXPECT_EQ(items(list)[2], &five);
  EXPECT_EQ(items(list)[3], &otherFive);
  EXPECT_EQ(list.Current(), &one);
  // The items are locals of this test, so the list must let go of them before they disappear.
  list.Clear();
}

TEST_F(ListTest, InsertGoesBeforeTheCurrentItem) {
  fill({1, 2, 3});
  list.First();
  list.Insert(&v[0], recordItem);
  EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.Current(), &v[0]);
  EXPECT_EQ(list.GetNodeCount(), 4u);

  List empty;
  empty.Insert(&v[4], recordItem);
  EXPECT_EQ(empty.GetNodeCount(), 1u);
  EXPECT_EQ(empty.Current(), &v[4]);
  // Stepping past the only item leaves nothing current.
  empty.Next();
  empty.Insert(&v[5], recordItem);  // nothing current: appended
  EXPECT_EQ(values(empty), (std::vector<int>{4, 5}));
}

TEST_F(ListTest, RemoveMovesTheCurrentPosition) {
  fill({1, 2, 3});
  list.Last();
  // Removing the last item makes the one before it current; otherwise the following item takes
  // over, as after the removal of 1 below.
  list.Remove();
  EXPECT_EQ(list.Current(), &v[2]);
  EXPECT_EQ(destroyed, (std::vector<int>{3}));
  list.First();
  list.Remove();
  EXPECT_EQ(list.Current(), &v[2]);
  list.Remove();
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(list.GetNodeCount(), 0u);
  list.Remove();  // nothing current: nothing happens
  EXPECT_EQ(destroyed, (std::vector<int>{3, 1, 2}));
}

TEST_F(ListTest, IndexedAccessAndRemoval) {
  fill({1, 2, 3});
  EXPECT_EQ(list.NodeAt(3), nullptr);
  // Positions count from 0, so 3 is one past the end, and the call is ignored like MoveToEnd(5)
  // below.
  list.Remove(3);
  EXPECT_EQ(list.GetNodeCount(), 3u);
  list.Remove(1);
  EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
  list.MoveToEnd(0);
  list.MoveToEnd(5);
  EXPECT_EQ(values(list), (std::vector<int>{3, 1}));
  EXPECT_EQ(destroyed, (std::vector<int>{2}));
}

TEST_F(ListTest, WalkingOffEitherEndClearsThePosition) {
  fill({1, 2});
  EXPECT_EQ(list.Last(), &v[2]);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Current(), nullptr);
  // Once the position is cleared, Prev does not pick up from the end again; First or Last has to
  // set it.
  EXPECT_EQ(list.Prev(), nullptr);
  EXPECT_EQ(list.First(), &v[1]);
  EXPECT_EQ(list.Prev(), nullptr);
}

TEST_F(ListTest, UnlinkingKeepsTheItemAndClearDestroysLastToFirst) {
  fill({1, 2, 3, 4});
  ListNode* node = list.NodeAt(1);
  // The unlinked node still knows its owner but is no longer reached by Clear, so the test must
  // delete it itself. That delete destroys item 2, ahead of the 4, 3, 1 from Clear.
  RemoveFromItsList(node);
  EXPECT_EQ(node->Owner(), &list);
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(values(list), (std::vector<int>{1, 3, 4}));
  delete node;
  list.Clear();
  EXPECT_EQ(destroyed, (std::vector<int>{2, 4, 3, 1}));
  EXPECT_EQ(list.First(), nullptr);
}

using ListDeathTest = ListTest;

// A missing destructor is a broken program: the process must not end reporting success.
TEST_F(ListDeathTest, ItemWithoutDestructorStopsTheProcess) {
  // EXPECT_DEATH runs the call in a child process, so the list here stays as it was, and it
  // matches the text as a regular expression against stderr.
  EXPECT_DEATH(list.Add(&v[1], nullptr), "List::Add violation.  Must include a destructor function.");
  EXPECT_DEATH(list.Insert(&v[1], nullptr),
               "List::Insert violation.  Must include a destructor function.");
}
