/*
 * Checks views that reach the cells of a Vector through a map of positions counted from 1, and the
 * building of such a map from a bitmap. A view holds a reference on its map while it uses it, so
 * the tests keep one of their own and release it at the end. A read outside the map answers 1e38,
 * the value of an empty cell.
 */
#include "velmar/numerics/mapped_vector.h"

#include <initializer_list>
#include <vector>

#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;
using numtest::values;

namespace {

class MappedVectorTest : public numtest::NumericTest {};

// The map comes back with one reference held for the caller, who must Release it; a view can then
// drop its own without freeing the map.
Buffer<ULONG>* newMap(std::initializer_list<ULONG> entries) {
  auto* map = new Buffer<ULONG>(ULONG(entries.size()), 1, 0);
  INT i = 1;
  for (ULONG e : entries) (*map)[i++] = e;
  map->AddRef();
  return map;
}

std::vector<ULONG> entries(Buffer<ULONG>* map) {
  std::vector<ULONG> out;
  for (ULONG i = 1; i <= map->Size(); ++i) out.push_back(MapEntry(map, i));
  return out;
}

TEST_F(MappedVectorTest, ReadsAndWritesThroughItsMap) {
  Vector v;
  v.AddRef();  // the views take and give back references of their own
  fill(v, {10, 20, 30, 40});
  Buffer<ULONG>* map = newMap({4, 2, 1});
  MappedVector view(&v, map);
  EXPECT_EQ(view.Size(), 3u);
  EXPECT_EQ(view.Get(1), 40.0f);
  EXPECT_EQ(view.Get(3), 10.0f);
  ASSERT_TRUE(view.Set(2, 99));
  EXPECT_EQ(values(v), (std::vector<float>{10, 99, 30, 40}));
  // Past the map: the empty cell, and the map does not grow.
  EXPECT_EQ(view.Get(4), 1e38f);
  EXPECT_FALSE(view.Set(4, 1));
  EXPECT_EQ(map->Size(), 3u);
  EXPECT_EQ(testkit::TakeError(), 0u);
  // Once condensed, the view passes over the map: position 1 is cell 1 with 10, no longer cell 4
  // with 40.
  view.MarkCondensed();
  EXPECT_EQ(view.Get(1), 10.0f);
  map->Release();
}

TEST_F(MappedVectorTest, ExtremesAndEmptiesRunOverTheMappedPositions) {
  Vector v;
  v.AddRef();
  fill(v, {5, 1e38f, -2, 7, -2});
  Buffer<ULONG>* map = newMap({1, 3, 4, 5});
  MappedVector view(&v, map);
  EXPECT_EQ(view.Min(), -2.0f);
  EXPECT_EQ(view.Max(), 7.0f);
  EXPECT_FALSE(view.HasEmpties());
  // The empty cell 2 was outside the first map. This one reaches it, so 1e38 becomes the maximum.
  Buffer<ULONG>* withEmpty = newMap({1, 2});
  view.SetMap(withEmpty);
  EXPECT_TRUE(view.HasEmpties());
  EXPECT_EQ(view.Max(), 1e38f);
  map->Release();
  withEmpty->Release();
}

TEST_F(MappedVectorTest, LimitSizeDropsFromTheFirstEntryAboveTheLimit) {
  // The cut goes by order: in {2, 5, 1} the 5 exceeds 3, so the 1 behind it is dropped too.
  struct Case {
    std::initializer_list<ULONG> map;
    std::vector<ULONG> kept;
  } cases[] = {{{1, 2, 5}, {1, 2}}, {{1, 2, 3}, {1, 2, 3}}, {{4, 1}, {}}, {{2, 5, 1}, {2}}};
  Vector v;
  v.AddRef();
  fill(v, {1, 2, 3, 4, 5});
  for (const Case& c : cases) {
    Buffer<ULONG>* map = newMap(c.map);
    MappedVector view(&v, map);
    view.LimitSize(3);
    EXPECT_EQ(entries(map), c.kept);
    EXPECT_EQ(view.Size(), c.kept.size());
    map->Release();
  }
}

TEST_F(MappedVectorTest, ClearBitMapsListTheIncludedPositionsFromTheBaseIndex) {
  // The bits start at index 7, so 8 and 11 are positions 2 and 5, leaving 1, 3 and 4.
  DataBitmap x(5, false, 7);
  x.SetBit(8, true);
  x.SetBit(11, true);
  Buffer<ULONG>* map = NewClearBitMap(&x);
  EXPECT_EQ(entries(map), (std::vector<ULONG>{1, 3, 4}));
  delete map;
  EXPECT_TRUE(IsExcluded(&x, 2));
  EXPECT_FALSE(IsExcluded(&x, 6));
  EXPECT_FALSE(IsExcluded(nullptr, 1));
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(MappedVectorTest, NewVectorReadsThroughTheIndexMapAndHoldsItsMaps) {
  Vector v;
  v.AddRef();
  fill(v, {1, 2, 3, 4});
  Buffer<ULONG>* ref = newMap({2, 5, 6, 9});
  Buffer<ULONG>* idx = newMap({4, 2});
  {
    // Get(1) takes the first entry of idx, 4, and reads cell 4, while Size follows ref.
    NewMappedVector view(&v, ref, idx);
    EXPECT_EQ(ref->GetRefCount(), 2);
    EXPECT_EQ(idx->GetRefCount(), 2);
    EXPECT_EQ(view.Get(1), 4.0f);
    EXPECT_EQ(view.Get(2), 2.0f);
    ASSERT_TRUE(view.Set(2, -1));
    EXPECT_EQ(v.Get(2), -1.0f);
    EXPECT_EQ(view.Size(), 4u);
    EXPECT_EQ(view.Min(), -1.0f);
    EXPECT_EQ(view.Max(), 4.0f);
    Buffer<ULONG>* other = newMap({1});
    view.SetMap(other);
    EXPECT_EQ(ref->GetRefCount(), 1);
    EXPECT_EQ(other->GetRefCount(), 2);
    EXPECT_EQ(view.Size(), 1u);
    other->Release();
  }
  EXPECT_EQ(idx->GetRefCount(), 1);
  ref->Release();
  idx->Release();
}

}  // namespace
