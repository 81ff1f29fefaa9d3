/*
 * Checks how an array of set numbers is split into member lists. Element 0 holds the member count
 * and element k the zero-based set of member k, so members count from 1.
 */
#include "ondrel/views/color_sets.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace ondrel {
namespace {

void fill(CUIntArray& a, std::initializer_list<UINT> values) {
  for (UINT v : values) a.Add(v);
}

std::vector<unsigned> members(const ColorSets& s, unsigned set) {
  std::vector<unsigned> out;
  for (unsigned k = 0; k < s.GetSetMemberTotal(set); ++k) out.push_back(s.GetSetMember(set, k));
  return out;
}

TEST(ColorSets, MembersAreGroupedBySetInAscendingOrder) {
  CUIntArray a;
  // Four members: 1 and 3 go to set 2, 2 to set 0 and 4 to set 1.
  fill(a, {4, 2, 0, 2, 1});
  ColorSets sets(3, &a);
  EXPECT_EQ(sets.GetTotalSets(), 3u);
  EXPECT_EQ(members(sets, 0), (std::vector<unsigned>{2}));
  EXPECT_EQ(members(sets, 1), (std::vector<unsigned>{4}));
  EXPECT_EQ(members(sets, 2), (std::vector<unsigned>{1, 3}));
  EXPECT_EQ(sets.GetMemberBinIndex(3), 2u);
  EXPECT_EQ(sets.GetMemberBinIndex(4), 1u);
  // Unknown members answer 0, which is also a real set index.
  EXPECT_EQ(sets.GetMemberBinIndex(7), 0u);
  EXPECT_EQ(sets.GetSetMember(2, 5), 0u);
  EXPECT_EQ(sets.GetSetMemberTotal(9), 0u);
}

TEST(ColorSets, SetsOutsideAndCountsPastTheArrayJoinNothing) {
  CUIntArray a;
  // The count 9 exceeds the three entries present, and member 2 names set 5 of two sets.
  fill(a, {9, 1, 5, 0});
  ColorSets sets(2, &a);
  EXPECT_EQ(members(sets, 0), (std::vector<unsigned>{3}));
  EXPECT_EQ(members(sets, 1), (std::vector<unsigned>{1}));
  EXPECT_EQ(sets.GetMemberBinIndex(2), 0u);
  ColorSets none(2, nullptr);
  EXPECT_EQ(none.GetSetMemberTotal(0), 0u);
}

}  // namespace
}  // namespace ondrel
