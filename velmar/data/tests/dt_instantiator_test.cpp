/*
 * Tests the factory that turns a type field and a data block into a node while a packed tree is
 * read. The samples are archived from live objects, rebuilt through make and archived again, so
 * equal bytes prove that the content was restored. InstantiateLeaf separates two reasons for a
 * null result by its refused flag: a type it does not make, and a known leaf with a bad block. The
 * last test runs the factory inside DataType::Unzip, where that difference decides whether the
 * tree is accepted.
 */
#include "velmar/data/dt_instantiator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "velmar/containers/data_bitmap.h"
#include "velmar/data/data_set.h"
#include "velmar/data/data_value_type.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"
#include "testing/declared_errors.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// The leaf has to produce a block: the pointer is used without a null test, and the leaf that made
// the block frees it.
Bytes archiveOf(DataType& leaf) {
  ULONG size = 0;
  unsigned char* block = leaf.Archive(size);
  Bytes bytes(block, block + size);
  leaf.FreeArchive(block);
  return bytes;
}

// Lays the type out as the four raw bytes in which a packed table stores it, in the machine's byte
// order.
Bytes typeField(uint32_t type) {
  Bytes field(4);
  std::memcpy(field.data(), &type, 4);
  return field;
}

// The reader refers to the caller's bytes without copying them, so the block has to outlive the
// call.
DataType* make(uint32_t type, const Bytes& block) {
  Bytes field = typeField(type);
  BoundedReader in(block.data(), block.size());
  return velmar::DT_Instantiator(field.data(), in);
}

class Instantiator : public ::testing::Test {
 protected:
  void SetUp() override { errors_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(errors_); }
  ULONG errors_ = 0;
};

// One sample of every leaf the instantiator makes, with its archive block.
struct Leaf {
  VarType type;
  Bytes block;
};

// Each sample gets a value that differs from a fresh object, such as bit 7 or cell (2, 3), so a
// leaf that was created but not restored would archive differently.
std::vector<Leaf> sampleLeaves() {
  Vector v(3, 0);
  v.Set(2, 4.5f);
  Matrix m(2, 3);
  m.Set(2, 3, -1.25f);
  DataBitmap b(10, false, 1);
  b.SetBit(7, true);
  MvName n("Sample 12", 0);
  DataValueType d(2.5);
  return {{DT_Vector, archiveOf(v)},
          {DT_Matrix, archiveOf(m)},
          {DT_BitMap, archiveOf(b)},
          {DT_MvName, archiveOf(n)},
          {DT_DataValueType, archiveOf(d)}};
}

