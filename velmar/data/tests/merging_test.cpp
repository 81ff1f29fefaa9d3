/*
 * Tests an object that holds new data to be merged into an existing set, as X, C and Y blocks with
 * their names. One constructor splits a table by column counts and copies the cells; another wraps
 * existing stores and shares them. The remaining test gives the size of the old set and checks
 * what size the merge in either direction would have.
 */
#include "velmar/data/merging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "velmar/numerics/matrix.h"
#include "velmar/data/mv_names.h"

namespace {

// Cell (c, r) of the source holds 10 c + r, so every copied cell shows where it came from.
Matrix* table(ULONG cols, ULONG rows) {
  // The table is returned with one reference, which the caller releases. Cell (4, 2) holds 42, and
  // rows up to 9 keep the two digits apart.
  auto* m = new Matrix(cols, rows);
  for (ULONG c = 1; c <= cols; ++c)
    for (ULONG r = 1; r <= rows; ++r) m->Set(c, r, float(10 * c + r));
  m->AddRef();
  return m;
}

std::vector<float> cells(Matrix* m) {
  // Lists column by column, so two columns of three rows come out as 11, 12, 13, 21, 22, 23.
  std::vector<float> out;
  for (ULONG c = 1; c <= m->GetCols(); ++c)
    for (ULONG r = 1; r <= m->GetRows(); ++r) out.push_back(m->Get(c, r));
  return out;
}

std::string names(MvNames* n) {
  std::string out;
  // Runs from the list's own base index, as the lists compared here start at 0 or at 1.
  for (ULONG i = n->GetBaseIndex(); i < n->GetBaseIndex() + n->Size(); ++i) out += std::string(n->Ref(i)) + ",";
  return out;
}

TEST(Merging, SplitsOneTableIntoItsThreeBlocks) {
  Matrix* data = table(5, 3);
  auto* variables = new MvNames(5, 1);
  variables->SetNumberRange(1, 5, "v", "");
  variables->AddRef();
  auto* samples = new MvNames(3, 1);
  samples->AddRef();
  {
    Merging m(data, samples, variables, 2, 1, 2, MergeVariables);
    EXPECT_EQ(m.GetKind(), INFO_MERGING);
    // The widths 2, 1 and 2 cut the five columns into 1 to 2, 3, and 4 to 5.
    EXPECT_EQ(cells(m.GetMergeXData()), (std::vector<float>{11, 12, 13, 21, 22, 23}));
    EXPECT_EQ(cells(m.GetMergeCData()), (std::vector<float>{31, 32, 33}));
    EXPECT_EQ(cells(m.GetMergeYData()), (std::vector<float>{41, 42, 43, 51, 52, 53}));
    EXPECT_EQ(names(m.GetXVariableNames()), "v1,v2,");
    // The variable names are new lists starting at 0 although the source starts at 1; the sample
    // names are the caller's own list with one more reference.
    EXPECT_EQ(m.GetXVariableNames()->GetBaseIndex(), 0u);
    EXPECT_EQ(names(m.GetCVariableNames()), "v3,");
    EXPECT_EQ(names(m.GetYVariableNames()), "v4,v5,");
    EXPECT_EQ(m.GetSampleNames(), samples);
    EXPECT_EQ(samples->GetRefCount(), 2);
    EXPECT_EQ(m.GetDirection(), MergeVariables);
    EXPECT_EQ(m.GetSampleCount(), 3u);
    data->Set(1, 1, -1);  // the blocks are copies
    EXPECT_EQ(m.GetMergeXData()->Get(1, 1), 11);
    EXPECT_EQ(data->GetRefCount(), 1);
  }
  EXPECT_EQ(samples->GetRefCount(), 1);

  // 2 + 1 + 1 does not cover the five columns, so the object stays empty. Even the direction
  // passed in is not kept.
  Merging bad(data, samples, variables, 2, 1, 1, MergeVariables);
  ULONG x = 9, c = 9, y = 9;
  bad.GetVariableCounts(x, c, y);
  EXPECT_EQ(x + c + y, 0u);
  EXPECT_EQ(bad.GetSampleCount(), 0u);
  EXPECT_EQ(bad.GetSampleNames(), nullptr);
  EXPECT_EQ(bad.GetDirection(), MergeSamples);

  // A block of width 0 is null and not an empty matrix, and without source names a block has none.
  Merging unnamed(data, nullptr, nullptr, 0, 5, 0, MergeSamples);
  EXPECT_EQ(unnamed.GetMergeXData(), nullptr);
  EXPECT_EQ(unnamed.GetCVariableNames(), nullptr);
  EXPECT_EQ(unnamed.GetMergeCData()->GetCols(), 5u);
  data->Release();
  variables->Release();
  samples->Release();
}

TEST(Merging, SizesAfterTheMerge) {
  struct Case {
    ULONG nx, nc, ny, rows;
    int direction;
    ULONG x, c, y, samples;
  } cases[] = {
      {4, 1, 0, 6, MergeSamples, 4, 1, 0, 16},
      {4, 1, 0, 6, MergeVariables, 8, 2, 0, 10},
      {2, 0, 0, 10, MergeVariables, 6, 1, 0, 10},
      {2, 0, 0, 10, MergeSamples, 4, 1, 0, 20},
      {6, 0, 3, 4, MergeSamples, 6, 1, 3, 14},
      {0, 0, 1, 12, MergeVariables, 4, 1, 1, 12},
      {4, 1, 0, 6, 7, 99, 99, 99, 99},  // neither direction: outputs untouched
  };
  for (const Case& k : cases) {
    Matrix* data = table(k.nx + k.nc + k.ny, k.rows);
    Merging m(data, nullptr, nullptr, k.nx, k.nc, k.ny, static_cast<MergeDir>(k.direction));
    // The old set has 4 X, 1 C and 0 Y variables and 10 samples. Merging samples adds the rows and
    // takes the larger width per block: 6, 0, 3 with 4 rows gives 6, 1, 3 with 14. Merging
    // variables adds the widths and takes the larger row count: 0, 0, 1 with 12 rows gives 4, 1, 1
    // with 12.
    m.SetOldDataParams(4, 1, 0, 10);
    ULONG ox, oc, oy, os;
    m.GetOldDataParams(ox, oc, oy, os);
    EXPECT_EQ((std::vector<ULONG>{ox, oc, oy, os}), (std::vector<ULONG>{4, 1, 0, 10}));
    ULONG x = 99, c = 99, y = 99, samples = 99;
    m.GetNewDataParams(x, c, y, samples);
    EXPECT_EQ((std::vector<ULONG>{x, c, y, samples}), (std::vector<ULONG>{k.x, k.c, k.y, k.samples}))
        << k.nx << " " << k.nc << " " << k.ny << " rows " << k.rows << " direction " << k.direction;
    data->Release();
  }
}

TEST(Merging, BlocksOverStoresShareThemAndCopyTheirNames) {
  auto* y = new NVectorFloat(2, 2, 7);
  // A tag of the test's own keeps each store alive after the merging object is gone; it is handed
  // back at the end.
  ULONG yTag = y->Tag();
  auto* sampleStore = new NStringChar(1, 7);
  ULONG sampleTag = sampleStore->Tag();
  sampleStore->Set("s1", 0);
  auto* xNames = new NStringChar(1, 3);  // without an X block: ignored
  ULONG xTag = xNames->Tag();
  {
    Merging m(nullptr, nullptr, y, sampleStore, xNames, nullptr, nullptr, MergeSamples);
    EXPECT_EQ(m.GetMergeXData(), nullptr);
    EXPECT_EQ(m.GetMergeCData(), nullptr);
    EXPECT_EQ(m.GetXVariableNames(), nullptr);
    EXPECT_EQ(m.GetMergeYData()->ShareData(), y);
    EXPECT_EQ(m.GetSampleCount(), 7u);
    EXPECT_EQ(m.GetSampleNames()->GetBaseIndex(), 1u);
    // Position 0 of the store becomes name 1, because the copied list starts at 1.
    EXPECT_STREQ(m.GetSampleNames()->Ref(1), "s1");
    EXPECT_NE(m.GetSampleNames()->SharedData(), sampleStore);
  }
  Merging namesOnly(nullptr, nullptr, nullptr, sampleStore, nullptr, nullptr, nullptr, MergeVariables);
  // With no data blocks the number of samples comes from the sample names.
  EXPECT_EQ(namesOnly.GetSampleCount(), 7u);
  y->UnTag(yTag);
  sampleStore->UnTag(sampleTag);
  xNames->UnTag(xTag);
}

}  // namespace
