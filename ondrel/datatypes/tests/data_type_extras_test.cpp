#include "ondrel/datatypes/data_type_extras.h"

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
  EXPECT_TRUE(IsDataTypeOK(*root_));
  EXPECT_TRUE(IsListOK(*root_->GetDataTypeChildren()));

  DataType* shared = node("shared");
  a->AddDataType(shared);
  b->AddDataType(shared);  // under two parents
  EXPECT_FALSE(IsDataTypeOK(*root_));
  EXPECT_TRUE(IsDataTypeOK(*a));
  EXPECT_TRUE(IsInList(*root_, shared));
  EXPECT_FALSE(IsInList(*a, b));

  DataType* twice = node("twice");
  a->AddDataType(twice);
  a->AddDataType(twice);  // twice under one
  EXPECT_FALSE(IsDataTypeOK(*a));
}

TEST_F(DataTypeExtras, InsertionFindsAGrandchildThroughTheFirstChildAndTakesAReference) {
  DataType* a = node("a");
  root_->AddDataType(a);
  root_->AddDataType(node("b"));
  a->AddDataType(node("g1"));
  DataType* g2 = node("g2");
  a->AddDataType(g2);
  DataType* inserted = node("new");
  ASSERT_TRUE(InsertDataType(*root_, g2, inserted));
  EXPECT_EQ(names(a), (std::vector<std::string>{"g1", "new", "g2"}));
  EXPECT_EQ(names(root_), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(inserted->GetRefCount(), 1);
  EXPECT_TRUE(IsDataTypeOK(*root_));

  DataType* stranger = node("stranger");
  stranger->AddRef();
  EXPECT_FALSE(InsertDataType(*root_, stranger, stranger));
  EXPECT_FALSE(InsertDataType(*g2, g2, stranger));  // no children to search
  EXPECT_EQ(stranger->GetRefCount(), 1);
  stranger->Release();
}

TEST_F(DataTypeExtras, SwappingTheEndChildrenMovesTheHeadAndTail) {
  for (const char* n : {"x", "y", "z"}) root_->AddDataType(node(n));
  ASSERT_TRUE(SwapChildren(*root_, 1, 3));
  EXPECT_EQ(names(root_), (std::vector<std::string>{"z", "y", "x"}));
  List& children = *root_->GetDataTypeChildren();
  EXPECT_EQ(static_cast<DataType*>(children.FirstListNode()->Content())->GetName(), std::string("z"));
  EXPECT_EQ(static_cast<DataType*>(children.LastListNode()->Content())->GetName(), std::string("x"));
  EXPECT_FALSE(SwapChildren(*root_, 0, 2));
  EXPECT_FALSE(SwapChildren(*root_, 1, 4));

  EXPECT_EQ(Find(children, 0), Find(children, 1));
  EXPECT_EQ(static_cast<DataType*>(Find(children, 2))->GetName(), std::string("y"));
  EXPECT_EQ(children.Current(), Find(children, 2));
  EXPECT_EQ(Find(children, 4), nullptr);
}

TEST_F(DataTypeExtras, SwapNodesHandlesNeighboursAndDistantNodes) {
  for (const char* n : {"1", "2", "3", "4"}) root_->AddDataType(node(n));
  List& children = *root_->GetDataTypeChildren();
  ListNode* two = children.NodeAt(1);
  ListNode* three = children.NodeAt(2);
  ListNode* four = children.NodeAt(3);
  SwapNodes(two, three);
  EXPECT_EQ(names(root_), (std::vector<std::string>{"1", "3", "2", "4"}));
  SwapNodes(three, two);
  SwapNodes(two, four);
  EXPECT_EQ(names(root_), (std::vector<std::string>{"1", "4", "3", "2"}));
  SwapNodes(four, two);  // back, so the list's own tail is right again
  EXPECT_EQ(names(root_), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(DataTypeExtras, PackedTableOfContentsSizeMatchesTheTree) {
  DataType* a = node("a");
  root_->AddDataType(a);
  a->AddDataType(node("b"));
  unsigned char* packed = root_->Zip();
  ASSERT_TRUE(packed);
  ULONG counter = 0;
  List* nodes = root_->EnumerateDataTypes(nullptr, counter);
  EXPECT_EQ(GetZipTOCSize(packed), DataType::GetTOCSize(nodes));
  DataType::FreeEnumerateDataTypes(nodes);
  DataType::FreeZip(packed);

  const unsigned char block[] = {8, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
  EXPECT_EQ(GetZipTOCSize(block), 34u);
  EXPECT_EQ(GetZipSize(block), 7u);
  EXPECT_EQ(GetZipVersion(block), 9u);
}

}  // namespace
}  // namespace ondrel
