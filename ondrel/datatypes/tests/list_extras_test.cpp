#include "ondrel/datatypes/list_extras.h"

#include <gtest/gtest.h>

#include <vector>

#include "velmar/containers/list.h"

namespace ondrel {
namespace {

void keep(void*) {}

// A list of four items that stay the fixture's.
class ListExtras : public ::testing::Test {
 protected:
  ListExtras() {
    for (int& i : v_) list_.Add(&i, keep);
  }
  std::vector<int> values() {
    std::vector<int> out;
    for (ListNode* n = list_.FirstListNode(); n; n = n->NxtNode()) out.push_back(*static_cast<int*>(n->Content()));
    return out;
  }

  int v_[4] = {1, 2, 3, 4};
  List list_;
};

TEST_F(ListExtras, FindCountsFromOneAndMovesTheCurrentNode) {
  EXPECT_EQ(list_.Find(0), &v_[0]);
  EXPECT_EQ(list_.Find(1), &v_[0]);
  EXPECT_EQ(list_.Find(3), &v_[2]);
  EXPECT_EQ(list_.Current(), &v_[2]);
  EXPECT_EQ(list_.Find(4), &v_[3]);
  EXPECT_EQ(list_.Find(5), nullptr);
  EXPECT_EQ(list_.Current(), &v_[3]);
  List empty;
  EXPECT_EQ(empty.Find(0), nullptr);
}

TEST_F(ListExtras, ANodeMetTwiceOnTheWalkFailsTheCheck) {
  EXPECT_TRUE(list_.IsListOK());
  List empty;
  EXPECT_TRUE(empty.IsListOK());
  // Node 4 linked in before node 3, whose own next is still 4: 1 2 4 3 4 ...
  ListNode* three = list_.NodeAt(2);
  ListNode* four = list_.NodeAt(3);
  three->LinkBefore(four);
  EXPECT_FALSE(list_.IsListOK());
  four->UnLink();
  three->UnLink();
  four->LinkBefore(three);
  EXPECT_EQ(values(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(list_.IsListOK());
}

TEST_F(ListExtras, SwapNodesHandlesNeighboursAndDistantNodes) {
  ListNode* two = list_.NodeAt(1);
  ListNode* three = list_.NodeAt(2);
  ListNode* four = list_.NodeAt(3);
  SwapNodes(two, three);
  EXPECT_EQ(values(), (std::vector<int>{1, 3, 2, 4}));
  SwapNodes(two, three);  // the first given now directly follows the second
  EXPECT_EQ(values(), (std::vector<int>{1, 2, 3, 4}));
  SwapNodes(two, four);
  EXPECT_EQ(values(), (std::vector<int>{1, 4, 3, 2}));
  SwapNodes(four, two);  // back, so the list's own tail is right again
  EXPECT_EQ(values(), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace ondrel
