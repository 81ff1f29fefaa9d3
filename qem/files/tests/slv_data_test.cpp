/*
 * Checks SlvData, a matrix with variable names, sample names and counts of independent, class and
 * dependent columns. The tests cover sorting columns into those blocks by the marks on their
 * names, default names and values, how the counts follow the matrix, and packing everything into a
 * global memory block. Small helpers turn vectors into matrices and name lists and back, so that
 * expected results can be written as literals, column by column.
 */
#include "qem/files/slv_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "testing/declared_error_test.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

using Columns = std::vector<std::vector<float>>;

// The outer vector holds columns and the first one sets the row count. Indexes shift from 0 to 1
// on the way in.
Matrix* matrixOf(const Columns& cols) {
  auto* m = new Matrix(ULONG(cols.size()), cols.empty() ? 0 : ULONG(cols[0].size()));
  for (ULONG c = 0; c < cols.size(); ++c)
    for (ULONG r = 0; r < cols[c].size(); ++r) m->Set(c + 1, r + 1, cols[c][r]);
  return m;
}

MvNames* namesOf(const std::vector<std::string>& texts) {
  auto* n = new MvNames(ULONG(texts.size()), 1);
  for (ULONG i = 0; i < texts.size(); ++i) n->Set(i + 1, texts[i].c_str());
  return n;
}

// A null list gives an empty vector, the same as a list without names.
std::vector<std::string> textsOf(MvNames* n) {
  std::vector<std::string> out;
  for (ULONG i = 0; n && i < n->Size(); ++i) out.push_back(n->Ref(n->GetBaseIndex() + i));
  return out;
}

Columns columnsOf(Matrix* m) {
  Columns out(m->GetCols());
  for (ULONG c = 0; c < m->GetCols(); ++c)
    for (ULONG r = 0; r < m->GetRows(); ++r) out[c].push_back(m->Get(c + 1, r + 1));
  return out;
}

// Keeps one reference for the length of a test, so the data is released even when an ASSERT leaves
// early. The member's initializer runs before the constructor body, although it stands at the end.
// Without samples the sample names are not set at all.
struct Holder {
  Holder(const Columns& cols, const std::vector<std::string>& vars, const std::vector<std::string>& samples) {
    data->AddRef();
    data->SetData(matrixOf(cols), false);
    data->SetVariableNames(namesOf(vars), false);
    if (!samples.empty()) data->SetSampleNames(namesOf(samples), false);
  }
  ~Holder() { data->Release(); }
  SlvData* operator->() { return data; }
  SlvData* data = new SlvData;
};

class SlvDataTest : public testkit::DeclaredErrorTest {};

TEST_F(SlvDataTest, PartitionOrdersColumnsStablyAndStripsMarks) {
  // The marks give the order a, b, c, y, and each column's values must travel with its name: y's
  // 10, 20 end up last.
  Holder d({{1, 2}, {10, 20}, {3, 1}, {4, 5}}, {"a", "$y", "*c", "b"}, {});
  ASSERT_TRUE(d->PartitionVariables());
  EXPECT_EQ(textsOf(d->GetVariableNames()), (std::vector<std::string>{"a", "b", "c", "y"}));
  EXPECT_EQ(columnsOf(d->GetData()), (Columns{{1, 2}, {4, 5}, {3, 1}, {10, 20}}));
  EXPECT_EQ(d->GetNumIndepVars(), 2u);
  EXPECT_EQ(d->GetNumClassVars(), 1u);
  EXPECT_EQ(d->GetNumDepVars(), 1u);

  // Several of each mark keep their own order within their block.
  Holder e({{1}, {2}, {3}, {4}, {5}, {6}}, {"$y1", "*c1", "x1", "$y2", "*c2", "x2"}, {});
  ASSERT_TRUE(e->PartitionVariables());
  EXPECT_EQ(textsOf(e->GetVariableNames()), (std::vector<std::string>{"x1", "x2", "c1", "c2", "y1", "y2"}));
  EXPECT_EQ(columnsOf(e->GetData()), (Columns{{3}, {6}, {2}, {5}, {1}, {4}}));
}

