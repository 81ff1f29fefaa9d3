/*
 * Checks NMark, which packs small marks into bytes: the width chosen from the highest mark, the
 * bit position of a mark, and what growth and filling do.
 */
#include "shared/n_mark.h"

#include "testing/declared_error_test.h"

namespace {

class NMarkTest : public testkit::DeclaredErrorTest {};

TEST_F(NMarkTest, BitPositionsForEachWidth) {
  struct Case {
    ULONG highMark, width;
    BYTE mark;
  } cases[] = {{1, 1, 1}, {2, 2, 3}, {15, 4, 9}, {200, 8, 0xA5}};
  // At width 4 a byte holds two marks, so index 5 is the upper half of byte 2 and mark 9 is stored
  // as 0x90.
  for (const Case& c : cases) {
    NMark* m = new NMark(c.highMark, 1, 16);
    ASSERT_EQ(m->m_bWidth, c.width);
    ULONG per = 8 / c.width;
    ASSERT_TRUE(m->Set(c.mark, 5));
    EXPECT_EQ(m->ByteSize(), 16 / per);
    EXPECT_EQ(m->m_pMarks[5 / per], c.mark << (c.width * (5 % per))) << c.width;
    EXPECT_EQ(m->Get(5), c.mark);
    EXPECT_TRUE(m->IsMarked(c.mark, 5));
    m->ShakeTag();
  }
  NMark* m = new NMark(2, 1, 8);
  m->Set(2, 5);
  EXPECT_EQ(m->m_pMarks[1], 2 << 2);  // four marks a byte: index 5 is bits 2-3 of byte 1
  m->ShakeTag();
}

TEST_F(NMarkTest, InitZeroMeansOneBit) {
  NMark* m = new NMark(1);
  m->Init(0);
  EXPECT_EQ(m->m_bWidth, 1);
  EXPECT_EQ(m->HighMark(), 1u);
  m->ShakeTag();
}

TEST_F(NMarkTest, GrowthFillsAndKeepsMarks) {
  NMark* m = new NMark(3, 2, 2, 2);
  // Set after creation, so it reaches only elements added later: (0, 0) stays 0.
  m->SetFillDefault(2);
  m->Set(3, 1, 1);
  ASSERT_TRUE(m->Set(1, 2, 2));
  EXPECT_EQ(m->Get(1, 1), 3);
  EXPECT_EQ(m->Get(0, 0), 0);
  EXPECT_EQ(m->Get(2, 0), 2);
  ULONG count = 0;
  ASSERT_TRUE(m->CountMatchingMarks(2, count));
  // Growing from 2 x 2 to 3 x 3 adds five elements; one holds the mark just set and four the fill.
  EXPECT_EQ(count, 4u);
  m->Fill(1);
  ASSERT_TRUE(m->CountMatchingMarks(1, count));
  EXPECT_EQ(count, 9u);
  NMark* copy = new NMark(m);
  EXPECT_EQ(copy->Get(2, 2), 1);
  copy->ShakeTag();
  m->ShakeTag();
}

}  // namespace
