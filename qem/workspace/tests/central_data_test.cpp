/*
 * Checks how CentralData, which holds the matrix, the names, the X, class and Y counts and the
 * active class, rewrites itself in answer to broadcasts. A test typically fills a small table,
 * sends a verb with a payload such as a Mapping or a Merging, and compares the outcome with a
 * hand-made result. Since a cell's value tells its original column and row, a moved cell can be
 * traced to its origin. Failing payloads go through the hub and must leave the table as it was,
 * with an error declared. The setters and the maps of empty cells are checked directly.
 */
#include "qem/workspace/central_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/tests/qem_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/merging.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

using Column = std::vector<float>;
using Names = std::vector<std::string>;
constexpr float M = kMissingValue;
constexpr ULONG kRows = 6;

// Cell (c, r) of the starting table is 10 c + r, so every column is told apart by its values.
Column original(ULONG c) {
  Column v(kRows);
  for (ULONG r = 1; r <= kRows; ++r) v[r - 1] = float(10 * c + r);
  return v;
}
Column missing(ULONG rows = kRows) { return Column(rows, M); }

MvNames* namesOf(const Names& texts) {
  // Names count from 1, like the table's columns and rows, while the vector counts from 0.
  MvNames* n = new MvNames(static_cast<ULONG>(texts.size()), 1);
  for (ULONG k = 0; k < texts.size(); ++k) n->Set(k + 1, texts[k].c_str());
  return n;
}

Names read(MvNames* names) {
  Names out;
  for (ULONG k = 0; names && k < names->Size(); ++k) out.emplace_back(names->Ref(names->GetBaseIndex() + k));
  return out;
}

// What an entry means depends on the verb. For deletes and inserts, entry i is the new position of
// old item i; for reorders, it is the old item that moves to position i. So {4, 1, 2, 3} as a
// reorder puts old column 4 first.
Mapping* mapOf(const std::vector<ULONG>& entries) {
  std::vector<UINT> e(entries.begin(), entries.end());
  return new Mapping(static_cast<UINT>(e.size()), e.data(), 1);
}

class CentralDataTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    table_ = new CentralData;
    table_->AddRef();
    // Connects the table to the hub so that the failure test can reach it by broadcast; send
    // bypasses the hub.
    table_->Subscribe(qemLibraryState().hub);
  }
  void TearDown() override {
    for (RefClass* o : held_) o->Release();
    table_->Release();
    QemFixture::TearDown();
  }

  // A 6 x 4 table: X a, b; class k (active); Y y.
  void fillTable(ULONG x = 2, ULONG c = 1, ULONG y = 1, ULONG active = 1) {
    // At most 4, since there are four names to take from. Names go by position and not by block:
    // with 0 X and 3 class columns, a, b and k are the classes.
    ULONG cols = x + c + y;
    Matrix* m = new Matrix(cols, kRows);
    for (ULONG col = 1; col <= cols; ++col)
      for (ULONG r = 1; r <= kRows; ++r) m->Set(col, r, original(col)[r - 1]);
    Names all = {"a", "b", "k", "y"};
    Names smp;
    for (ULONG r = 1; r <= kRows; ++r) smp.push_back("s" + std::to_string(r));
    table_->Reset();
    // The matrix goes first because a name list is refused unless its length fits the columns. The
    // counts come before the active class because a class number beyond the count is refused.
    ASSERT_TRUE(table_->SetMatrix(m));
    ASSERT_TRUE(table_->SetVarNames(namesOf(Names(all.begin(), all.begin() + cols))));
    ASSERT_TRUE(table_->SetSampleNames(namesOf(smp)));
    ASSERT_TRUE(table_->SetVarCounts(x, c, y));
    ASSERT_TRUE(table_->SetActiveClass(active));
  }

  void expectTable(const std::vector<Column>& cols, const Names& names, ULONG x, ULONG c, ULONG y, ULONG active) {
    Matrix* m = table_->GetMatrix();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetCols(), cols.size());
    for (ULONG col = 1; col <= cols.size(); ++col) {
      ASSERT_EQ(m->GetRows(), cols[col - 1].size());
      for (ULONG r = 1; r <= m->GetRows(); ++r) EXPECT_EQ(m->Get(col, r), cols[col - 1][r - 1]) << col << "," << r;
    }
    EXPECT_EQ(read(table_->GetVarNames()), names);
    EXPECT_EQ(table_->GetNumIndepVars(), x);
    EXPECT_EQ(table_->GetNumClassVars(), c);
    EXPECT_EQ(table_->GetNumDepVars(), y);
    EXPECT_EQ(table_->GetActiveClass(), active);
    // After send, which clears the flag first, a true value means that the broadcast itself marked
    // the table.
    EXPECT_TRUE(table_->IsChanged());
  }

  ULONG send(BROADCAST_VERB verb, RefClass* payload) {
    // A new payload starts without a reference. This one keeps it alive during Receive, and the
    // Release destroys it unless something else holds it, so callers must not use it afterwards.
    payload->AddRef();
    table_->SetChanged(false);
    ULONG answer = table_->Receive(verb, payload);
    payload->Release();
    return answer;
  }

  // Objects a packet reads but does not keep stay alive until the test ends.
  template <class T>
  T* keep(T* object) {
    object->AddRef();
    held_.push_back(object);
    return object;
  }

  CentralData* table_ = nullptr;
  std::vector<RefClass*> held_;
};

