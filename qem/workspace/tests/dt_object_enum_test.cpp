/*
 * Tests the growing, reference-holding list of object tree nodes: how indexing and adding move its
 * count, who owns the entries, and that it refuses to be restored from a block.
 */
#include "qem/workspace/dt_object_enum.h"

#include <gtest/gtest.h>

#include "qem/workspace/dt_object.h"
#include "testing/declared_error_test.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/data_type.h"

namespace {

class DtObjectEnumTest : public testkit::DeclaredErrorTest {};

TEST_F(DtObjectEnumTest, EntriesCountFromOneAndAskingRaisesTheCount) {
  DtObjectEnum nodes(4);
  EXPECT_EQ(nodes.GetTotal(), 0u);  // room is not a count
  EXPECT_EQ(nodes.GetBaseIndex(), 1);
  EXPECT_EQ(nodes[0], nullptr);
  EXPECT_EQ(nodes.GetTotal(), 0u);
  EXPECT_EQ(nodes[6], nullptr);  // past the room: grows, empty
  EXPECT_EQ(nodes.GetTotal(), 6u);
  DtObject* node = new DtObject(nullptr);
  // Add() goes behind the highest index asked for and does not fill the empty entries 1 to 6.
  EXPECT_EQ(nodes.Add(node), 7u);
  EXPECT_EQ(nodes[7], node);
  EXPECT_EQ(nodes.GetTotal(), 7u);
}

TEST_F(DtObjectEnumTest, HoldsOneReferencePerEntryAndReleasesThemAtTheEnd) {
  DtObject* kept = new DtObject(nullptr);
  DtObject* replaced = new DtObject(nullptr);
  kept->AddRef();
  replaced->AddRef();
  {
    DtObjectEnum nodes;
    nodes.Add(kept);
    nodes.Add(replaced);
    EXPECT_EQ(kept->GetRefCount(), 2);
    nodes.Set(2, kept);  // the old entry loses the enumeration's reference
    // Each node began at 1 through the test's own reference. A node may stand in the list twice
    // and is then counted twice, so kept reaches 3 and falls back to 1 when the list ends.
    EXPECT_EQ(replaced->GetRefCount(), 1);
    EXPECT_EQ(kept->GetRefCount(), 3);
  }
  EXPECT_EQ(kept->GetRefCount(), 1);
  kept->Release();
  replaced->Release();
}

TEST_F(DtObjectEnumTest, IsNeverReadFromABlock) {
  DtObjectEnum nodes;
  const unsigned char block[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  BoundedReader in(block, sizeof block);
  EXPECT_FALSE(nodes.Restore(in));
  EXPECT_EQ(testkit::TakeError(), kDataTypeErrPacked);
  EXPECT_EQ(nodes.GetTotal(), 0u);
}

}  // namespace
