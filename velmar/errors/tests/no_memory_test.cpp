#include "velmar/errors/no_memory.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/declared_error_test.h"
#include "velmar/containers/buffer.h"
#include "velmar/containers/list.h"
#include "velmar/data/data_type.h"
#include "velmar/data/dt_instantiator.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Exhaustion is armed only around the call under test, so gtest's own allocations are spared.
class NoMemory : public testkit::DeclaredErrorTest {
 protected:
  void TearDown() override {
    i_exhaust_off();
    DeclaredErrorTest::TearDown();
  }
};

std::vector<unsigned char> archiveOf(DataType& leaf) {
  ULONG size = 0;
  unsigned char* block = leaf.Archive(size);
  std::vector<unsigned char> bytes(block, block + size);
  leaf.FreeArchive(block);
  return bytes;
}

TEST_F(NoMemory, BufferGrowthIsRefusedAndKeepsItsItems) {
  Buffer<ULONG> buffer(2, 0, 0);
  buffer[0] = 7;
  i_exhaust_after(0);
  EXPECT_FALSE(buffer.Resize(5000));
  i_exhaust_off();
  EXPECT_EQ(buffer.Size(), 2u);
  EXPECT_EQ(buffer[0], 7u);
}

TEST_F(NoMemory, RecordReadOfALeafIsRefused) {
  Matrix source(2, 3, true);
  source.Set(1, 1, 4.0f);
  std::vector<unsigned char> block = archiveOf(source);
  uint32_t type = DT_Matrix;
  const auto* field = reinterpret_cast<const unsigned char*>(&type);
  // With no room for the object, then with room for the object but not its cells.
  for (ULONG allowed : {0u, 1u}) {
    BoundedReader in(block.data(), block.size());
    bool refused = false;
    i_exhaust_after(allowed);
    EXPECT_EQ(velmar::InstantiateLeaf(field, in, refused), nullptr) << allowed;
    i_exhaust_off();
    EXPECT_TRUE(refused) << allowed;
    EXPECT_EQ(testkit::TakeError(), kMsgTagRefMalloc) << allowed;
    err_ClearAll(err_IsError());
  }
}

TEST_F(NoMemory, NameListSplitIsRefusedAndKeepsTheList) {
  MvNames names(3, ULONG(0));
  names.Set(ULONG(0), "a");
  names.Set(ULONG(1), "b");
  names.Set(ULONG(2), "c");
  i_exhaust_after(0);
  EXPECT_EQ(names.Split(1), nullptr);
  i_exhaust_off();
  EXPECT_EQ(testkit::TakeError(), kMsgTagRefMalloc);
  EXPECT_EQ(names.Size(), 3u);
}

TEST_F(NoMemory, TreeEnumerationAnswersNullInsteadOfCrashing) {
  DataType root(DT_Matrix);
  ULONG counter = 0;
  i_exhaust_after(0);
  EXPECT_EQ(root.EnumerateDataTypes(nullptr, DT_Matrix, 0, counter, 0), nullptr);
  i_exhaust_off();
  EXPECT_EQ(testkit::TakeError(), kMsgTagRefMalloc);
}

// A vector whose matrix finds no memory is empty and refuses to grow, instead of taking a
// reference on a null matrix.
TEST_F(NoMemory, AVectorWithoutItsMatrixIsEmptyAndRefusesGrowth) {
  i_exhaust_after(1);  // the vector itself, then nothing
  Vector* v = new Vector;
  i_exhaust_off();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(testkit::TakeError(), kMsgTagRefMalloc);
  EXPECT_EQ(v->Size(), 0u);
  EXPECT_FALSE(v->Resize(3));
  EXPECT_EQ(v->Get(1), kMissingFloat);
  EXPECT_EQ(v->Sum(), 0.0);
  delete v;
}

}  // namespace