TEST_F(SlvDataTest, ClassColumnsKeepOnlySmallIntegers) {
  // In the class column 2.5 is no integer and 40000 and -40000 are too large, so these come out as
  // 1e38f, while -32767 and 3 stay. The plain column keeps its 2.5 and 40000 and moves to the
  // front.
  Holder d({{2.5f, 40000, -32767, 3, -40000, 1e38f}, {2.5f, 40000, 1, 1, 1, 1}}, {"*c", "x"}, {});
  ASSERT_TRUE(d->PartitionVariables());
  EXPECT_EQ(columnsOf(d->GetData()),
            (Columns{{2.5f, 40000, 1, 1, 1, 1}, {1e38f, 1e38f, -32767, 3, 1e38f, 1e38f}}));
}

TEST_F(SlvDataTest, TagThenPartitionIsTheIdentity) {
  Holder d({{1}, {2}, {3}, {4}}, {"a", "b", "c", "y"}, {});
  d->SetNumVars(2, 1, 1);
  // With false the unmarked names stay as they are. With true the counts 2, 1, 1 decide which
  // names get a mark, and partitioning then reads the counts back from those marks.
  ASSERT_TRUE(d->TagVariables(false));
  EXPECT_EQ(textsOf(d->GetVariableNames()), (std::vector<std::string>{"a", "b", "c", "y"}));
  ASSERT_TRUE(d->TagVariables(true));
  EXPECT_EQ(textsOf(d->GetVariableNames()), (std::vector<std::string>{"a", "b", "*c", "$y"}));
  ASSERT_TRUE(d->PartitionVariables());
  EXPECT_EQ(textsOf(d->GetVariableNames()), (std::vector<std::string>{"a", "b", "c", "y"}));
  EXPECT_EQ(columnsOf(d->GetData()), (Columns{{1}, {2}, {3}, {4}}));
  EXPECT_EQ(d->GetNumClassVars(), 1u);
  EXPECT_EQ(d->GetNumDepVars(), 1u);
}

TEST_F(SlvDataTest, DefaultNamesAndBlankChecks) {
  Holder d({{1, 2}, {3, 4}, {5, 6}}, {}, {});
  d->SetVariableNames(nullptr, false);
  EXPECT_TRUE(d->AreVariableNamesBlank());
  EXPECT_TRUE(d->AreSampleNamesBlank());
  ASSERT_TRUE(d->SetDefaultColNames(nullptr, 0));
  EXPECT_EQ(textsOf(d->GetVariableNames()), (std::vector<std::string>{"var1", "var2", "var3"}));
  // The number is the first position to rename, counted from 1, so var1 stays and the new names
  // carry their own positions, w2 and w3. A null prefix falls back to var for columns and smp for
  // rows.
  ASSERT_TRUE(d->SetDefaultColNames("w", 2));
  EXPECT_EQ(textsOf(d->GetVariableNames()), (std::vector<std::string>{"var1", "w2", "w3"}));
  ASSERT_TRUE(d->SetDefaultRowNames(nullptr, 0));
  EXPECT_EQ(textsOf(d->GetSampleNames()), (std::vector<std::string>{"smp1", "smp2"}));
  EXPECT_FALSE(d->AreVariableNamesBlank());

  Holder blank({{1}}, {""}, {""});
  EXPECT_TRUE(blank->AreVariableNamesBlank());
  EXPECT_TRUE(blank->AreSampleNamesBlank());
}

