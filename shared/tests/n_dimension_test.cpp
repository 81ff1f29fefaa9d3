/*
 * Checks the shape handling that vector records share, using NVectorFloat as the concrete type:
 * the stored shape block, transposition, traversal, subranges, saved indices and the case of no
 * dimensions. A traversal runs from Begin through Next to End. A subrange holds a tag on its
 * parent, and while it lives neither shape can change.
 */
#include "shared/n_dimension.h"

#include "shared/n_vector_float.h"
#include "shared/tests/record_bytes.h"
#include "testing/declared_error_test.h"

namespace {

class NDimensionTest : public testkit::DeclaredErrorTest {};

TEST_F(NDimensionTest, BlockZeroOfATwoDimensionalVersionEightShapeIs28Bytes) {
  NVectorFloat* v = new NVectorFloat(2, 2, 3);
  ASSERT_TRUE(v->Transpose(0, 1));
  EXPECT_EQ(v->NDimensionSizeOfBlock(0), 28u);
  FILE* f = std::tmpfile();
  {
    // The proxy's life ends with this scope, before the file is read back and closed.
    StreamProxy proxy(f);
    ASSERT_TRUE(v->NDimensionWriteBlock(0, &proxy));
  }
  Bytes b = StreamBytes(f);
  std::fclose(f);
  // The sizes stay in stored order, 2 then 3; the transposition is carried by the order words 1, 0
  // after them.
  EXPECT_EQ(b, (Bytes{8, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(v->NDimensionSizeOfBlock(1), 1u);
  v->ShakeTag();
}

TEST_F(NDimensionTest, TransposeMapsTheCallersDimensions) {
  NVectorFloat* v = new NVectorFloat(2, 2, 3);
  ASSERT_TRUE(v->Transpose(0, 1));
  EXPECT_EQ(v->DimensionSize(0), 3u);
  EXPECT_TRUE(v->IsTransposed());
  // Dimension 2 does not exist and is refused, while swapping a dimension with itself succeeds and
  // changes nothing.
  EXPECT_FALSE(v->Transpose(0, 2));
  EXPECT_TRUE(v->Transpose(1, 1));
  ASSERT_TRUE(v->Transpose(1, 0));
  EXPECT_FALSE(v->IsTransposed());
  EXPECT_EQ(v->DimensionSize(0), 2u);
  v->ShakeTag();
}

TEST_F(NDimensionTest, TraversalWithAFixedDimension) {
  NVectorFloat* v = new NVectorFloat(2, 3, 2);
  // Fixing dimension 0 at 1 in a 3 x 2 shape leaves two stops, (1, 0) and (1, 1).
  const ULONG fixed[] = {1, kNoFixedIndex};
  ASSERT_TRUE(v->Begin(nullptr, fixed));
  EXPECT_EQ(v->TraversalIndex(0), 1u);
  EXPECT_EQ(v->TraversalIndex(1), 0u);
  ASSERT_TRUE(v->Next());
  EXPECT_EQ(v->TraversalIndex(0), 1u);
  EXPECT_EQ(v->TraversalIndex(1), 1u);
  EXPECT_FALSE(v->Next());
  // A Next that runs out leaves the traversal open; End closes it, and a second End finds nothing
  // to close.
  EXPECT_TRUE(v->End());
  EXPECT_FALSE(v->End());
  EXPECT_EQ(v->TraversalIndex(0), kNoFixedIndex);

  const ULONG badFixed[] = {3, kNoFixedIndex};
  // Limits are counts, so 4 exceeds an extent of 3, just as the fixed index 3 does.
  const ULONG badLimits[] = {4, 2};
  EXPECT_FALSE(v->Begin(nullptr, badFixed));
  EXPECT_FALSE(v->Begin(badLimits, nullptr));

  const ULONG limits[] = {2, 2};
  ASSERT_TRUE(v->Begin(limits));
  // Begin already stands on the first element, so counting starts at 1.
  int visited = 1;
  while (v->Next()) ++visited;
  EXPECT_EQ(visited, 4);
  const ULONG jump[] = {1, 1};
  // Index 2 lies within the extent of 3 but outside the limit of 2.
  const ULONG beyond[] = {2, 0};
  EXPECT_TRUE(v->Next(jump));
  EXPECT_EQ(v->TraversalIndex(1), 1u);
  EXPECT_FALSE(v->Next(beyond));
  v->End();
  v->ShakeTag();
}

TEST_F(NDimensionTest, SubrangeClamping) {
  NVectorFloat* parent = new NVectorFloat(1, 4);
  // Keeps the parent alive; otherwise the release of the first view would drop its last tag.
  ULONG held = parent->Tag();
  struct Case {
    // The parent's last index is 3. A start past it becomes 0, a stop before the start becomes the
    // start, and a stop of 9 becomes 3.
    ULONG start, stop, firstViewed, size;
  } cases[] = {{5, 2, 0, 3}, {3, 1, 3, 1}, {1, 9, 1, 3}};
  for (const Case& c : cases) {
    NVectorFloat* sub = new NVectorFloat(parent, 2, c.start, c.stop);
    EXPECT_EQ(sub->SubRangeParentIdx(0), c.firstViewed);
    EXPECT_EQ(sub->DimensionSize(0), c.size);
    EXPECT_EQ(sub->SubRangeParent(), parent);
    EXPECT_EQ(parent->SubRangeCount(), 1u);
    EXPECT_FALSE(parent->Resize(8));
    EXPECT_FALSE(sub->Resize(2));
    EXPECT_FALSE(parent->Transpose(0, 0));
    sub->ShakeTag();  // gives back its tag on the parent
    EXPECT_EQ(parent->SubRangeCount(), 0u);
  }
  EXPECT_TRUE(parent->UnTag(held));  // the last tag: deleted
}

TEST_F(NDimensionTest, SavedIndexSurvivesAResize) {
  NVectorFloat* v = new NVectorFloat(2, 2, 3);
  v->Transpose(0, 1);
  // The index is in stored order, 2 x 3; in the transposed order, 3 x 2, its 2 would lie outside.
  const ULONG index[] = {1, 2};
  ASSERT_TRUE(v->PushTempIndex(index));
  EXPECT_EQ(v->Index(), 5u);
  ASSERT_TRUE(v->Resize(4, 4));
  ASSERT_TRUE(v->PopTempIndex());
  EXPECT_FALSE(v->PopTempIndex());
  EXPECT_TRUE(v->IsTransposed());
  EXPECT_EQ(v->m_pOrder[0], 1u);
  const ULONG outside[] = {4, 0};
  EXPECT_FALSE(v->PushTempIndex(outside));
  v->ShakeTag();
}

TEST_F(NDimensionTest, ZeroDimensionsHoldOneSizeWord) {
  NVectorFloat* v = new NVectorFloat(0);
  EXPECT_EQ(v->NumElements(), 0u);
  EXPECT_EQ(v->Index(), 0u);
  // With no dimensions a record holds either nothing or a single element.
  EXPECT_FALSE(v->Resize(2));
  EXPECT_TRUE(v->Resize(1));
  EXPECT_EQ(v->NumElements(), 1u);
  v->ShakeTag();
}

}  // namespace
