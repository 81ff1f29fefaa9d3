// The grid's structural edits over the main data: the insertion and deletion mappings, inserting
// and deleting whole columns and rows, moves between the blocks with their truncation and
// divisions, the sort refusals and the whole-table sort, clearing names, and the sorts allowed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/input.h"
#include "qem/algorithms/base_res.h"
#include "qem/library/library_state.h"
#include "qem/table/tests/grid_edit_fixture.h"
#include "qem/workspace/broadcast.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/rule_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/mv_name.h"

namespace {

using qemtest::kMiss;

// Verbs pile up until a test clears them, while divisions holds the block sizes of the latest
// mapping. A message without a mapping leaves the divisions as they were.
struct ReorderRecorder : BroadcastReceptor {
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override {
    verbs.push_back(verb);
    if (auto* map = dynamic_cast<Mapping*>(payload)) {
      divisions.clear();
      for (ULONG i = 0; i < map->GetNumDivisions(); ++i) divisions.push_back(map->GetDivision(i));
    }
    return 1;
  }
  std::vector<ULONG> verbs, divisions;
};

// Reads the 1-based entries and then releases the mapping. Taking a reference first lets the
// release free a newly made mapping, so the caller must not use it afterwards.
std::vector<ULONG> entries(Mapping* map) {
  std::vector<ULONG> out;
  for (ULONG i = 1; i <= map->GetCount(); ++i) out.push_back((*map)[i]);
  map->AddRef();
  map->Release();
  return out;
}

class DataTableEditsTest : public qemtest::GridEditFixture {
 protected:
  void SetUp() override {
    GridEditFixture::SetUp();
    recorder = new ReorderRecorder;
    recorder->AddRef();
    for (BROADCAST_VERB v : {BCV_COLUMNS_REORDERED, BCV_ROWS_REORDERED, BCV_COLUMNS_INSERTED})
      qemLibraryState().hub->Subscribe(v, recorder);
  }
  void TearDown() override {
    // The recorder is released last, so it is still there if the grid's end causes a broadcast.
    GridEditFixture::TearDown();
    recorder->Release();
  }
  // Adds a result over a set that excludes nothing, so any change to the data touches it and must
  // be confirmed.
  void addResult() {
    ULONG set = makeSet("A", {}, {});
    BaseRes* res = new BaseRes(new PCAResTR);
    res->SetHXcl(set);
    ASSERT_TRUE(qemXSMGet(set)->AddAlgResRoot(qemCreateDatum("R", res)));
    ASSERT_TRUE(qemAlgResultsExist());
  }
  ReorderRecorder* recorder = nullptr;
};

TEST_F(DataTableEditsTest, InsertionAndDeletionMappings) {
  DataBitmap bits(4, false, 1);
  for (ULONG i : {1, 3, 4}) bits.SetBit(i, true);
  EXPECT_EQ(entries(DataTable::InsertionMapping(&bits)), (std::vector<ULONG>{2, 3, 6, 7}));
  EXPECT_EQ(entries(DataTable::DeletionMapping(&bits)), (std::vector<ULONG>{ULONG(-1), 1, ULONG(-1), ULONG(-1)}));
}

TEST_F(DataTableEditsTest, InsertedColumnsComeBeforeTheSelection) {
  DataTable& t = open(4, 0, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  // Two selected columns bring two new ones, at numbers 2 and 3, and push the old column 2 to 4.
  selectColumns({{2, 3}});
  ASSERT_TRUE(t.Insert(dc));
  ASSERT_EQ(t.Columns(), 6u);
  EXPECT_EQ(row(1), (std::vector<float>{1, kMiss, kMiss, 2, 3, 4}));
  EXPECT_EQ(row(2), (std::vector<float>{5, kMiss, kMiss, 6, 7, 8}));
  EXPECT_TRUE(t.IsColumnSelected(2) && t.IsColumnSelected(3) && !t.IsColumnSelected(4)) << "the new columns";
}

TEST_F(DataTableEditsTest, Refusals) {
  DataTable& t = open(5, 0, 0, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
  // The selection covers both rows of the table, so deleting it would leave none.
  selectRows({{1, 2}});
  // The count of boxes is read again before each step, so expectBox looks at the box of that step
  // alone.
  ULONG shown = boxesShown();
  EXPECT_FALSE(t.Delete(dc));
  expectBox(shown, 10202, qemLangStr(10218), 16);
  EXPECT_EQ(t.Rows(), 2u);

  // Columns 3 and 5 have a gap between them, and a move between the blocks takes one connected
  // range.
  selectColumns({{3, 3}, {5, 5}});
  shown = boxesShown();
  t.ToClass(dc);
  expectBox(shown, 10201, qemLangStr(10215), 16);
  EXPECT_EQ(qemGetNumClassVars(), 0u);

  // Only one row is selected here, with one of the sorts that a row selection allows.
  selectRows({{2, 2}});
  shown = boxesShown();
  t.Sort(dc, 4 | 16);
  expectBox(shown, 10201, qemLangStr(10274), 16);

  selectColumns({{2, 2}});
  t.SelectRowHeader(nullptr, 1);
  shown = boxesShown();
  t.ToDependent(dc);
  expectBox(shown, 10201, "Row selections are not allowed when changing column type.", 16);
}

TEST_F(DataTableEditsTest, ColumnsMovedToTheClassBlockAreTruncated) {
  // X 1-3, class 4, Y 5.
  DataTable& t = open(3, 1, 1, {{1, 2.7f, 3, 1, 9}, {1, -2.7f, 3, 2, 9}, {1, kMiss, 3, 1, 9}});
  // Column 2 holds 2.7, -2.7 and a missing cell, so it covers truncation on both sides of zero and
  // a cell that has nothing to truncate.
  selectColumns({{2, 2}});
  // The answer is queued before the call, because the question is asked and answered inside
  // ToClass.
  platform::QueueMessageBoxAnswer(IDYES);
  ULONG shown = boxesShown();
  t.ToClass(dc);
  char question[1024];
  std::snprintf(question, sizeof question, "%s\nContinue?", qemLangStr(10272));
  expectBox(shown, 10202, question, 36);
  EXPECT_EQ(recorder->verbs, std::vector<ULONG>{BCV_COLUMNS_REORDERED});
  // The divisions are the sizes of the X, class and Y blocks after the move: 2, 2 and 1.
  EXPECT_EQ(recorder->divisions, (std::vector<ULONG>{2, 2, 1}));
  EXPECT_EQ(qemGetNumIndepVars(), 2u);
  EXPECT_EQ(qemGetNumClassVars(), 2u);
  // The new order of the old columns is 1, 3, 4, 2, 5. Fractions are cut towards zero, so -2.7
  // becomes -2, and the missing cell stays missing.
  EXPECT_EQ(column(4), (std::vector<float>{2, -2, kMiss})) << "the moved column ends the class block";
  EXPECT_EQ(column(3), (std::vector<float>{1, 2, 1}));
  EXPECT_TRUE(t.IsColumnSelected(4) && !t.IsColumnSelected(2)) << "the selection moves with the column";

  platform::QueueMessageBoxAnswer(IDNO);
  // Column 1 holds nothing but ones, so truncation could not alter it; the empty verb list is what
  // shows that the move was stopped.
  selectColumns({{1, 1}});
  recorder->verbs.clear();
  t.ToClass(dc);
  EXPECT_TRUE(recorder->verbs.empty()) << "No stops the move";
  EXPECT_EQ(column(1), (std::vector<float>{1, 1, 1}));
}

TEST_F(DataTableEditsTest, WholeTableSortAsksAndSortsTheXBlockOnly) {
  // The Y column has the smallest value in row 1. It would come first if the sort crossed the
  // block border.
  DataTable& t = open(3, 0, 1, {{3, 1, 2, 0}, {30, 10, 20, 5}});
  addResult();
  t.ClearSelection(nullptr, false);
  t.SelectAll(nullptr);
  platform::QueueMessageBoxAnswer(IDNO);
  ULONG shown = boxesShown();
  t.Sort(dc, 1 | 16);
  expectBox(shown, 10202, qemLangStr(10128), 36);
  EXPECT_EQ(row(1), (std::vector<float>{3, 1, 2, 0})) << "No keeps the order";
  EXPECT_TRUE(qemAlgResultsExist());

  platform::QueueMessageBoxAnswer(IDYES);
  t.Sort(dc, 1 | 16);
  // Yes gives up the result before the columns are moved, since it was computed on the old order.
  EXPECT_FALSE(qemAlgResultsExist());
  EXPECT_EQ(row(1), (std::vector<float>{1, 2, 3, 0}));
  // Whole columns move, so row 2 follows the order found from row 1.
  EXPECT_EQ(row(2), (std::vector<float>{10, 20, 30, 5}));
  // The sort reorders within the X block, so the block sizes are the same as before.
  EXPECT_EQ(recorder->divisions, (std::vector<ULONG>{3, 0, 1}));
}

TEST_F(DataTableEditsTest, ClearingWholeRowsGivesDefaultNames) {
  DataTable& t = open(2, 0, 0, {{1, 2}, {3, 4}});
  // A name of its own makes the later default name a visible change.
  t.Data().SetRowName(2, "kept");
  selectRows({{2, 2}});
  t.Clear(dc);
  EXPECT_EQ(row(2), (std::vector<float>{kMiss, kMiss}));
  MvName* name = qemGenDefaultRowName(2);
  // The generated name is held while its text is compared and released straight after.
  name->AddRef();
  EXPECT_STREQ(t.Data().GetRowName(2), name->Text());
  name->Release();
  EXPECT_EQ(row(1), (std::vector<float>{1, 2}));
  EXPECT_TRUE(t.IsDataChanged());
}

TEST_F(DataTableEditsTest, AllowedSortsFollowTheSelection) {
  DataTable& t = open(2, 0, 0, {{1, 2}, {3, 4}});
  struct Case {
    bool rows, cols;
    ULONG sorts;
  };
  // Columns allow sorts 1 and 2, rows 4 and 8; the sums are 3, 12 and, for both kinds, 15. An
  // empty selection allows none and disables the dialog.
  for (Case k : {Case{true, true, 15}, Case{false, true, 3}, Case{true, false, 12}, Case{false, false, 0}}) {
    t.ClearSelection(nullptr, false);
    if (k.rows) t.SelectRow(nullptr, 1);
    if (k.cols) t.SelectColumn(nullptr, 2);
    EXPECT_EQ(t.EditEnabled("SortDlg"), k.rows || k.cols);
    EXPECT_EQ(t.GetAllowedSorts(), k.sorts);
  }
}

TEST_F(DataTableEditsTest, DeleteKeyAndVerbRemoveTheSelectedLines) {
  open(2, 0, 0, {{1, 2}, {3, 4}, {5, 6}});
  // The key deletes only beside an edit bar; the grid asks no more of the bar than that it has one.
  alignas(16) static char bar[256];
  // This grid replaces the fixture's one and works on the same main data, which open has already
  // filled.
  grid_.reset(new DataTable(0, 0, 640, 400, reinterpret_cast<InfoBar*>(bar), 0, nullptr));
  grid_->SetData(nullptr, nullptr, nullptr, LNT_Variables, LNT_Samples, nullptr, nullptr, true, false);
  selectRows({{2, 2}});
  MvTextEvent del;
  del.key = VK_DELETE;
  del.dc.Create(hwnd);
  grid_->KeyDown(del);
  ASSERT_EQ(grid_->Rows(), 2u);
  // Row 2 is gone, so the first column keeps 1 and 5.
  EXPECT_EQ(column(1), (std::vector<float>{1, 5}));

  selectColumns({{1, 1}});
  EXPECT_TRUE(grid_->Delete(dc));
  ASSERT_EQ(grid_->Columns(), 1u);
  EXPECT_EQ(column(1), (std::vector<float>{2, 6}));
  // The library's own count of X variables follows the deletion, not just the grid's.
  EXPECT_EQ(qemGetNumIndepVars(), 1u);
}

TEST_F(DataTableEditsTest, InsertAnsweredNoChangesNothing) {
  DataTable& t = open(2, 0, 0, {{1, 2}, {3, 4}});
  addResult();
  selectRows({{1, 1}});
  // Confirms first that this insertion would invalidate the result; without that no question would
  // come up and the queued answer would prove nothing.
  ASSERT_TRUE(qemFindAlgResInvalidatedByInsert(t.ColumnSelection(), t.RowSelection(), false));
  platform::QueueMessageBoxAnswer(IDNO);
  EXPECT_FALSE(t.Insert(dc));
  EXPECT_EQ(t.Rows(), 2u);
  EXPECT_TRUE(qemAlgResultsExist());
}

}  // namespace
