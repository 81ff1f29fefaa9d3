// The grid hands its column selection to the workspace's named set and to every chart: a table
// over a subset maps its columns to the data set's variables, Ctrl keeps the set's other bits,
// and the one "SelChange" goes out with the grid's own-broadcast flag set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/input.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/table/data_table.h"
#include "qem/views/tests/recording_views.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

// Both pointers refer to locals of the test body. The view checks them for null, and the test
// clears them before it returns.
const DataTable* g_heardGrid = nullptr;
std::vector<bool>* g_ownFlags = nullptr;

// A recording view that also notes whether the grid marked the message as its own.
class FlagView : public viewtest::RecordingView {
 public:
  using RecordingView::RecordingView;
  DataType* DoVerb(const char* verb, ViewVerbInfo* info) override {
    // The flag is read while the message is being delivered, because the test expects it to be
    // false again once BroadcastSelection has returned.
    if (std::string(verb) == "SelChange" && g_heardGrid && g_ownFlags) g_ownFlags->push_back(g_heardGrid->IsOwnBroadcast());
    return RecordingView::DoVerb(verb, info);
  }
};

// View IDs 2 to 8 get the flag-recording view; for any other ID the server stays as NewViewServer
// initialises it.
NewViewServer flagFactory(ULONG viewID, MvPlot* plot) {
  NewViewServer made;
  if (viewID >= 2 && viewID <= 8) made.server = new FlagView(*viewtest::g_record, plot);
  return made;
}

// Lists the set bits of a stored selection as 1-based numbers. A name that yields no DataBitmap
// gives an empty list.
std::vector<ULONG> stored(const char* name) {
  std::vector<ULONG> out;
  auto* bits = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name));
  for (ULONG i = 1; bits && i <= bits->NumBits(); ++i)
    if (bits->TestBit(i)) out.push_back(i);
  return out;
}

// With a selection set manager of the test's own, restored after.
class GridBroadcastTest : public viewtest::RecordingChartFixture {
 protected:
  void SetUp() override {
    RecordingChartFixture::SetUp();
    kept = qemLibraryState().selections;
    selections = new SelectionSetManager;
    selections->AddRef();
    qemLibraryState().selections = selections;
  }
  void TearDown() override {
    // The former manager goes back before this one is released, so the library state never points
    // at a manager the test has let go.
    qemLibraryState().selections = kept;
    selections->Release();
    RecordingChartFixture::TearDown();
  }
  SelectionSetManager* kept = nullptr;
  SelectionSetManager* selections = nullptr;
};

TEST_F(GridBroadcastTest, ColumnsOfASubsetGoOutAsTheDataSetsVariables) {
  makeTable(3, 0, 0, 5);
  // With variable 2 excluded, the table's columns 1 and 2 stand for variables 1 and 3.
  ULONG xcl = makeSet("without 2", {2}, {});
  qemVSMSetViewFactory(flagFactory);
  INT chart = qemOpenPlotDatum(descriptorNode("listener", 3, 1)->GetHandle());
  ASSERT_GE(chart, 0);
  // The stored set starts with the excluded variable. No column of the grid can select it, so it
  // can survive a broadcast only by being kept from the old set.
  DataBitmap* before = bits(3, {2});
  before->AddRef();
  qemSSMUnmarshalledSelSet("Vars", before);
  before->Release();

  PlotDescriptor* plot = new PlotDescriptor(xcl);
  plot->AddRef();
  Matrix* m = new Matrix(2, 5);
  MvNames* colNames = new MvNames;
  MvNames* rowNames = new MvNames;
  for (RefClass* r : std::initializer_list<RefClass*>{m, colNames, rowNames}) r->AddRef();
  DataTable t(0, 0, 400, 300, nullptr, 0, plot);
  // Rows are given as LNT_Own, so only the column side is mapped to the data set.
  t.SetData(m, colNames, rowNames, LNT_Variables, LNT_Own, nullptr, nullptr, false, false);
  ASSERT_EQ(t.ColumnMap().entries, (std::vector<ULONG>{1, 3}));
  MvName* vars = new MvName("Vars", 0);
  vars->AddRef();
  ASSERT_TRUE(t.SetSelectionName(vars, 1));
  std::vector<bool> own;
  g_heardGrid = &t;
  g_ownFlags = &own;

  t.ClearSelection(nullptr, false);
  t.SelectColumnHeader(nullptr, 2);
  // Dropping what was recorded so far leaves the coming broadcast as the one source of the
  // messages counted below.
  rec.verbs.clear();
  rec.packetTexts.clear();
  platform::SetKeyDown(VK_CONTROL, true);
  t.BroadcastSelection(1, true);
  platform::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(stored("Vars"), (std::vector<ULONG>{2, 3})) << "table column 2 is variable 3; Ctrl kept variable 2";
  std::vector<std::string> heard;
  for (size_t i = 0; i < rec.verbs.size(); ++i)
    if (rec.verbs[i] == "SelChange") heard.push_back(rec.packetTexts[i]);
  EXPECT_EQ(heard, (std::vector<std::string>{"Vars"}));
  EXPECT_EQ(own, (std::vector<bool>{true}));
  EXPECT_FALSE(t.IsOwnBroadcast());
  EXPECT_EQ(t.GetAllowedSorts(), 1u);

  // With Ctrl up, the stored {2, 3} gives way to the grid's own {3}. This is the second message
  // heard.
  t.BroadcastSelection(1, true);
  EXPECT_EQ(stored("Vars"), (std::vector<ULONG>{3})) << "without Ctrl the set is replaced";
  // Index 0 is the row selection, and SetSelectionName was called for index 1 only, so the count
  // stays at 2.
  t.BroadcastSelection(0, true);
  EXPECT_EQ(own.size(), 2u) << "no row set name: nothing goes out";

  g_heardGrid = nullptr;
  g_ownFlags = nullptr;
  for (RefClass* r : std::initializer_list<RefClass*>{vars, m, colNames, rowNames, plot}) r->Release();
}

}  // namespace