TEST_F(CentralDataTest, ShapeBroadcastsRewriteTheTable) {
  struct Case {
    const char* what;
    ULONG x, c, y;  // the starting blocks (active class 1 when there is one)
    BROADCAST_VERB verb;
    // An insert map may carry one entry more than the table has columns. It gives the last
    // position of the grown table, so {1, 2, 3} on two columns appends a third.
    std::vector<ULONG> map;
    // The new X, class and Y counts for a reorder; left empty, the map gets no divisions.
    std::vector<ULONG> divisions;
    std::vector<Column> cols;
    Names names;
    ULONG nx, nc, ny, active;
  };
  // Inserted columns are empty, are named after their new position and join the block of the
  // column they precede. In the second case old column 3 moves to 5, so the class block grows from
  // 1 to 3 and the active variable becomes class 3. The active class follows its column in
  // reorders too: in the fifth case k lands in column 4, behind two X columns and one class, and
  // so becomes class 2.
  const std::vector<Case> cases = {
      {"delete the active class column", 2, 1, 1, BCV_COLUMNS_DELETED, {1, 2, kMappingDropped, 3}, {},
       {original(1), original(2), original(4)}, {"a", "b", "y"}, 2, 0, 1, 0},
      {"insert two before column 3", 2, 1, 1, BCV_COLUMNS_INSERTED, {1, 2, 5, 6}, {},
       {original(1), original(2), missing(), missing(), original(3), original(4)},
       {"a", "b", "var3", "var4", "k", "y"}, 2, 3, 1, 3},
      {"append to an X-only table", 2, 0, 0, BCV_COLUMNS_INSERTED, {1, 2, 3}, {},
       {original(1), original(2), missing()}, {"a", "b", "var3"}, 3, 0, 0, 0},
      {"append to a table with Y", 2, 1, 1, BCV_COLUMNS_INSERTED, {1, 2, 3, 4, 5}, {},
       {original(1), original(2), original(3), original(4), missing()}, {"a", "b", "k", "y", "var5"}, 2, 1, 2, 1},
      {"reorder with new divisions", 2, 1, 1, BCV_COLUMNS_REORDERED, {4, 1, 2, 3}, {2, 2, 0},
       {original(4), original(1), original(2), original(3)}, {"y", "a", "b", "k"}, 2, 2, 0, 2},
      {"sort within the class block follows the active variable", 0, 3, 1, BCV_COLUMNS_REORDERED, {3, 2, 1, 4},
       {0, 3, 1}, {original(3), original(2), original(1), original(4)}, {"k", "b", "a", "y"}, 0, 3, 1, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fillTable(k.x, k.c, k.y, k.c ? 1 : 0);
    Mapping* map = mapOf(k.map);
    // The first argument says how many divisions follow.
    if (k.divisions.size() == 3) map->SetDivisions(3, k.divisions[0], k.divisions[1], k.divisions[2]);
    EXPECT_EQ(send(k.verb, map), 1u);
    expectTable(k.cols, k.names, k.nx, k.nc, k.ny, k.active);
    EXPECT_EQ(testkit::TakeError(), 0u);
  }
}

TEST_F(CentralDataTest, DeletingRowsAndInsertingRowsMoveSamplesAndNames) {
  fillTable();
  // Rows 2 and 5 go, and rows 3, 4 and 6 close up to 2, 3 and 4, so cell (4, 2) then holds 43 from
  // old row 3. The later broadcasts in this test build on this result.
  Mapping* del = mapOf({1, kMappingDropped, 2, 3, kMappingDropped, 4});
  EXPECT_EQ(send(BCV_ROWS_DELETED, del), 1u);
  ASSERT_EQ(table_->GetNumSamples(), 4u);
  EXPECT_EQ(read(table_->GetSampleNames()), (Names{"s1", "s3", "s4", "s6"}));
  EXPECT_EQ(table_->GetMatrix()->Get(4, 2), 43.f);
  Mapping* ins = mapOf({2, 3, 4, 5, 6});  // one row before the first, one appended
  EXPECT_EQ(send(BCV_ROWS_INSERTED, ins), 1u);
  // The fifth map entry goes beyond the four rows left and sets the last position to 6. New
  // samples are named by their new position, hence smp1 and smp6.
  EXPECT_EQ(read(table_->GetSampleNames()), (Names{"smp1", "s1", "s3", "s4", "s6", "smp6"}));
  for (ULONG c = 1; c <= 4; ++c) {
    EXPECT_EQ(table_->GetMatrix()->Get(c, 1), M);
    EXPECT_EQ(table_->GetMatrix()->Get(c, 3), float(10 * c + 3));
    EXPECT_EQ(table_->GetMatrix()->Get(c, 6), M);
  }
  Mapping* order = mapOf({6, 5, 4, 3, 2, 1});
  EXPECT_EQ(send(BCV_ROWS_REORDERED, order), 1u);
  EXPECT_EQ(read(table_->GetSampleNames()), (Names{"smp6", "s6", "s4", "s3", "s1", "smp1"}));
  // The new second row is the old fifth, s6, whose value in column 2 is 26.
  EXPECT_EQ(table_->GetMatrix()->Get(2, 2), 26.f);
}

TEST_F(CentralDataTest, CreateDataMakesAnEmptyDefaultTable) {
  fillTable();
  // Three X variables, no class or Y, and 5 samples. Nothing of the filled table survives, its
  // active class included.
  DataInfo* info = new DataInfo(3, 0, 0, 5);
  EXPECT_EQ(send(BCV_DATA_CREATED, info), 1u);
  expectTable({missing(5), missing(5), missing(5)}, {"var1", "var2", "var3"}, 3, 0, 0, 0);
  EXPECT_EQ(read(table_->GetSampleNames()), (Names{"smp1", "smp2", "smp3", "smp4", "smp5"}));
}

TEST_F(CentralDataTest, MergesLayTheNewBlocksInPlace) {
  // The merged file: X 2, class 1, Y 2; cell (c, r) = 100 c + r.
  auto mergedFile = [](ULONG rows, ULONG cols) {
    Matrix* m = new Matrix(cols, rows);
    for (ULONG c = 1; c <= cols; ++c)
      for (ULONG r = 1; r <= rows; ++r) m->Set(c, r, float(100 * c + r));
    return m;
  };
  auto col = [](std::vector<float> head, std::vector<float> rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  };
  {
    SCOPED_TRACE("samples, more Y columns in the merged file");
    fillTable();
    Matrix* data = keep(mergedFile(2, 5));
    Merging* merge = new Merging(data, keep(namesOf({"m1", "m2"})), keep(namesOf({"mx1", "mx2", "mk", "my1", "my2"})), 2, 1, 2,
                                 MergeSamples);
    // States the shape of the table the merge was made for; CentralData refuses the merge if this
    // does not fit.
    merge->SetOldDataParams(2, 1, 1, kRows);
    EXPECT_EQ(send(BCV_DATA_MERGED, merge), 1u);
    // Columns pair up by their place within a block, so the merged rows land under a, b, k and y,
    // which keep their names. The second merged Y has no partner: it becomes column 5 under its
    // own name, empty in the six old rows.
    expectTable({col(original(1), {101, 102}), col(original(2), {201, 202}), col(original(3), {301, 302}),
                 col(original(4), {401, 402}), col(missing(), {501, 502})},
                {"a", "b", "k", "y", "my2"}, 2, 1, 2, 1);
    EXPECT_EQ(read(table_->GetSampleNames()), (Names{"s1", "s2", "s3", "s4", "s5", "s6", "m1", "m2"}));
  }
  {
    SCOPED_TRACE("variables, more Y columns in the merged file");
    fillTable();
    Matrix* data = keep(mergedFile(kRows, 3));
    Merging* merge = new Merging(data, keep(namesOf({"m1", "m2", "m3", "m4", "m5", "m6"})), keep(namesOf({"mx", "my1", "my2"})),
                                 1, 0, 2, MergeVariables);
    merge->SetOldDataParams(2, 1, 1, kRows);
    EXPECT_EQ(send(BCV_DATA_MERGED, merge), 1u);
    auto merged = [](ULONG c) {
      Column v(kRows);
      for (ULONG r = 1; r <= kRows; ++r) v[r - 1] = float(100 * c + r);
      return v;
    };
    // Merged columns go to the end of their own block, which pushes k from column 3 to 4. The
    // active class stays 1 because it counts within the class block.
    expectTable({original(1), original(2), merged(1), original(3), original(4), merged(2), merged(3)},
                {"a", "b", "mx", "k", "y", "my1", "my2"}, 3, 1, 3, 1);
  }
}

TEST_F(CentralDataTest, EachFailureIsDeclaredAndLeavesTheTableAsItWas) {
  struct Case {
    BROADCAST_VERB verb;
    RefClass* payload;
    const char* source;
  };
  Mapping* reorder = mapOf({1, 2, 3, 4});
  // Two divisions of 2 add up to the four columns, but a reorder needs three divisions.
  reorder->SetDivisions(2, 2, 2);
  // The divisions fit here, but old column 3, the active class, does not appear in the map.
  Mapping* noActive = mapOf({1, 2, 4, 4});
  noActive->SetDivisions(3, 2, 1, 1);
  Merging* wrongOld = new Merging(keep(new Matrix(4u, 1u)), keep(namesOf({"m"})), keep(namesOf({"p", "q", "r", "s"})), 2, 1, 1, MergeSamples);
  // Claims 5 old samples where the table has 6.
  wrongOld->SetOldDataParams(2, 1, 1, 5);
  Merging* emptyMerge = new Merging(keep(new Matrix(0u, 0u)), nullptr, nullptr, 0, 0, 0, MergeSamples);
  // The old shape is right, so it is the 0 by 0 matrix that gets refused.
  emptyMerge->SetOldDataParams(2, 1, 1, kRows);
  std::vector<Case> cases = {
      {BCV_DATA_CREATED, nullptr, "CentralData::CreateData {missing pInfo}"},
      {BCV_DATA_CREATED, new DataInfo(0, 0, 0, 5), "CentralData::CreateData {Dimension of 0}"},
      {BCV_COLUMNS_DELETED, nullptr, "CentralData::DeleteColumns {missing pInfo}"},
      {BCV_COLUMNS_DELETED, mapOf({1, 2, 3}), "CentralData::DeleteColumns {data/map size missmatch}"},
      {BCV_ROWS_DELETED, nullptr, "CentralData::DeleteRows {missing pInfo}"},
      {BCV_ROWS_DELETED, mapOf({1, 2}), "CentralData::DeleteRows {data/map size missmatch}"},
      {BCV_COLUMNS_INSERTED, nullptr, "CentralData::InsertColumns {missing pInfo}"},
      {BCV_COLUMNS_INSERTED, mapOf({1, 2, 3}), "CentralData::InsertColumns {data/map size missmatch}"},
      {BCV_ROWS_INSERTED, nullptr, "CentralData::InsertRows {missing pInfo}"},
      {BCV_ROWS_INSERTED, mapOf({2, 3}), "CentralData::InsertRows {data/map size missmatch}"},
      {BCV_COLUMNS_REORDERED, nullptr, "CentralData::ReorderColumns {missing pInfo}"},
      {BCV_COLUMNS_REORDERED, mapOf({1, 2}), "CentralData::ReorderColumns {data/map size missmatch}"},
      {BCV_COLUMNS_REORDERED, reorder, "CentralData::ReorderColumns {improper division count}"},
      {BCV_COLUMNS_REORDERED, noActive, "CentralData::ReorderColumns {map missing active class var}"},
      {BCV_ROWS_REORDERED, nullptr, "CentralData::ReorderRows {missing pInfo}"},
      {BCV_ROWS_REORDERED, mapOf({1}), "CentralData::ReorderRows {data/map size missmatch}"},
      {BCV_DATA_MERGED, nullptr, "CentralData::MergeData {missing pInfo}"},
      {BCV_DATA_MERGED, wrongOld, "CentralData::MergeData {data size mismatch}"},
      {BCV_DATA_MERGED, emptyMerge, "CentralData::MergeData {invalid pInfo}"},
  };
  // A second receptor on every verb shows the broadcast goes on past the failure.
  struct Counter : BroadcastReceptor {
    ULONG Receive(BROADCAST_VERB, RefClass*) override { return ++seen; }
    ULONG seen = 0;
  };
  Counter* other = new Counter;
  other->AddRef();
  // Subscribed after the table, which did so in SetUp, so its turn comes once the table has
  // failed.
  for (ULONG v = 1; v <= 9; ++v) qemLibraryState().hub->Subscribe(BROADCAST_VERB(v), other);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.source);
    fillTable();
    if (k.payload) k.payload->AddRef();
    ULONG before = other->seen;
    // The answer is 1 just as on success, so the failure shows in the declared error and not in
    // the return value.
    EXPECT_EQ(qemCBFBroadcast(k.verb, k.payload), 1u);
    EXPECT_EQ(other->seen, before + 1);
    if (k.payload) k.payload->Release();
    std::string source;
    ULONG severity = 0;
    // Source and severity are read before TakeError, which removes the error.
    EXPECT_EQ(testkit::NewestError(&source), kCentralDataError);
    err_GetSeverity(err_IsError(), severity);
    EXPECT_EQ(severity, 2u);
    EXPECT_EQ(source, k.source);
    testkit::TakeError();
    expectTable({original(1), original(2), original(3), original(4)}, {"a", "b", "k", "y"}, 2, 1, 1, 1);
  }
  other->Release();
}

