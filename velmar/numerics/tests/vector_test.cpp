/*
 * Checks how a vector handles its storage: element access and limits, archive blocks, views into a
 * matrix, shared stores and copies. A vector can have fewer rows in use than it has allocated, and
 * the tests follow that difference through reads, archiving and restoring. Ownership is the other
 * theme, since a view or a shared store refers to cells that something else may hold too.
 */
#include "velmar/numerics/vector.h"

#include <cstring>

#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;
using numtest::values;

namespace {

class VectorTest : public numtest::NumericTest {};

// Copying the bytes avoids reading a word through a pointer that may not be aligned for it.
ULONG word(const unsigned char* block, ULONG at) {
  ULONG w;
  std::memcpy(&w, block + at, 4);
  return w;
}

TEST_F(VectorTest, AccessOutsideTheRowsInUseAnswersTheEmptyCell) {
  Vector v;
  fill(v, {1, 2, 3});
  EXPECT_EQ(v.Get(0), 1e38f);
  EXPECT_EQ(v.Get(4), 1e38f);
  EXPECT_FALSE(v.Set(0, 5));
  EXPECT_FALSE(v.Set(4, 5));
  // The limit hides row 3 without giving up its cell: reads of it answer 1e38, yet TrueSize stays
  // 3. A limit above the allocated rows is refused.
  ASSERT_TRUE(v.LimitSize(2));
  EXPECT_EQ(v.Get(3), 1e38f);
  EXPECT_FALSE(v.LimitSize(4));
  EXPECT_EQ(v.TrueSize(), 3u);
  EXPECT_FALSE(v.Set(9.0f, 2, 1));
  EXPECT_TRUE(v.Set(9.0f, 1, 0));
  EXPECT_EQ(values(v), (std::vector<float>{9, 9}));
}

TEST_F(VectorTest, ArchiveKeepsEveryAllocatedRowAndRestoresTheLimit) {
  Vector v;
  fill(v, {1, 2, 3, 4, 5});
  v.LimitSize(3);
  ULONG size = 0;
  unsigned char* block = v.Archive(size);
  ASSERT_NE(block, nullptr);
  // A 16-byte head plus 5 floats of 4 bytes; the two rows beyond the limit are archived as well.
  ASSERT_EQ(size, 16u + 20u);
  EXPECT_EQ(v.GetArchiveSize(), size);
  EXPECT_EQ(word(block, 0), 3u);
  EXPECT_EQ(word(block, 4), 5u);
  EXPECT_EQ(word(block, 8), 1u);
  EXPECT_EQ(word(block, 12), 0u);
  float last;
  // The fifth float starts at 16 + 4 * 4 = 32.
  std::memcpy(&last, block + 32, 4);
  EXPECT_EQ(last, 5.0f);

  BoundedReader in(block, size);
  Vector back(in);
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(back.Size(), 3u);
  EXPECT_EQ(back.TrueSize(), 5u);
  // Lifting the limit brings back rows 4 and 5, which shows that they travelled with the block.
  back.Actualize();
  EXPECT_EQ(values(back), (std::vector<float>{1, 2, 3, 4, 5}));
  v.FreeArchive(block);
}

TEST_F(VectorTest, BadArchiveBlocksAreRefusedAndChangeNothing) {
  Vector v;
  fill(v, {1, 2, 3});
  ULONG size = 0;
  unsigned char* block = v.Archive(size);
  Vector target;
  fill(target, {7});
  // The cuts leave no data, one byte less than the head, and one byte less than the last float.
  // After a refusal the reader must still stand where it began.
  for (ULONG cut : {0u, 15u, size - 1}) {
    BoundedReader in(block, cut);
    EXPECT_FALSE(target.Restore(in)) << cut;
    EXPECT_EQ(in.Left(), cut);
    EXPECT_EQ(testkit::TakeError(), 20871u);
  }
  // The length is right this time, so a different check refuses it: 4 rows in use against 3
  // allocated.
  block[0] = 4;  // more rows in use than the block holds
  BoundedReader in(block, size);
  EXPECT_FALSE(target.Restore(in));
  EXPECT_EQ(testkit::TakeError(), 10192u);
  EXPECT_EQ(values(target), (std::vector<float>{7}));
  v.FreeArchive(block);
}

TEST_F(VectorTest, AViewResizesItsWholeMatrixAndOutlivesIt) {
  Matrix* m = new Matrix(2, 3, true);
  // This counted reference is the one the Release further down gives back, ending the matrix. The
  // view needs its own reference before that to live on.
  m->AddRef();
  Vector* view = m->GetCol(2);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->OwnsMatrix());
  view->Set(1, 4.0f);
  EXPECT_EQ(m->Get(2, 1), 4.0f);
  // A view has no cells of its own, so resizing it changes the row count of the matrix, with the
  // stored 4 kept.
  ASSERT_TRUE(view->Resize(5));
  EXPECT_EQ(m->GetRows(), 5u);
  EXPECT_EQ(m->Get(2, 1), 4.0f);
  view->AddRef();
  m->Release();
  // Its matrix is gone; the view now answers as an empty vector instead of reading freed cells.
  EXPECT_EQ(view->Size(), 0u);
  EXPECT_EQ(view->Get(1), 1e38f);
  view->Release();
}

TEST_F(VectorTest, StoresAreSharedOrCopiedOrRefused) {
  NVectorFloat* column = new NVectorFloat(2, 1, 3);
  column->Set(6.0f, 0, 2);
  {
    // A store of size 1 by 3 can serve as a column directly, so writes go through to it. The test
    // does not delete column, whereas flat below stays with the test and is deleted at the end.
    Vector shared(column, true);
    EXPECT_EQ(shared.Size(), 3u);
    shared.Set(1, 2.0f);
    EXPECT_EQ(column->Get(0, 0), 2.0f);
    EXPECT_EQ(shared.Get(3), 6.0f);
  }
  NVectorFloat* flat = new NVectorFloat(1, 2);
  flat->Set(8.0f, 1);
  Vector copied(flat, false);
  EXPECT_EQ(values(copied), (std::vector<float>{0, 8}));
  copied.Set(1, 1.0f);
  EXPECT_EQ(flat->Get(0), 0.0f);
  // A store with a single dimension cannot be shared. The vector comes out empty but remains
  // usable, as the Resize shows.
  Vector neither(flat, true);
  EXPECT_EQ(neither.Size(), 0u);
  EXPECT_TRUE(neither.Resize(2));
  delete flat;
}

TEST_F(VectorTest, CopiesMoveRangesAndWholeVectors) {
  Vector v(4, 0);
  const float src[] = {1, 2, 3};
  EXPECT_FALSE(v.Copy(static_cast<const float*>(nullptr)));
  // The range names the target elements 2 and 3; the source is read from its own start, so 1 and 2
  // arrive and the 3 is unused.
  EXPECT_TRUE(v.Copy(src, 2, 3));
  EXPECT_EQ(values(v), (std::vector<float>{0, 1, 2, 0}));
  float out[2] = {};
  EXPECT_TRUE(v.CopyContents(out, 2, 3));
  EXPECT_EQ(out[1], 2.0f);
  Vector w(&v);
  EXPECT_EQ(values(w), values(v));
  NVectorFloat* s = w.GenCopy();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->DimensionSize(0), 4u);
  EXPECT_EQ(s->Get(2), 2.0f);
  delete s;
  Vector empty;
  EXPECT_EQ(empty.GenCopy(), nullptr);
}

}  // namespace
