/*
 * Checks an array of words that keeps its own length in word 0, with the entries at positions 1 to
 * the count. The tests resize, copy and set the fixture's array, then compare its entries, its
 * byte size and its answers for positions outside the range.
 */
#include "shared/sized_array_uint.h"

#include "testing/declared_error_test.h"

namespace {

class SizedArrayTest : public testkit::DeclaredErrorTest {
 protected:
  void TearDown() override {
    // The array goes first, so its release still happens before the base fixture's TearDown.
    a->ShakeTag();
    testkit::DeclaredErrorTest::TearDown();
  }
  // Skips the count word; an array without a block reads as empty.
  std::vector<ULONG> Entries() const {
    return a->m_pWords ? std::vector<ULONG>(a->m_pWords + 1, a->m_pWords + 1 + a->Count()) : std::vector<ULONG>();
  }
  SizedArrayUInt* a = new SizedArrayUInt(8);
};

TEST_F(SizedArrayTest, ResizeKeepsTheCommonEntries) {
  EXPECT_EQ(a->GetType(), 1011u);
  const ULONG values[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(a->Set(8, values));
  ASSERT_TRUE(a->Resize(10));
  EXPECT_EQ(Entries(), (std::vector<ULONG>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}));
  // Ten entries and the count word: 11 * 4 = 44. An empty array has no block but still reports the
  // 4 bytes of its count.
  EXPECT_EQ(a->ByteSize(), 44u);
  ASSERT_TRUE(a->Resize(3));
  EXPECT_EQ(Entries(), (std::vector<ULONG>{1, 2, 3}));
  ASSERT_TRUE(a->Resize(0));
  EXPECT_EQ(a->m_pWords, nullptr);
  EXPECT_EQ(a->ByteSize(), 4u);
}

TEST_F(SizedArrayTest, GetAndRefAnswerByPosition) {
  ASSERT_TRUE(a->ResizeInitIdx(4));
  EXPECT_EQ(Entries(), (std::vector<ULONG>{1, 2, 3, 4}));
  EXPECT_EQ(a->Get(0), 4);
  EXPECT_EQ(a->Get(4), 4);
  // Past the end the answer is -1, but an array without a block answers 0 for every position tried
  // below.
  EXPECT_EQ(a->Get(5), -1);
  EXPECT_EQ(a->Ref(4), a->m_pWords + 4);
  EXPECT_EQ(a->Ref(5), nullptr);
  a->Resize(0);
  EXPECT_EQ(a->Get(0), 0);
  EXPECT_EQ(a->Get(3), 0);
  EXPECT_EQ(a->Ref(0), nullptr);
}

TEST_F(SizedArrayTest, CopySetAndSetAt) {
  const ULONG words[] = {3, 7, 8, 9};
  ASSERT_TRUE(a->Copy(words));
  EXPECT_EQ(Entries(), (std::vector<ULONG>{7, 8, 9}));
  ULONG* own = a->m_pWords;
  // Copying from its own block must not free or move it, since the source would go with it.
  ASSERT_TRUE(a->Copy(own));
  EXPECT_EQ(a->m_pWords, own);
  EXPECT_EQ(Entries(), (std::vector<ULONG>{7, 8, 9}));

  ASSERT_TRUE(a->SetAt(5, 42));  // grows to the position
  EXPECT_EQ(Entries(), (std::vector<ULONG>{7, 8, 9, 0, 42}));
  ASSERT_TRUE(a->SetAt(0, 2));  // position 0 is the count
  EXPECT_EQ(Entries(), (std::vector<ULONG>{7, 8}));
  // Without values the common entries stay and the new one is zero; the 9 once held there does not
  // return.
  ASSERT_TRUE(a->Set(3, nullptr));
  EXPECT_EQ(Entries(), (std::vector<ULONG>{7, 8, 0}));

  ASSERT_TRUE(a->Copy(nullptr));
  EXPECT_EQ(a->Count(), 0u);
}

}  // namespace
