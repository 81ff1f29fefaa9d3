#include "velmar/data/data_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "velmar/containers/data_bitmap.h"
#include "velmar/data/data_value_type.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

typedef std::vector<unsigned char> Bytes;

template <class T>
T* named(T* node, const char* name) {
  node->SetName(name);
  return node;
}

// The enumerations hold references on the nodes; the one held here keeps a root on the stack.
Bytes zip(DataType& root) {
  root.AddRef();
  ULONG counter = 0;
  List* nodes = root.EnumerateDataTypes(nullptr, DT_Any, 0, counter, 0xFFFFFFFF);
  ULONG size = DataType::GetTOCSize(nodes) + DataType::GetDataSize(nodes);
  DataType::FreeEnumerateDataTypes(nodes);
  unsigned char* packed = root.Zip();
  Bytes bytes;
  if (packed) bytes.assign(packed, packed + size);
  DataType::FreeZip(packed);
  root.DecRef();
  return bytes;
}

// The entry of the node with that name in a packed tree.
TOC* entryNamed(Bytes& packed, const char* name) {
  for (size_t at = 0;;) {
    TOC* entry = reinterpret_cast<TOC*>(&packed[at]);
    if (entry->size == 0) return nullptr;
    if (std::strcmp(entry->name, name) == 0) return entry;
    at += entry->size;
  }
}

void putU32(Bytes& packed, size_t at, uint32_t value) { std::memcpy(&packed[at], &value, 4); }

// results
//   alpha (int 7), scores (vector)
//   inner
//     loadings (matrix), beta (double 2.5)
//     deeper: label (text "abc"), gamma (a name, not a value)
//     gamma (unsigned 4000000000)
//   excluded (bit set), sample (name)
void buildTree(DataSet& root) {
  root.AddDataType(named(new DataValueType(7), "alpha"));
  Vector* scores = named(new Vector(3, 0), "scores");
  scores->Set(2, 4.5f);
  root.AddDataType(scores);
  DataSet* inner = new DataSet("inner");
  Matrix* loadings = named(new Matrix(2, 3), "loadings");
  loadings->Set(2, 3, -1.25f);
  inner->AddDataType(loadings);
  inner->AddDataType(named(new DataValueType(2.5), "beta"));
  DataSet* deeper = new DataSet("deeper");
  deeper->AddDataType(named(new DataValueType("abc"), "label"));
  deeper->AddDataType(named(new MvName("Sample 12", 0), "gamma"));
  inner->AddDataType(deeper);
  inner->AddDataType(named(new DataValueType(ULONG{4000000000u}), "gamma"));
  root.AddDataType(inner);
  DataBitmap* excluded = named(new DataBitmap(10, false, 1), "excluded");
  excluded->SetBit(7, true);
  root.AddDataType(excluded);
  root.AddDataType(named(new MvName("Sample 3", 0), "sample"));
}

class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    errors_ = err_StartErrorHandling();
    buildTree(tree_);
    packed_ = zip(tree_);
    ASSERT_FALSE(packed_.empty());
  }
  void TearDown() override { err_HaltErrorHandling(errors_); }

  bool declared(const char* source) {
    for (void* e = err_IsError(); e; e = err_NextError(e)) {
      ULONG code = 0;
      char* from = nullptr;
      if (err_GetCode(e, code) && err_GetSource(e, from) && code == kDataTypeErrPacked &&
          std::strcmp(from, source) == 0)
        return true;
    }
    return false;
  }

  ULONG errors_ = 0;
  DataSet tree_{"results"};
  Bytes packed_;
};