TEST_F(CentralDataTest, ActiveClassHoldingAnEmptyCellIsRefused) {
  fillTable(2, 2, 0, 1);
  // Column 4 is the second class, behind two X columns and the first class.
  table_->GetMatrix()->Set(4, 3, M);
  EXPECT_FALSE(table_->SetActiveClass(2));
  EXPECT_EQ(testkit::NewestError(), kClassMissingError);
  void* value = nullptr;
  err_GetParam(err_IsError(), 0, value);
  // The parameter carries the class number, not the column's own name, which is y here.
  EXPECT_STREQ(static_cast<const char*>(value), "C2");
  testkit::TakeError();
  EXPECT_EQ(table_->GetActiveClass(), 1u);
  EXPECT_FALSE(table_->SetActiveClass(3));
  EXPECT_EQ(testkit::TakeError(), kClassRangeError);
}

TEST_F(CentralDataTest, DeletingBeforeAnActiveClassThatCannotBeReactivatedClearsIt) {
  // Class 2 is active; class 1 holds an empty cell. Deleting class 2 would make class 1 active.
  fillTable(2, 2, 0, 2);
  table_->GetMatrix()->Set(3, 1, M);
  Mapping* del = mapOf({1, 2, 3, kMappingDropped});
  // The deletion itself must still succeed: one class is left and none is active.
  EXPECT_EQ(send(BCV_COLUMNS_DELETED, del), 1u);
  EXPECT_EQ(table_->GetNumClassVars(), 1u);
  EXPECT_EQ(table_->GetActiveClass(), 0u);
}