TEST_F(Instantiator, MakesEachLeafFromItsBlockWithCountZero) {
  for (const Leaf& leaf : sampleLeaves()) {
    DataType* node = make(leaf.type, leaf.block);
    ASSERT_NE(node, nullptr) << leaf.type;
    EXPECT_EQ(node->GetType(), leaf.type);
    // The node arrives without a reference: whoever takes it either adds it to a tree or, as here,
    // disposes of it with Shake.
    EXPECT_EQ(node->GetRefCount(), 0);
    EXPECT_EQ(archiveOf(*node), leaf.block) << "restored from the block: " << leaf.type;
    node->Shake();
  }
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(Instantiator, MakesAnEmptySetWhateverTheBlock) {
  // The three bytes are no valid data; a set ignores its block, since its name and children come
  // from the table of the packed tree.
  DataType* set = make(DT_DataSet, {1, 2, 3});
  ASSERT_NE(set, nullptr);
  EXPECT_NE(dynamic_cast<DataSet*>(set), nullptr);
  EXPECT_EQ(set->GetName(), nullptr);
  EXPECT_EQ(set->GetNumDataTypeChildren(), 0u);
  EXPECT_EQ(set->GetRefCount(), 0);
  set->Shake();
}

TEST_F(Instantiator, AnswersNullForTypesItDoesNotMake) {
  Bytes block = sampleLeaves()[0].block;
  for (uint32_t type : {uint32_t(DT_None), uint32_t(DT_Scalar), uint32_t(DT_TextString),
                        uint32_t(DT_Any), 0xFFFFFFFFu}) {
    // Starts as true, so the false checked below must have been written by the call.
    bool refused = true;
    Bytes field = typeField(type);
    BoundedReader in(block.data(), block.size());
    EXPECT_EQ(velmar::InstantiateLeaf(field.data(), in, refused), nullptr) << type;
    EXPECT_FALSE(refused) << type;
  }
  BoundedReader none(nullptr, 0);
  // A null type field is answered like an unknown type: no node and no error.
  EXPECT_EQ(velmar::DT_Instantiator(nullptr, none), nullptr);
  EXPECT_EQ(err_IsError(), nullptr);
}

// A leaf is made whole or not at all: a block cut short, or no block, is refused with the
// leaf's own error and no node.
TEST_F(Instantiator, RefusesALeafWhoseBlockIsShort) {
  for (const Leaf& leaf : sampleLeaves()) {
    // Tries no block at all and a block short of its last byte, the two ends of the range of short
    // blocks.
    for (size_t keep : {size_t(0), leaf.block.size() - 1}) {
      Bytes cut(leaf.block.begin(), leaf.block.begin() + keep);
      bool refused = false;
      Bytes field = typeField(leaf.type);
      BoundedReader in(cut.data(), cut.size());
      EXPECT_EQ(velmar::InstantiateLeaf(field.data(), in, refused), nullptr) << leaf.type << " " << keep;
      EXPECT_TRUE(refused);
      EXPECT_NE(err_IsError(), nullptr) << leaf.type << " " << keep;
      // Emptied after each attempt, otherwise a leaf that failed silently would pass on the error
      // of the one before.
      err_ClearAll(err_IsError());
    }
  }
}

Bytes fromHex(const std::string& hex) {
  Bytes bytes;
  // A last digit without a partner is dropped, because the loop asks for two characters.
  for (size_t at = 0; at + 1 < hex.size(); at += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(at, 2), nullptr, 16)));
  return bytes;
}

// A set "one" holding the vector "leaf", whose block claims 16777212 cells in 16 bytes. Passing
// the refused leaf over as if its type were unknown would read a set that lost its leaf, so the
// tree is refused whole and the node it was read into keeps its name and children.
TEST_F(Instantiator, ATreeWithARefusedLeafIsRefusedWhole) {
  const std::string tree =
      "1e000000000000000000000001000000001d000000000000006f6e6500001f000000010000000000000000570000"
      "0002000000000000006c6561660000000000000000000000000000000000000000000000000000000004000000";
  const std::string cells = "0100000000000000000000bf0000803f0000204000008040";
  // Both runs use the same bytes except for the cell count. 04000000 is 4 with the lowest byte
  // first and fits the 16 bytes of cells, so that run shows that the count alone causes the
  // refusal.
  for (const char* count : {"fcffff00", "04000000"}) {
    Bytes packed = fromHex(tree + count + cells);
    DataType root(DT_DataSet, "before");
    bool sound = std::string(count) == "04000000";
    EXPECT_EQ(root.Unzip(packed.data(), ULONG(packed.size()), velmar::DT_Instantiator), sound) << count;
    EXPECT_STREQ(root.GetName(), sound ? "one" : "before");
    ASSERT_EQ(root.GetNumDataTypeChildren(), sound ? 1u : 0u);
    if (sound) {
      auto* leaf = dynamic_cast<Vector*>(root.FindDataType("leaf"));
      ASSERT_NE(leaf, nullptr);
      EXPECT_EQ(leaf->Size(), 4u);
      EXPECT_EQ(leaf->Get(4), 4.0f);
      EXPECT_EQ(err_IsError(), nullptr);
      // The sound block left no error, so the checks on errors below do not apply to it.
      continue;
    }
    std::string source;
    // Errors come back newest first: the leaf fails and records its error, then Unzip adds its
    // own, so Unzip is taken before Vector.
    EXPECT_EQ(testkit::TakeError(&source), kDataTypeErrPacked);
    EXPECT_EQ(source, "DataType::Unzip");
    EXPECT_EQ(testkit::TakeError(&source), 20871u);
    EXPECT_EQ(source, "Vector::Restore (BoundedReader &)");
  }
}

}  // namespace
