/*
 * Checks a growable array with a base index and a growth step: how indexing past the end grows it,
 * how archives are written and restored, where large storage lives, and how blocks are moved, cut
 * out, sorted and appended. Probe exposes the storage fields, while text and fill convert between
 * a char buffer and a plain string. Refused calls declare an error that testkit::TakeError
 * fetches, and the checks then confirm that the buffer kept its old contents. An invalid buffer
 * has a count but no storage, a state several tests produce with Invalidate.
 */
#include "velmar/containers/buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/declared_error_test.h"

namespace {

// Opens the storage fields to the tests.
template <class T>
struct Probe : Buffer<T> {
  using Buffer<T>::Buffer;
  ULONG capacity() const { return this->capacity_; }
  HANDLE heap() const { return this->heap_; }
  const T* items() const { return this->items_; }
};

// Scans the words from kHeapFirstAnonymous up to, but not including, kHeapNextPageWord in the one
// table that i_heap_table returns. A handle kept anywhere else gives false.
bool heapTableHolds(HANDLE heap) {
  ULONG* t = i_heap_table();
  for (ULONG w = kHeapFirstAnonymous; w < kHeapNextPageWord; ++w)
    if (t[w] == heap) return true;
  return false;
}

std::string text(Buffer<char>& b) {
  std::string s;
  for (INT i = b.Begin(); i <= b.End(); ++i) s += b[i];
  return s;
}

// Writes the characters without a terminator. b must already have room for them, because an index
// past the end would grow it or declare an error.
void fill(Buffer<char>& b, const char* s) {
  for (INT k = 0; s[k]; ++k) b[b.Begin() + k] = s[k];
}

class BufferTest : public testkit::DeclaredErrorTest {};

TEST_F(BufferTest, CapacityGrowsInWholeSteps) {
  // The first capacity is exactly the count asked for; the step of 5 matters only from the first
  // growth on.
  Probe<UINT> b(10, 1, 5);
  EXPECT_EQ(b.capacity(), 10u);
  EXPECT_EQ(b.Size(), 10u);
  EXPECT_EQ(b.Begin(), 1);
  EXPECT_EQ(b.End(), 10);
  // Index 11 is one past the end, so the size goes up by one step, from 10 to 15, and the capacity
  // to BuffCount(15) = (15 / 5 + 1) * 5 = 20.
  b[11] = 0;
  EXPECT_EQ(b.Size(), 15u);
  EXPECT_EQ(b.capacity(), 20u);
  for (INT i = 11; i <= 15; ++i) EXPECT_EQ(b[i], 0u) << i;

  // BuffCount rounds up to a whole step above n, so an exact multiple gains a further step: 10
  // with step 10 gives 20, while 7 with step 4 gives 8. A step of 0 returns n itself.
  struct Case {
    UINT step, n, capacity;
  } cases[] = {{10, 10, 20}, {0, 10, 10}, {10, 0, 10}, {4, 2, 4}, {4, 7, 8}};
  for (const Case& c : cases) EXPECT_EQ(Buffer<UINT>(0, 0, c.step).BuffCount(c.n), c.capacity) << c.step << " " << c.n;
}

TEST_F(BufferTest, ShrinkThenRegrowShowsZerosWithoutReallocating) {
  Probe<UINT> b(8, 1, 0);
  for (INT i = 1; i <= 8; ++i) b[i] = 100 + i;
  const UINT* storage = b.items();
  // Shrinking keeps the block, so the old values 104 to 108 could still lie in it. Growing back
  // within the capacity has to zero those slots.
  ASSERT_TRUE(b.Resize(3));
  ASSERT_TRUE(b.Resize(8));
  EXPECT_EQ(b.items(), storage);
  for (INT i = 1; i <= 3; ++i) EXPECT_EQ(b[i], UINT(100 + i));
  for (INT i = 4; i <= 8; ++i) EXPECT_EQ(b[i], 0u) << i;
}

TEST_F(BufferTest, ResizeToZeroKeepsBaseAndStep) {
  Probe<UINT> b(6, 3, 4);
  ASSERT_TRUE(b.Resize(0));
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_FALSE(b.isValid());
  EXPECT_EQ(b.Begin(), 3);
  EXPECT_EQ(b.BuffCount(1), 4u);  // the step is still 4
}

TEST_F(BufferTest, ArchiveBlockAndRestore) {
  Buffer<UINT> b(0, 1, 4);
  b[1] = 7;
  b[2] = 9;
  // The writes grew b by its step of 4, so the size is cut to the two elements written before
  // archiving.
  b.Resize(2);
  ULONG size = 0;
  unsigned char* block = b.Archive(size);
  ASSERT_NE(block, nullptr);
  // The header is count, base and step, each as four little-endian bytes, followed by the
  // elements: 12 + 2 * 4 = 20 bytes.
  const std::vector<unsigned char> expected = {2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0,
                                               7, 0, 0, 0, 9, 0, 0, 0};
  ASSERT_EQ(size, expected.size());
  EXPECT_EQ(std::vector<unsigned char>(block, block + size), expected);
  EXPECT_EQ(b.GetArchiveSize(), 20u);

  // r starts with a different count, base and step, so a match afterwards shows that all three
  // came from the block. Restore returns the address just past the bytes it used.
  Probe<UINT> r(5, 0, 0);
  EXPECT_EQ(r.Restore(block, size), block + 20);
  EXPECT_EQ(r.Size(), 2u);
  EXPECT_EQ(r.capacity(), 4u);
  EXPECT_EQ(r.Begin(), 1);
  EXPECT_EQ(r.BuffCount(4), 8u);  // restored step 4
  EXPECT_EQ(r[1], 7u);
  EXPECT_EQ(r[2], 9u);
  b.FreeArchive(block);
}

TEST_F(BufferTest, RestoreRefusesBlocksShorterThanTheirCounts) {
  // Two UINT elements need 20 bytes: 19 cuts the last element, 12 leaves only the header, and 11
  // cuts the header itself. In huge the count is 0xFFFFFFFF; 12 + 4 * count wraps to 8 in 32 bits,
  // which would seem to fit its 16 bytes.
  const unsigned char full[] = {2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
  const unsigned char huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  struct Case {
    const unsigned char* data;
    size_t size;
  } cases[] = {{full, 19}, {full, 12}, {full, 11}, {full, 0}, {huge, sizeof huge}};
  for (const Case& c : cases) {
    Buffer<UINT> b(3, 5, 2);
    b[5] = 42;
    BoundedReader in(c.data, c.size);
    EXPECT_FALSE(b.Restore(in)) << c.size;
    // A refused restore consumes nothing from the reader and leaves count, base and elements as
    // they were.
    EXPECT_EQ(in.Left(), c.size);
    std::string source;
    EXPECT_EQ(testkit::TakeError(&source), kBufferErrBlock) << c.size;
    EXPECT_EQ(source, "Buffer::Restore (BoundedReader &)");
    EXPECT_EQ(b.Size(), 3u);
    EXPECT_EQ(b.Begin(), 5);
    EXPECT_EQ(b[5], 42u);
  }
}

// One element with a growth step of 0x7FF00000: the step would be reserved with the first block.
TEST_F(BufferTest, RestoreRefusesAGrowthStepPastItsLimit) {
  const unsigned char block[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F, 0x61};
  Buffer<char> b(2, 0, 0);
  b[1] = 'z';
  BoundedReader in(block, sizeof block);
  EXPECT_FALSE(b.Restore(in));
  EXPECT_EQ(in.Left(), sizeof block);
  EXPECT_EQ(testkit::TakeError(), kBufferErrBlock);
  EXPECT_EQ(b.Size(), 2u);
  EXPECT_EQ(b[1], 'z');

  // The largest step kept still restores, and grows by it.
  const unsigned char allowed[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x61};
  BoundedReader ok(allowed, sizeof allowed);
  ASSERT_TRUE(b.Restore(ok));
  EXPECT_EQ(b.Size(), 1u);
  EXPECT_EQ(b[0], 'a');
  // GetNewMax adds the step to the current count of 1, which shows that the archived step
  // 0x00100000 was kept whole and equals the limit. Elements are single bytes here, so the step in
  // elements and in bytes is the same.
  EXPECT_EQ(b.GetNewMax(1, 1), 1u + kBufferMaxRestoredStepBytes);
}

TEST_F(BufferTest, PointerArchivesHoldFullWidthValues) {
  float values[2];
  Buffer<float*> b(2, 0, 0);
  b[0] = &values[0];
  b[1] = &values[1];
  ULONG size = 0;
  unsigned char* block = b.Archive(size);
  // The elements take sizeof(float*) bytes each, 28 bytes in all with 8-byte pointers. The block
  // holds bare addresses, so they mean something only while values exists.
  ASSERT_EQ(size, 12 + 2 * sizeof(float*));
  Buffer<float*> r;
  ASSERT_NE(r.Restore(block, size), nullptr);
  EXPECT_EQ(r[1], &values[1]);
  b.FreeArchive(block);
}

TEST_F(BufferTest, ArchiveOfAnInvalidBufferWritesZeroElements) {
  Buffer<UINT> b(3, 0, 0);
  b[1] = 5;
  // Invalidate drops the storage but keeps the count of 3, so the archive is still 12 + 3 * 4 = 24
  // bytes with zeros for the elements.
  ASSERT_TRUE(b.Invalidate());
  ULONG size = 0;
  unsigned char* block = b.Archive(size);
  ASSERT_EQ(size, 24u);
  EXPECT_EQ(std::vector<unsigned char>(block + 12, block + 24), std::vector<unsigned char>(12, 0));
  b.FreeArchive(block);
}

TEST_F(BufferTest, LargeStorageMovesToAPrivateHeap) {
  // The limit is 200000 bytes, not a number of elements: 50000 floats of 4 bytes just reach it and
  // stay on the shared heap, and one element more moves the block to a heap of its own.
  struct Case {
    ULONG floats, chars;
    bool own;
  } cases[] = {{50000, 0, false}, {50001, 0, true}, {0, 200000, false}, {0, 200001, true}};
  for (const Case& c : cases) {
    HANDLE heap = 0;
    {
      Probe<float> f(c.floats, 0, 1);
      Probe<char> s(c.chars, 0, 1);
      HANDLE h = c.floats ? f.heap() : s.heap();
      const void* items = c.floats ? static_cast<const void*>(f.items()) : s.items();
      ASSERT_NE(items, nullptr);
      EXPECT_EQ(h != 0, c.own) << c.floats << " " << c.chars;
      if (c.own) {
        EXPECT_EQ(i_block_heap(items), h);
        EXPECT_TRUE(heapTableHolds(h));
      } else {
        EXPECT_FALSE(heapTableHolds(i_block_heap(items)));
      }
      // The handle is carried out of the inner scope so that the table can be searched again after
      // the buffers are destroyed.
      heap = h;
    }
    if (heap) {
      EXPECT_FALSE(heapTableHolds(heap)) << "private heap outlived its buffer";
    }
  }
}

TEST_F(BufferTest, GrowingPastTheThresholdKeepsTheElements) {
  Probe<float> b(10, 0, 1000);
  b[3] = 2.5f;
  // 60000 floats are 240000 bytes, so this growth crosses the limit and has to carry the elements
  // over to a new heap.
  ASSERT_TRUE(b.Resize(60000));
  EXPECT_NE(b.heap(), 0u);
  EXPECT_EQ(b[3], 2.5f);
  EXPECT_EQ(b[59999], 0.0f);
}

TEST_F(BufferTest, MoveBlocks) {
  // dest is the index, in the old numbering, before which the block lands: moving 2 to 3 before 6
  // puts "bc" ahead of "f". 8, one past the end, is allowed and means the end. A dest from first
  // to last + 1 changes nothing.
  struct Case {
    UINT first, last, dest;
    const char* result;
  } cases[] = {{2, 3, 6, "adebcfg"}, {5, 6, 2, "aefbcdg"}, {1, 1, 8, "bcdefga"},
               {6, 7, 1, "fgabcde"}, {2, 4, 5, "abcdefg"}, {2, 4, 3, "abcdefg"},
               {2, 4, 2, "abcdefg"}};
  for (const Case& c : cases) {
    Buffer<char> b(7, 1, 0);
    fill(b, "abcdefg");
    EXPECT_TRUE(b.Move(c.first, c.last, c.dest));
    EXPECT_EQ(text(b), c.result) << c.first << " " << c.last << " " << c.dest;
  }
}

TEST_F(BufferTest, UncheckedIndicesAreRefused) {
  // In turn: last before first, first below the base, last past the end, dest more than one past
  // the end, and dest below the base.
  struct Case {
    UINT first, last, dest;
  } moves[] = {{3, 2, 6}, {0, 2, 6}, {6, 8, 1}, {2, 3, 9}, {2, 3, 0}};
  for (const Case& c : moves) {
    Buffer<char> b(7, 1, 0);
    fill(b, "abcdefg");
    EXPECT_FALSE(b.Move(c.first, c.last, c.dest));
    EXPECT_EQ(testkit::TakeError(), kBufferErrIndex);
    EXPECT_EQ(text(b), "abcdefg");
  }
  Buffer<char> src(7, 1, 0);
  fill(src, "abcdefg");
  struct Range {
    UINT first, last;
  } ranges[] = {{4, 3}, {0, 3}, {5, 8}};
  for (const Range& r : ranges) {
    Buffer<char> dst(2, 0, 0);
    fill(dst, "xy");
    EXPECT_FALSE(dst.Subrange(src, r.first, r.last));
    EXPECT_EQ(testkit::TakeError(), kBufferErrIndex);
    EXPECT_EQ(text(dst), "xy");
  }
}

TEST_F(BufferTest, SubrangeKeepsItsOwnBase) {
  Buffer<char> src(7, 1, 0);
  fill(src, "abcdefg");
  Buffer<char> dst(1, 10, 3);
  ASSERT_TRUE(dst.Subrange(src, 3, 5));
  EXPECT_EQ(dst.Begin(), 10);
  EXPECT_EQ(text(dst), "cde");
  // Source and destination are the same buffer here, so the elements must survive the resize that
  // the call makes.
  ASSERT_TRUE(src.Subrange(src, 2, 4));
  EXPECT_EQ(text(src), "bcd");
}

TEST_F(BufferTest, CopyFromAnInvalidBufferKeepsTheCount) {
  Buffer<UINT> invalid(4, 0, 0);
  invalid.Invalidate();
  Buffer<UINT> b(3, 1, 0);
  b[2] = 8;
  // b takes over the invalid state but not the count of 4. Validate then supplies zeroed storage
  // for its own 3 elements, and the old 8 is gone.
  b.Copy(invalid);
  EXPECT_FALSE(b.isValid());
  EXPECT_EQ(b.Size(), 3u);
  ASSERT_TRUE(b.Validate());
  for (INT i = 1; i <= 3; ++i) EXPECT_EQ(b[i], 0u);

  Buffer<UINT> d(1, 0, 0);
  d.Subrange(invalid, 0, 1);
  EXPECT_FALSE(d.isValid());
}

TEST_F(BufferTest, IndexPastAFixedSizeGrowsToExactlyThatSlot) {
  Buffer<UINT> b(3, 1, 0);
  // With a step of 0 the write grows b just far enough to hold index 7, while CheckBounds(8)
  // refuses instead of growing.
  b[7] = 4;
  EXPECT_EQ(b.Size(), 7u);
  EXPECT_EQ(b[7], 4u);
  EXPECT_EQ(testkit::TakeError(), 0u);  // a posted message, not an error
  EXPECT_FALSE(b.CheckBounds(8));
  EXPECT_EQ(b.Size(), 7u);
}

TEST_F(BufferTest, IndexBelowTheBaseTouchesNothing) {
  Buffer<UINT> b(3, 1, 2);
  b[0] = 99;
  EXPECT_EQ(testkit::TakeError(), kBufferErrIndex);
  EXPECT_EQ(b.Size(), 3u);
  EXPECT_FALSE(b.CheckBounds(0));
  EXPECT_EQ(b[0], 0u);  // the scratch element never keeps a value
  // Takes away the error that the read of b[0] declared.
  testkit::TakeError();
}

TEST_F(BufferTest, InBoundsAndCheckBounds) {
  Buffer<UINT> b(5, 0, 2);
  for (INT i : {0, 4}) EXPECT_TRUE(b.InBounds(i)) << i;
  for (INT i : {5, -1}) EXPECT_FALSE(b.InBounds(i)) << i;
  // CheckBounds may grow: index 6 needs 7 elements, and 5 plus the step of 2 gives just that.
  // InBounds only answers.
  EXPECT_TRUE(b.CheckBounds(6));
  EXPECT_EQ(b.Size(), 7u);
  EXPECT_TRUE(b.InBounds(6));
}

int ascending(UINT* a, UINT* b) { return *a > *b ? 1 : (*a < *b ? -1 : 0); }
int alwaysTwo(UINT*, UINT*) { return 2; }
int comparisons = 0;
// Compares tens only, so 31, 33 and 32 count as equal, and counts its calls in a global because
// the function pointer carries no state.
int countingHigh(UINT* a, UINT* b) {
  ++comparisons;
  return (*a / 10) > (*b / 10) ? 1 : 0;
}

TEST_F(BufferTest, SortExchangesOnlyOnOne) {
  const UINT start[] = {31, 12, 33, 11, 32};
  Buffer<UINT> b(5, 1, 0);
  for (INT i = 1; i <= 5; ++i) b[i] = start[i - 1];
  b.Sort(alwaysTwo);
  for (INT i = 1; i <= 5; ++i) EXPECT_EQ(b[i], start[i - 1]);
  comparisons = 0;
  b.Sort(countingHigh);  // by tens only: equal tens keep their order
  const UINT stable[] = {12, 11, 31, 33, 32};
  for (INT i = 1; i <= 5; ++i) EXPECT_EQ(b[i], stable[i - 1]);
  // Five elements take 5 * 4 / 2 = 10 comparisons, one for each pair.
  EXPECT_EQ(comparisons, 10);
  b.Sort(ascending);
  for (INT i = 1; i < 5; ++i) EXPECT_LT(b[i], b[i + 1]);
}

TEST_F(BufferTest, AppendAndAssign) {
  Probe<UINT> b(3, 1, 4);
  Buffer<UINT> empty;
  b.Append(&empty);
  EXPECT_EQ(b.Size(), 3u);
  EXPECT_EQ(b.capacity(), 3u);
  UINT seven = 7;
  // The cast is needed because Probe's implicit assignment operator hides the one in Buffer that
  // takes a single element and stores it in all slots.
  static_cast<Buffer<UINT>&>(b) = seven;
  // b is both source and target, so the three elements to add must be read correctly although b
  // itself grows.
  b.Append(&b);
  EXPECT_EQ(b.Size(), 6u);
  for (INT i = 1; i <= 6; ++i) EXPECT_EQ(b[i], 7u);

  Buffer<UINT> copy(b);
  EXPECT_EQ(copy.Begin(), 1);
  EXPECT_EQ(copy[6], 7u);
}

}  // namespace