TEST_F(CentralDataTest, NamesAreStoredAsGiven) {
  fillTable(4, 0, 0, 0);
  // Text that looks like a number keeps its trailing zeros, and empty names get no default. The
  // number of names is checked, though: three for four columns are refused.
  ASSERT_TRUE(table_->SetVarNames(namesOf({"x.10", "1.500", "", ""})));
  EXPECT_EQ(read(table_->GetVarNames()), (Names{"x.10", "1.500", "", ""}));
  EXPECT_FALSE(table_->SetVarNames(namesOf({"only", "three", "names"})));
}

TEST_F(CentralDataTest, EmptiesMapsAreDroppedByValueChanges) {
  fillTable();
  DataBitmap* cols = table_->EmptiesColumn();
  ASSERT_NE(cols, nullptr);
  EXPECT_EQ(cols->TotalSet(), 0u);
  table_->GetMatrix()->Set(2, 5, M);
  table_->SetChanged(false);
  // A write through the matrix does not pass through the table, so it has to be told. This call
  // drops both maps and marks the table changed; the maps are then fetched again, with bits
  // numbered from 1 like columns and rows.
  table_->ValuesChanged();
  EXPECT_TRUE(table_->IsChanged());
  EXPECT_TRUE(table_->EmptiesColumn()->TestBit(2));
  EXPECT_TRUE(table_->EmptiesRow()->TestBit(5));
  EXPECT_EQ(table_->EmptiesRow()->TotalSet(), 1u);
}

}  // namespace
