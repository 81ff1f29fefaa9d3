/*
 * Checks that pops give the newest handle first, also between pushes, and that an empty stack pops
 * 0.
 */
#include "qem/files/sv_stack.h"

#include <gtest/gtest.h>

namespace {

TEST(SvStackTest, PopsLastInFirstOut) {
  SvStack stack;
  EXPECT_EQ(stack.Pop(), 0u);
  for (STOR_VANE_ID h : {7u, 8u, 9u}) ASSERT_TRUE(stack.Push(h));
  EXPECT_EQ(stack.Pop(), 9u);
  EXPECT_EQ(stack.Pop(), 8u);
  ASSERT_TRUE(stack.Push(4));
  EXPECT_EQ(stack.Pop(), 4u);
  EXPECT_EQ(stack.Pop(), 7u);
  EXPECT_TRUE(stack.Empty());
}

}  // namespace
