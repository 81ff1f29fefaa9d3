/*
 * Checks a record that joins data blocks with exclusion marks and hands out the included part.
 * Marks in dimension 0 choose samples for the data slots, and dimension 1 chooses the variables of
 * slot 1. GetSubset returns the data record itself when nothing is excluded, otherwise a smaller
 * copy that the record keeps and owns. The tests also cover refused slots, mismatched marks and
 * the release of members on deletion.
 */
#include "shared/subset_tr.h"

#include "shared/tests/record_probe.h"
#include "testing/declared_error_test.h"

namespace {

// Each cell encodes its position as 100 * variable + sample, so 302 is variable 3, sample 2. This
// stays unique up to 100 samples.
NVectorFloat* Block(ULONG vars, ULONG samples) {
  auto* b = new NVectorFloat(2, vars, samples);
  for (ULONG v = 0; v < vars; ++v)
    for (ULONG j = 0; j < samples; ++j) b->Set(static_cast<float>(100 * v + j), v, j);
  return b;
}

// A mark of 0 includes the position and 1 excludes it.
NMark* Marks(ULONG size, std::initializer_list<ULONG> excluded) {
  auto* m = new NMark(1, 1, size);
  for (ULONG i = 0; i < size; ++i) m->Set(0, i);
  for (ULONG i : excluded) m->Set(1, i);
  return m;
}

class SubsetTRTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    testkit::DeclaredErrorTest::SetUp();
    s = new SubsetTR;
    // The fixture's own tag keeps the record alive through the test; returning it in TearDown
    // deletes the record.
    tag = s->Tag();
  }
  void TearDown() override {
    s->UnTag(tag);
    testkit::DeclaredErrorTest::TearDown();
  }
  SubsetTR* s = nullptr;
  ULONG tag = 0;
};

TEST_F(SubsetTRTest, NothingExcludedGivesTheDataRecordItself) {
  NVectorFloat* x = Block(5, 10);
  ASSERT_TRUE(s->SetDataRef(1, x));
  EXPECT_EQ(s->NumVariables(1), 5u);
  EXPECT_EQ(s->CountIncluded(0), 10u);
  EXPECT_EQ(s->CountIncluded(1), 5u);
  EXPECT_EQ(s->GetSubset(1), x);
  EXPECT_EQ(s->GetSubset(2), nullptr);
  EXPECT_EQ(s->GetSubset(0), nullptr);
  EXPECT_EQ(s->GetSubset(5), nullptr);
}

TEST_F(SubsetTRTest, ExcludedRowsAndColumnsAreLeftOutOnceAndKept) {
  NVectorFloat* x = Block(5, 10);
  s->SetDataRef(1, x);
  s->SetDimRef(1, Marks(5, {2}));
  s->SetDimRef(0, Marks(10, {0, 9}));
  EXPECT_EQ(s->CountIncluded(0), 8u);
  EXPECT_EQ(s->CountIncluded(1), 4u);
  NVectorFloat* sub = s->GetSubset(1);
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub, x);
  ASSERT_EQ(sub->DimensionSize(0), 4u);
  ASSERT_EQ(sub->DimensionSize(1), 8u);
  const ULONG vars[] = {0, 1, 3, 4};
  // Sample 0 is excluded, so column c holds sample c + 1, and row 2 is variable 3 because variable
  // 2 is left out: cell (2, 0) must be 301.
  for (ULONG r = 0; r < 4; ++r)
    for (ULONG c = 0; c < 8; ++c) EXPECT_EQ(sub->Get(r, c), 100.0f * vars[r] + (c + 1)) << r << "," << c;
  // The second call returns the same record with still one tag, so callers borrow the subset and
  // must not release it.
  EXPECT_EQ(s->GetSubset(1), sub);
  EXPECT_EQ(LiveTags(sub), 1u);
}

TEST_F(SubsetTRTest, AllSamplesExcludedGivesNone) {
  s->SetDataRef(1, Block(5, 10));
  s->SetDimRef(0, Marks(10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(s->CountIncluded(0), 0u);
  EXPECT_EQ(s->GetSubset(1), nullptr);
}

TEST_F(SubsetTRTest, MarksOfAnotherExtentGiveNone) {
  s->SetDataRef(1, Block(5, 10));
  s->SetDimRef(0, Marks(12, {0}));  // eleven included of ten samples
  EXPECT_EQ(s->GetSubset(1), nullptr);
}

TEST_F(SubsetTRTest, IncludedClassValuesFollowTheSampleMarks) {
  s->SetDataRef(2, Block(1, 10));
  s->SetDimRef(0, Marks(10, {3, 4}));
  NVectorFloat* c = s->IncludedClassValues(0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->NumDimensions(), 1u);
  ASSERT_EQ(c->DimensionSize(0), 8u);
  const float want[] = {0, 1, 2, 5, 6, 7, 8, 9};
  for (ULONG i = 0; i < 8; ++i) EXPECT_EQ(c->Get(i), want[i]);
  // Unlike a subset, this record belongs to the caller, who has to give it up. Class index 1 gives
  // null because the block has a single variable.
  c->ShakeTag();
  EXPECT_EQ(s->IncludedClassValues(1), nullptr);
  SubsetTR* none = new SubsetTR;
  EXPECT_EQ(none->IncludedClassValues(0), nullptr);
  none->ShakeTag();
}

TEST_F(SubsetTRTest, OutOfRangeSlotsChangeNothing) {
  NVectorFloat* x = Block(2, 2);
  // The test's own tag keeps x alive, and a count of still 1 shows that the refused calls left no
  // tag behind.
  ULONG held = x->Tag();
  EXPECT_FALSE(s->SetDataRef(0, x));
  EXPECT_FALSE(s->SetDataRef(5, x));
  EXPECT_FALSE(s->SetDimRef(5, nullptr));
  EXPECT_EQ(LiveTags(x), 1u);
  for (ULONG k = 0; k <= 5; ++k) EXPECT_EQ(s->GetDataRef(k), nullptr);
  EXPECT_EQ(s->NumVariables(0), 0u);
  EXPECT_EQ(s->CountIncluded(6), 0u);
  EXPECT_FALSE(s->SetDimRef(1, reinterpret_cast<NMark*>(x)));  // not marks
  EXPECT_EQ(s->GetDimRef(1), nullptr);
  x->UnTag(held);
}

TEST_F(SubsetTRTest, DataSignatureSumsTheBitPatterns) {
  EXPECT_EQ(s->DataSignature(), 0u);
  auto* x = new NVectorFloat(2, 1, 2);
  x->Set(1.0f, 0, 0);
  x->Set(1.0f, 0, 1);
  s->SetDataRef(1, x);
  // 1.0f has the pattern 0x3F800000, and twice that is 0x7F000000.
  EXPECT_EQ(s->DataSignature(), 0x7F000000u);
}

TEST_F(SubsetTRTest, DeletingTheRecordGivesBackEveryMember) {
  DeletedRecords() = 0;
  SubsetTR* r = new SubsetTR;
  NVectorFloat* x = Block(3, 3);
  x->Destructor = CountedDestructor<NVDestructor>;
  r->SetDataRef(1, x);
  r->SetDimRef(0, Marks(3, {1}));
  // Building the subset first means the record holds data, marks and a derived copy when it is
  // deleted. The count of 1 is x, the only one with a counting destructor.
  ASSERT_NE(r->GetSubset(1), nullptr);
  r->ShakeTag();
  EXPECT_EQ(DeletedRecords(), 1);
}

}  // namespace
