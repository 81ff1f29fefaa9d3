/*
 * Builds small trees of named nodes under a root and checks the integrity, search, insertion, swap
 * and packed-size operations on them. The fixture holds one reference on the root from
 * construction to destruction, and the children live through the references their parents take.
 * The tests read a parent's child names in list order, so a wrong link shows up as a wrong
 * sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmar/containers/list.h"
#include "velmar/data/data_type.h"

namespace ondrel {
namespace {

// A root that owns its tree: the fixture releases it.
class DataTypeExtras : public ::testing::Test {
 protected:
  // The root has no parent to hold it, so the fixture takes this reference itself and the
  // destructor's Release gives it back.
  DataTypeExtras() : root_(node("root")) { root_->AddRef(); }
  ~DataTypeExtras() override { root_->Release(); }

  static DataType* node(const char* name) { return new DataType(DT_None, name); }
  static std::vector<std::string> names(DataType* parent) {
    std::vector<std::string> out;
    List* children = parent->GetDataTypeChildren();
    for (ListNode* n = children ? children->FirstListNode() : nullptr; n; n = n->NxtNode())
      out.push_back(static_cast<DataType*>(n->Content())->GetName());
    return out;
  }

  DataType* root_;
};

TEST_F(DataTypeExtras, ANodeReachedTwiceFailsTheIntegrityCheck) {
  DataType* a = node("a");
  DataType* b = node("b");
  root_->AddDataType(a);
  root_->AddDataType(b);
  a->AddDataType(node("a1"));
  EXPECT_TRUE(root_->IsDataTypeOK());

  DataType* shared = node("shared");
  a->AddDataType(shared);
  b->AddDataType(shared);  // under two parents
  EXPECT_FALSE(root_->IsDataTypeOK());
  // Seen from a alone, shared is reached once, so the same links that fail the root's check pass
  // here.
  EXPECT_TRUE(a->IsDataTypeOK());
  EXPECT_TRUE(root_->IsInList(shared));
  EXPECT_FALSE(a->IsInList(b));

  DataType* twice = node("twice");
  a->AddDataType(twice);
  a->AddDataType(twice);  // twice under one
  EXPECT_FALSE(a->IsDataTypeOK());
}

TEST_F(DataTypeExtras, InsertionFindsAGrandchildThroughTheFirstChildAndTakesAReference) {
  DataType* a = node("a");
  root_->AddDataType(a);
  root_->AddDataType(node("b"));
  a->AddDataType(node("g1"));
  DataType* g2 = node("g2");
  a->AddDataType(g2);
  DataType* inserted = node("new");
  // The search starts at root_ but g2 lies one level down, so the new node must land among a's
  // children while root_'s own stay a, b.
  ASSERT_TRUE(root_->InsertDataType(g2, inserted));
  EXPECT_EQ(names(a), (std::vector<std::string>{"g1", "new", "g2"}));
  EXPECT_EQ(names(root_), (std::vector<std::string>{"a", "b"}));
  // The node was created without an AddRef, so this one reference is the tree's.
  EXPECT_EQ(inserted->GetRefCount(), 1);
  EXPECT_TRUE(root_->IsDataTypeOK());

  DataType* stranger = node("stranger");
  // Held by the test, since no parent will take it; both refused insertions must leave the count
  // at 1.
  stranger->AddRef();
  EXPECT_FALSE(root_->InsertDataType(stranger, stranger));
  EXPECT_FALSE(g2->InsertDataType(g2, stranger));  // no children to search
  EXPECT_EQ(stranger->GetRefCount(), 1);
  stranger->Release();
}

TEST_F(DataTypeExtras, SwappingTheEndChildrenMovesTheHeadAndTail) {
  for (const char* n : {"x", "y", "z"}) root_->AddDataType(node(n));
  ASSERT_TRUE(root_->SwapChildren(1, 3));
  EXPECT_EQ(names(root_), (std::vector<std::string>{"z", "y", "x"}));
  // The names were read from the head along the next links, which says nothing of the tail, so
  // both ends are checked directly.
  List& children = *root_->GetDataTypeChildren();
  EXPECT_EQ(static_cast<DataType*>(children.FirstListNode()->Content())->GetName(), std::string("z"));
  EXPECT_EQ(static_cast<DataType*>(children.LastListNode()->Content())->GetName(), std::string("x"));
  EXPECT_FALSE(root_->SwapChildren(0, 2));
  EXPECT_FALSE(root_->SwapChildren(1, 4));

}

TEST_F(DataTypeExtras, PackedTableOfContentsSizeMatchesTheTree) {
  DataType* a = node("a");
  root_->AddDataType(a);
  a->AddDataType(node("b"));
  unsigned char* packed = root_->Zip();
  ASSERT_TRUE(packed);
  ULONG counter = 0;
  List* nodes = root_->EnumerateDataTypes(nullptr, counter);
  // With entries of 27 bytes plus the name, this is 31 + 28 + 28, and 26 for the end marker: 113.
  EXPECT_EQ(DataType::GetZipTOCSize(packed), DataType::GetTOCSize(nodes));
  DataType::FreeEnumerateDataTypes(nodes);
  DataType::FreeZip(packed);

  // One entry of size 8 leads to a size of 0 at offset 8, which ends the table: 8 + 26 = 34. The
  // words at offsets 34 and 38 are then 7 and 9.
  const unsigned char block[] = {8, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
  EXPECT_EQ(DataType::GetZipTOCSize(block), 34u);
  EXPECT_EQ(DataType::GetZipSize(block), 7u);
  EXPECT_EQ(DataType::GetZipVersion(block), 9u);
}

}  // namespace
}  // namespace ondrel
