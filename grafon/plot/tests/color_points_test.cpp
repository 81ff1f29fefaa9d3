/*
 * Checks how points are assigned to colour groups: by a class value where a class vector is given,
 * otherwise by the number of the point. The point lists carry their length in element 0, and
 * GetPtColor counts positions in the list from 1, giving 0 for a position beyond it.
 */
#include "grafon/plot/color_points.h"

#include <gtest/gtest.h>

#include "velmar/data/color_buffer.h"
#include "velmar/numerics/vector.h"

namespace {

ColorBuffer* sixteen() {
  auto* c = new ColorBuffer(16, 0, 1, 0);
  for (ULONG i = 0; i < 16; ++i) c->Add(0x100 + i);
  return c;
}

TEST(ColorPoints, ClassesFoldOntoTheColoursCyclically) {
  ColorBuffer* colours = sixteen();
  Vector classes(5, 0);
  ASSERT_EQ(classes.Size(), 5u);
  // Class 1 is the first of the 16 colours, so 17 wraps to 0x100, 0 to the last one, 0x10F, and -1
  // to 0x10E.
  const float values[] = {1, 17, 0, -1, 2};
  for (ULONG i = 0; i < 5; ++i) classes.Set(i + 1, values[i]);
  ColorPoints groups(colours, 6);
  const UINT points[] = {6, 1, 2, 3, 4, 5, 6};  // point 6 lies beyond the classes: class 0
  ASSERT_TRUE(groups.AssignPoints(points, &classes));
  const ULONG expected[] = {0x100, 0x100, 0x10F, 0x10E, 0x101, 0x10F};
  for (UINT k = 1; k <= 6; ++k) EXPECT_EQ(groups.GetPtColor(k), expected[k - 1]) << k;
  EXPECT_EQ(groups.GetGroupCount(), 4u);  // empty groups are gone
  EXPECT_EQ(groups.GetPtColor(7), 0u);
  colours->Release();
}

TEST(ColorPoints, WithoutClassesThePointNumberIsTheClass) {
  ColorBuffer* colours = sixteen();
  ColorPoints groups(colours, 3);
  colours->Release();  // the groups keep a copy of their own
  // Points 16, 17 and 3 give colours 16, 1 and 3 of the sequence.
  const UINT points[] = {3, 16, 17, 3};
  ASSERT_TRUE(groups.AssignPoints(points, nullptr));
  EXPECT_EQ(groups.GetPtColor(1), 0x10Fu);
  EXPECT_EQ(groups.GetPtColor(2), 0x100u);
  EXPECT_EQ(groups.GetPtColor(3), 0x102u);
}

TEST(ColorPoints, NoPointsMeansEmpty) {
  ColorPoints groups(0x00FF00, 0);
  EXPECT_TRUE(groups.IsEmpty());
  const UINT points[] = {1, 1};
  EXPECT_TRUE(groups.AssignPoints(points, nullptr));
  EXPECT_EQ(groups.GetPtColor(1), 0u);
  ColorPoints one(0x00FF00, 2);
  ASSERT_TRUE(one.AssignPoints(points, nullptr));
  EXPECT_EQ(one.GetPtColor(1), 0x00FF00u);
}

}  // namespace
