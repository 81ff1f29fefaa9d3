/*
 * Checks the array classes on growth, out-of-range indices, removal and copying, and shows that
 * CObArray leaves its elements alone.
 */
#include "platform/mfc/arrays.h"

#include <gtest/gtest.h>

namespace {

TEST(CUIntArray, GrowsShrinksAndRefusesIndicesOutsideIt) {
  CUIntArray a;
  EXPECT_EQ(a.Add(4), 0);
  EXPECT_EQ(a.Add(2), 1);
  a.SetSize(4);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a.GetAt(3), 0u);
  a.SetAt(3, 9);
  a.SetAt(7, 1);
  EXPECT_EQ(a.GetSize(), 4) << "SetAt outside writes nothing";
  EXPECT_EQ(a.GetAt(-1), 0u);
  a.SetAtGrow(5, 6);
  EXPECT_EQ(a.GetSize(), 6);
  // The array is 4, 2, 0, 9, 0, 6 here. Removing two elements from index 1 leaves 4, 9, 0, 6.
  a.RemoveAt(1, 2);
  CUIntArray copy;
  copy.Copy(a);
  ASSERT_EQ(copy.GetSize(), 4);
  EXPECT_EQ(copy[0], 4u);
  EXPECT_EQ(copy[1], 9u);
  EXPECT_EQ(copy[3], 6u);
  a.RemoveAll();
  EXPECT_EQ(copy.GetSize(), 4);
}

TEST(CObArray, HoldsPointersWithoutOwningThem) {
  CObject first, second;
  {
    CObArray a;
    a.Add(&first);
    a.Add(&second);
    EXPECT_EQ(a.GetAt(1), &second);
  }
  CObArray empty;
  EXPECT_EQ(empty.GetSize(), 0);
}

}  // namespace