TEST_F(SlvDataTest, DimensionsFollowTheMatrix) {
  Holder d({{1}, {2}, {3}, {4}}, {"a", "b", "c", "d"}, {});
  d->SetNumVars(2, 1, 1);
  // 2 + 1 + 1 matches the four columns, so the counts stay.
  d->SetDimensions();
  EXPECT_EQ(d->GetNumClassVars(), 1u);
  // Three columns no longer fit the old counts, so all of them become independent: 3, 0, 0.
  d->SetData(matrixOf({{1, 2}, {3, 4}, {5, 6}}), false);
  EXPECT_EQ(d->GetNumColumns(), 3u);
  EXPECT_EQ(d->GetNumRows(), 2u);
  EXPECT_EQ(d->GetNumIndepVars(), 3u);
  EXPECT_EQ(d->GetNumClassVars(), 0u);
  d->SetData(nullptr, false);
  EXPECT_EQ(d->GetNumColumns() + d->GetNumRows() + d->GetNumIndepVars(), 0u);

  SlvData fresh;
  fresh.SetNumVars(2, 0, 1);
  fresh.SetDimensions();
  // Without a matrix there is nothing to count.
  EXPECT_EQ(fresh.GetNumIndepVars(), 0u);
}

TEST_F(SlvDataTest, DefaultValuesFillOrMakeTheMatrix) {
  Holder d({{1, 2}, {3, 4}}, {"a", "b"}, {});
  ASSERT_TRUE(d->SetDefaultValues(7));
  EXPECT_EQ(columnsOf(d->GetData()), (Columns{{7, 7}, {7, 7}}));
}

TEST_F(SlvDataTest, TreatNamesMakesSeparatorsSafeAndBack) {
  // Spaces become \x02 and commas \x03, in sample names as well, and the call with false turns
  // them back. The expected literals are split because the hex escape would otherwise take in the
  // b or c after it.
  Holder d({{1}, {2}, {3}}, {"a b,c", "", "plain"}, {"s 1"});
  d->TreatNames(true);
  EXPECT_EQ(textsOf(d->GetVariableNames()), (std::vector<std::string>{"a\x02"
                                                                      "b\x03"
                                                                      "c",
                                                                      "\x02", "plain"}));
  EXPECT_EQ(textsOf(d->GetSampleNames()), (std::vector<std::string>{"s\x02"
                                                                    "1"}));
  d->TreatNames(false);
  EXPECT_EQ(textsOf(d->GetVariableNames()), (std::vector<std::string>{"a b,c", " ", "plain"}));
  EXPECT_EQ(textsOf(d->GetSampleNames()), (std::vector<std::string>{"s 1"}));
}

TEST_F(SlvDataTest, CopiesAreSizedAndIndependent) {
  // Two variable names for three columns and three sample names for two rows: the copies are sized
  // by the matrix and not by the lists.
  Holder d({{1, 2}, {3, 4}, {5, 6}}, {"a", "b"}, {"s1", "s2", "s3"});
  MvNames* vars = d->GetVariableNames(true);
  MvNames* samples = d->GetSampleNames(true);
  Matrix* m = d->GetData(true);
  ASSERT_TRUE(vars && samples && m);
  EXPECT_EQ(vars->Size(), 3u);     // the matrix's columns
  EXPECT_EQ(samples->Size(), 2u);  // the matrix's rows
  // Writing to the copy must not reach the original, whose cell stays 1.
  m->Set(1, 1, 99);
  EXPECT_EQ(d->GetData()->Get(1, 1), 1.0f);
  for (RefClass* o : {static_cast<RefClass*>(vars), static_cast<RefClass*>(samples), static_cast<RefClass*>(m)})
    o->Shake();
}

// The block's words, read plainly.
std::vector<uint32_t> wordsAt(const unsigned char* p, std::initializer_list<size_t> offsets) {
  std::vector<uint32_t> out;
  for (size_t o : offsets) {
    uint32_t w;
    std::memcpy(&w, p + o, 4);
    out.push_back(w);
  }
  return out;
}