TEST_F(DataSetTest, ReadsBackEveryLeafOfAPackedTree) {
  DataSet back(packed_.data(), ULONG(packed_.size()));
  EXPECT_STREQ(back.GetName(), "results");
  EXPECT_EQ(back.GetNumDataTypeOffspring(), tree_.GetNumDataTypeOffspring());
  EXPECT_EQ(zip(back), packed_) << "same entries, names and archive blocks";
  auto* scores = dynamic_cast<Vector*>(back.FindDataType("scores"));
  auto* loadings = dynamic_cast<Matrix*>(back.FindDataType("loadings"));
  auto* excluded = dynamic_cast<DataBitmap*>(back.FindDataType("excluded"));
  auto* sample = dynamic_cast<MvName*>(back.FindDataType("sample"));
  ASSERT_TRUE(scores && loadings && excluded && sample);
  EXPECT_EQ(scores->Get(2), 4.5f);
  EXPECT_EQ(loadings->Get(2, 3), -1.25f);
  EXPECT_EQ(excluded->NumBits(), 10u);
  EXPECT_TRUE(excluded->TestBit(7));
  EXPECT_EQ(excluded->TotalSet(), 1u);
  EXPECT_STREQ(sample->Text(), "Sample 3");
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(DataSetTest, GetValueFindsNamedValuesAnywhereBelow) {
  DataSet back(packed_.data(), ULONG(packed_.size()));
  ASSERT_NE(back.GetValue("alpha"), nullptr);
  EXPECT_EQ(*static_cast<int*>(back.GetValue("alpha")), 7);
  ASSERT_NE(back.GetValue("beta"), nullptr);
  EXPECT_EQ(*static_cast<double*>(back.GetValue("beta")), 2.5);
  ASSERT_NE(back.GetValue("label"), nullptr);
  EXPECT_STREQ(*static_cast<char**>(back.GetValue("label")), "abc");
  // The name "gamma" found first, depth first, is not a value; the value further on is.
  ASSERT_NE(back.GetValue("gamma"), nullptr);
  EXPECT_EQ(*static_cast<ULONG*>(back.GetValue("gamma")), 4000000000u);
  for (const char* none : {"missing", "scores", "results", "", "Alpha"})
    EXPECT_EQ(back.GetValue(none), nullptr) << none;
  EXPECT_EQ(back.GetValue(nullptr), nullptr);
}

// A node of a type the set cannot make is passed over with its sub-tree; the rest is read.
TEST_F(DataSetTest, PassesOverNodesItCannotMake) {
  DataType* scalar = new DataType(DT_Scalar, "scalar");
  scalar->AddDataType(named(new DataValueType(1), "hidden"));
  tree_.AddDataType(scalar);
  tree_.AddDataType(named(new DataValueType(true), "after"));
  Bytes packed = zip(tree_);
  DataSet back(packed.data(), ULONG(packed.size()));
  EXPECT_EQ(back.FindDataType("scalar"), nullptr);
  EXPECT_EQ(back.GetValue("hidden"), nullptr);
  ASSERT_NE(back.GetValue("after"), nullptr);
  EXPECT_EQ(*static_cast<bool*>(back.GetValue("after")), true);
  EXPECT_EQ(back.GetNumDataTypeOffspring(), tree_.GetNumDataTypeOffspring() - 2);
  EXPECT_EQ(err_IsError(), nullptr);
}

// A damaged block gives an empty, unnamed set and a declared error, never part of the tree;
// damage to the last leaf shows that the leaves already read are let go again.
TEST_F(DataSetTest, RefusesADamagedBlockWhole) {
  struct Case {
    const char* what;
    const char* node;  // the leaf whose archive block is damaged, or null
    size_t at;         // where in that block
    uint32_t value;
    size_t cut;  // bytes cut from the end of the packed block
    const char* source;
  };
  const Case cases[] = {
      {"vector count beyond the block", "scores", 4, 0x40000000u, 0, "DataSet::DataSet"},
      {"matrix rows beyond the block", "loadings", 4, 0x10000000u, 0, "DataSet::DataSet"},
      {"bit count beyond the block", "excluded", 4, 0x7FFFFFFFu, 0, "DataSet::DataSet"},
      {"last name cut short", nullptr, 0, 0, 1, "DataSet::DataSet"},
      {"entry size below the fixed part", "alpha", SIZE_MAX, 5, 0, "DataType::Unzip"},
      {"table cut short", nullptr, 0, 0, packed_.size() - 30, "DataType::Unzip"},
  };
  for (const Case& c : cases) {
    Bytes bad = packed_;
    if (c.node) {
      TOC* entry = entryNamed(bad, c.node);
      ASSERT_NE(entry, nullptr) << c.what;
      if (c.at == SIZE_MAX)
        entry->size = c.value;
      else
        putU32(bad, entry->dataOffset + c.at, c.value);
    }
    bad.resize(bad.size() - c.cut);
    DataSet back(bad.data(), ULONG(bad.size()));
    EXPECT_EQ(back.GetName(), nullptr) << c.what;
    EXPECT_EQ(back.GetNumDataTypeChildren(), 0u) << c.what;
    EXPECT_EQ(back.GetValue("alpha"), nullptr) << c.what;
    EXPECT_TRUE(declared(c.source)) << c.what;
    err_ClearAll(err_IsError());
  }
  DataSet none(nullptr, 0);
  EXPECT_EQ(none.GetNumDataTypeChildren(), 0u);
  EXPECT_TRUE(declared("DataType::Unzip"));
}

}  // namespace