TEST_F(SlvDataTest, GlobalBlockRoundTrip) {
  Holder d({{1, 2}, {3, 4}, {5, 6}}, {"a", "*c", "$y"}, {"s1", "s2"});
  d->SetNumVars(1, 1, 1);
  d->SetReserved(0xA5A5F00D);
  HGLOBAL block = d->GlobalArchive();
  ASSERT_TRUE(block);
  // The matrix size is at 24 with its bytes from 28, the size of the variable names at 60 with
  // theirs from 64, the reserved word at 76, and the size of the sample names at 80.
  auto* p = static_cast<unsigned char*>(GlobalLock(block));
  // matrix 8 + 4 * 6 = 32 bytes; names 4 + "a" "*c" "$y" = 4 + 2 + 3 + 3 = 12; samples 4 + 3 + 3 = 10.
  EXPECT_EQ(wordsAt(p, {0, 4, 8, 12, 16, 20, 24, 60, 76, 80}),
            (std::vector<uint32_t>{32 + 12 + 10 + 40, 3, 2, 1, 1, 1, 32, 12, 0xA5A5F00D, 10}));
  // Ten four-byte words, 40 bytes in all, plus the archives of 32, 12 and 10 bytes.
  EXPECT_EQ(GlobalSize(block), 94u);
  GlobalUnlock(block);

  SlvData back(block);
  // Freed before anything is read back, so the restored object must hold its own copies.
  GlobalFree(block);
  EXPECT_EQ(back.GetNumColumns(), 3u);
  EXPECT_EQ(back.GetNumRows(), 2u);
  EXPECT_EQ(back.GetNumIndepVars() * 100 + back.GetNumClassVars() * 10 + back.GetNumDepVars(), 111u);
  EXPECT_EQ(back.GetReserved(), 0xA5A5F00Du);
  ASSERT_TRUE(back.GetData());
  EXPECT_EQ(columnsOf(back.GetData()), (Columns{{1, 2}, {3, 4}, {5, 6}}));
  // Restoring keeps the marks; taking them off is left to partitioning.
  EXPECT_EQ(textsOf(back.GetVariableNames()), (std::vector<std::string>{"a", "*c", "$y"}));
  EXPECT_EQ(textsOf(back.GetSampleNames()), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(back.GetVariableNames()->GetBaseIndex(), 1u);
}

TEST_F(SlvDataTest, GlobalBlockWithSizesBeyondItsTotalIsRefused) {
  Holder d({{1, 2}, {3, 4}}, {"a", "b"}, {"s1", "s2"});
  HGLOBAL good = d->GlobalArchive();
  ASSERT_TRUE(good);
  SIZE_T size = GlobalSize(good);
  const auto* src = static_cast<const unsigned char*>(GlobalLock(good));
  std::vector<unsigned char> bytes(src, src + size);
  GlobalUnlock(good);
  GlobalFree(good);
  // The matrix archive is 8 + 4 * 4 = 24 bytes and the variable names 4 + 2 + 2 = 8, which puts
  // the three size words at 24, 52 and 68.
  uint32_t m = 24, v = 4 + 2 + 2;
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  } cases[] = {
      {"m", 24, 1000},
      {"v", 28 + m, 1000},
      {"s", 36 + m + v, 1000},
      {"total below the fixed part", 0, 39},
      {"total beyond the block", 0, uint32_t(size + 1)},
      {"total short of the archives", 0, uint32_t(size - 1)},
      {"counts beyond the columns", 12, 5},
  };
  // Each round damages one word of a fresh copy. A total of 39 is one below the fixed 40 bytes,
  // and a count of 5 exceeds the two columns.
  for (const Case& c : cases) {
    std::vector<unsigned char> bad = bytes;
    std::memcpy(bad.data() + c.offset, &c.value, 4);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bad.size());
    std::memcpy(GlobalLock(block), bad.data(), bad.size());
    GlobalUnlock(block);
    Holder target({{9}}, {"kept"}, {"k"});
    EXPECT_FALSE(target->GlobalRestore(block)) << c.what;
    // Errors are cleared at the end of each round, so the one found here comes from the current
    // case.
    EXPECT_NE(testkit::NewestError(), 0u) << c.what;
    EXPECT_EQ(textsOf(target->GetVariableNames()), (std::vector<std::string>{"kept"})) << c.what;
    EXPECT_EQ(columnsOf(target->GetData()), (Columns{{9}})) << c.what;
    GlobalFree(block);
    while (void* e = err_IsError()) err_Clear(e);
  }
}

}  // namespace
