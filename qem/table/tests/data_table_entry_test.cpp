// Typed texts reaching the grid's cells and headers, the questions before an edit that would
// invalidate a result, and the grids of one table keeping each other's selection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/input.h"
#include "platform/user/message_box.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/table/data_table.h"
#include "qem/table/tests/table_result_fixture.h"
#include "qem/views/tests/recording_views.h"
#include "qem/workspace/broadcast.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

// The caption and text are compared in full with the last box shown, so they must match the
// program's wording exactly.
constexpr const char* kCaption = "Please Confirm";
constexpr const char* kInvalidates = "This change invalidates results computed from these data. Do you want to continue?";

// The fixture sets g_answers for every test, but g_grids is set only by the test that wants
// messages passed on. That is why the view checks g_grids alone.
std::vector<DataTable*>* g_grids = nullptr;
std::vector<bool>* g_answers = nullptr;

// A chart of the data that hands each "SelChange" to the grids, as their table charts would.
class TableLikeView : public viewtest::RecordingView {
 public:
  using RecordingView::RecordingView;
  // The grids get the message before it is recorded, while the sender is still broadcasting, so
  // the sender receives its own message too. Each message adds one answer per grid, in the order
  // of the list.
  DataType* DoVerb(const char* verb, ViewVerbInfo* info) override {
    if (std::string(verb) == "SelChange" && g_grids && info)
      for (DataTable* t : *g_grids) g_answers->push_back(t->ReceiveSelChange(info->GetBroadcast()));
    return RecordingView::DoVerb(verb, info);
  }
};

// View IDs outside 2 to 8 get no view from this factory.
NewViewServer tableLikeFactory(ULONG viewID, MvPlot* plot) {
  NewViewServer made;
  if (viewID >= 2 && viewID <= 8) made.server = new TableLikeView(*viewtest::g_record, plot);
  return made;
}

// Counts row insertions without looking at what they carry.
struct RowInsertions : BroadcastReceptor {
  ULONG Receive(BROADCAST_VERB, RefClass*) override {
    ++count;
    return 1;
  }
  int count = 0;
};

// Copies the ranges, so the result stays valid when the grid rebuilds its list.
std::vector<TableRange> rangesOf(const DataTable& t) {
  std::vector<TableRange> out;
  for (ListNode* n = t.Ranges()->FirstListNode(); n; n = n->NxtNode()) out.push_back(*static_cast<TableRange*>(n->Content()));
  return out;
}

// Gives the 1-based numbers of the set bits; a null bitmap counts as empty.
std::vector<ULONG> setBits(DataBitmap* b) {
  std::vector<ULONG> out;
  for (ULONG i = 1; b && i <= b->NumBits(); ++i)
    if (b->TestBit(i)) out.push_back(i);
  return out;
}

class GridEntryTest : public viewtest::RecordingChartFixture {
 protected:
  void SetUp() override {
    RecordingChartFixture::SetUp();
    kept = qemLibraryState().selections;
    selections = new SelectionSetManager;
    selections->AddRef();
    qemLibraryState().selections = selections;
    // The factory has to be in place before makeData opens the listening chart, or that chart
    // would get another kind of view.
    qemVSMSetViewFactory(tableLikeFactory);
    // Answers left in the queue by an earlier test would be given to this one's questions.
    platform::ClearMessageBoxAnswers();
    g_answers = &answers;
  }
  void TearDown() override {
    // The order matters: views stop reaching the grids first, then the grids go, and only then the
    // plots, names and invalidation IDs they were given. The former manager returns before the
    // test's own is released.
    g_grids = nullptr;
    g_answers = nullptr;
    grids.clear();
    for (RefClass* r : held) r->Release();
    result.Drop();
    qemLibraryState().selections = kept;
    selections->Release();
    RecordingChartFixture::TearDown();
  }
  // Main data of those blocks over four samples, a listening chart and the node whose data the
  // grids' invalidation names stand for.
  void makeData(ULONG x, ULONG c, ULONG y) {
    makeTable(x, c, y, 4);
    xcl = makeSet("All", {}, {});
    // The open chart is what hears the broadcasts. Without it the recorded counts would be 0
    // whatever the grids did.
    ASSERT_GE(qemOpenPlotDatum(descriptorNode("listener", 3, 1)->GetHandle()), 0);
    node = descriptorNode("shown", 3, 1);
  }
  // Makes a grid over the main data with its own descriptor but the common exclusion set.
  // Selection index 0 is the rows, named Samples, and index 1 the columns, named Vars. The two
  // invalidation names mean that one edit sends two messages.
  DataTable& grid() {
    PlotDescriptor* plot = hold(new PlotDescriptor(xcl));
    grids.push_back(std::make_unique<DataTable>(0, 0, 400, 300, nullptr, HINSTANCE(0), plot));
    DataTable& t = *grids.back();
    t.SetData(nullptr, nullptr, nullptr, LNT_Variables, LNT_Samples, nullptr, nullptr, true, false);
    EXPECT_TRUE(t.SetSelectionName(hold(new MvName("Samples", 0)), 0));
    EXPECT_TRUE(t.SetSelectionName(hold(new MvName("Vars", 0)), 1));
    MvNames* names = hold(new MvNames);
    names->Add("Data");
    names->Add("ClassVarActivated");
    t.SetInvalidationId(hold(new InvID(names, node->GetHandle())));
    return t;
  }
  // Takes a reference and remembers it, so TearDown releases the object however the test ends.
  template <class T>
  T* hold(T* object) {
    object->AddRef();
    held.push_back(object);
    return object;
  }
  // Counts the SelChange messages with this text. Verbs and texts are parallel lists, so one index
  // serves both.
  int heard(const char* text) const {
    int n = 0;
    for (size_t i = 0; i < rec.verbs.size(); ++i) n += rec.verbs[i] == "SelChange" && rec.packetTexts[i] == text;
    return n;
  }
  // The row comes first here as in the grid's calls, whereas the matrix takes the column first.
  float value(ULONG row, ULONG column) const { return table()->GetMatrix()->Get(column, row); }

  SelectionSetManager* kept = nullptr;
  SelectionSetManager* selections = nullptr;
  std::vector<RefClass*> held;
  std::vector<std::unique_ptr<DataTable>> grids;
  std::vector<bool> answers;
  tabletest::ResultOnData result;
  ULONG xcl = 0;
  Datum* node = nullptr;
  // A drawing context that is attached to no window, for calls that require one.
  MvDC none;
};

TEST_F(GridEntryTest, ATypedTextCommitsItsLeadingNumber) {
  makeData(2, 1, 1);  // column 3 is the class column
  DataTable& t = grid();
  struct Case {
    const char* text;
    ULONG column;
    float before, stored;
  };
  const float missing = DataTable::kMissing;
  // Class cells are cut towards zero, so 2.7 gives 2 and -2.7 gives -2. Reading stops at the first
  // character that does not fit: 12abc gives 12 and 0x10 gives 0. Numbers beyond the float range,
  // of either sign, and empty texts become missing.
  const Case cases[] = {
      {"*", 1, 5, missing},       {"2.7", 3, 5, 2},      {"-2.7", 3, 5, -2}, {"1.00000001", 2, 1, 1},
      {"12abc", 1, 5, 12},        {"abc", 1, 5, 0},      {"nan", 1, 5, 0},   {"inf", 1, 5, 0},
      {"0x10", 1, 5, 0},          {"1e39", 1, 5, missing}, {"-1e400", 2, 5, missing}, {"", 2, 5, missing},
  };
  for (const Case& c : cases) {
    // Each case starts from a known cell, a clear changed flag and empty records. For 1.00000001
    // the cell already holds the nearest float, 1, and the entry is still announced.
    table()->GetMatrix()->Set(c.column, 1, c.before);
    t.SetDataChanged(false);
    rec.verbs.clear();
    rec.packetTexts.clear();
    t.EnterText(none, 1, c.column, c.text);
    EXPECT_EQ(value(1, c.column), c.stored) << '"' << c.text << '"';
    EXPECT_EQ(heard("Data"), 1) << '"' << c.text << "\" is announced once per name";
    EXPECT_EQ(heard("ClassVarActivated"), 1);
    EXPECT_TRUE(t.IsDataChanged()) << '"' << c.text << "\": the refresh marks the data changed";
  }
  char text[96];
  t.EnterText(none, 1, 1, "*");
  EXPECT_STREQ(t.GetCellText(1, 1, text, sizeof text, 2), "*");
  table()->GetMatrix()->Set(2, 3, 1.5f);
  t.SetDecimalPlaces(1);
  // The cursor takes row before column, so this is the cell just set to 1.5.
  t.SetCursorCell(3, 2);
  // The display is set to one decimal, but the edit bar must show the text that is going to be
  // edited.
  EXPECT_STREQ(t.GetCursorText(text, sizeof text), "1.500000") << "the edit bar's text has 6 decimals";
}

TEST_F(GridEntryTest, CommitsBeyondTheTableAndOfNames) {
  makeData(2, 1, 1);
  DataTable& t = grid();
  auto* rows = hold(new RowInsertions);
  qemLibraryState().hub->Subscribe(BCV_ROWS_INSERTED, rows);

  t.EnterText(none, 5, 1, "");
  EXPECT_EQ(t.Rows(), 4u) << "an empty text beyond the table does nothing";
  EXPECT_EQ(rows->count, 0);
  EXPECT_EQ(heard("Data"), 0);

  // Row 5 lies one beyond the four samples. A text with a value adds the row, in the data set as
  // well as in the grid, before the value is stored.
  t.EnterText(none, 5, 2, "7");
  EXPECT_EQ(t.Rows(), 5u);
  EXPECT_EQ(table()->GetNumSamples(), 5u);
  EXPECT_EQ(rows->count, 1);
  EXPECT_EQ(value(5, 2), 7.f);

  char text[96];
  // Column 0 addresses a row's name and row 0 a column's name.
  t.EnterText(none, 2, 0, "Sample two");
  EXPECT_STREQ(t.GetCellText(2, 0, text, sizeof text, 6), "Sample two");
  t.EnterText(none, 2, 0, "   ");
  EXPECT_STREQ(t.GetCellText(2, 0, text, sizeof text, 6), "smp2") << "a blank name gives the default name";
  t.EnterText(none, 0, 1, "");
  EXPECT_STREQ(t.GetCellText(0, 1, text, sizeof text, 6), "var1");
  EXPECT_STREQ(t.GetCellText(0, 0, text, sizeof text, 6), "") << "the corner has no text";

  // A name longer than the limit is cut to it, not refused.
  const std::string longName(100, 'n');
  t.EnterText(none, 0, 2, longName.c_str());
  EXPECT_EQ(std::strlen(t.GetCellText(0, 2, text, sizeof text, 6)), DataTable::MaxNameLength);

  // Row 5, added above, has no class value yet. Giving it one fills the class column so that the
  // activation can succeed.
  table()->GetMatrix()->Set(3, 5, 1.f);  // a class with an empty cell cannot be active
  ASSERT_TRUE(qemACActivate(1));
  // Clearing the calls here keeps those of the activation out of the check on the new name.
  host().calls.clear();
  t.EnterText(none, 0, 3, "Kind");
  ASSERT_FALSE(host().calls.empty());
  EXPECT_EQ(host().calls.back().topic, "SelChange");
  EXPECT_EQ(host().calls.back().text, "Kind") << "the class display shows the new name";
  host().calls.clear();
  t.EnterText(none, 0, 2, "Other");
  for (const auto& call : host().calls) EXPECT_NE(call.text, "Other") << "not the active class column";

  // The typed star empties a cell of the active class, which ends its activation.
  t.EnterText(none, 2, 3, "*");
  EXPECT_EQ(value(2, 3), DataTable::kMissing);
  EXPECT_EQ(qemACGet(), 0u) << "a class with an empty cell is active no more";
}

TEST_F(GridEntryTest, SetTextsStoreWithoutChecksOrAnnouncements) {
  makeData(2, 1, 1);
  DataTable& t = grid();
  struct Case {
    const char* text;
    float stored;
  };
  const float missing = DataTable::kMissing;
  // A leading star decides at once, whatever follows, and leading blanks are skipped. The largest
  // float is about 3.403e38, so 3.4e38 is stored and 3.5e38 becomes missing.
  for (const Case& c : {Case{"", missing}, Case{"*3", missing}, Case{" 4.5e1x", 45}, Case{"nan", 0}, Case{"-inf", 0},
                        Case{"3.5e38", missing}, Case{"3.4e38", 3.4e38f}}) {
    ASSERT_TRUE(t.SetCellText(2, 2, c.text));
    EXPECT_EQ(value(2, 2), c.stored) << '"' << c.text << '"';
  }
  // None of these writes was announced, unlike those made through EnterText.
  EXPECT_EQ(heard("Data"), 0);
  char text[96];
  ASSERT_TRUE(t.SetCellText(3, 0, " "));
  EXPECT_STREQ(t.GetCellText(3, 0, text, sizeof text, 6), "smp3");
  // The corner belongs to no row or column, so the write is refused.
  EXPECT_FALSE(t.SetCellText(0, 0, "corner"));

  // The data manager's own text write reads numbers the same way.
  ASSERT_TRUE(t.Data().SetCellText(1, 1, "infinity"));
  EXPECT_EQ(value(1, 1), 0.f);
  ASSERT_TRUE(t.Data().SetCellText(1, 1, "-1e39"));
  EXPECT_EQ(value(1, 1), missing);
}

TEST_F(GridEntryTest, AnEditThatInvalidatesAResultIsAskedFirst) {
  makeData(2, 1, 1);
  // The result uses the same exclusion set as the grid's descriptor, so an edit in the grid
  // affects it.
  result.Add(xcl);
  DataTable& t = grid();
  t.SetCursorCell(2, 1);
  platform::QueueMessageBoxAnswer(IDNO);
  EXPECT_FALSE(t.ConfirmCursorEdit(none));
  EXPECT_TRUE(result.Present());
  EXPECT_TRUE(t.WasBoxShown());
  platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
  EXPECT_EQ(box.caption, kCaption);
  EXPECT_EQ(box.text, kInvalidates);
  // The task-modal bit is masked out. What is left is 4 for the Yes and No buttons plus 32 for the
  // question icon.
  EXPECT_EQ(box.style & ~MB_TASKMODAL, 36u);
  EXPECT_EQ(heard("Data"), 0) << "a refused edit announces nothing";

  platform::QueueMessageBoxAnswer(IDYES);
  EXPECT_TRUE(t.ConfirmCursorEdit(none));
  // Agreeing to the edit drops the result at once and announces it, before a new value is stored.
  EXPECT_FALSE(result.Present());
  EXPECT_EQ(heard("Data"), 1);

  // Without results nothing is asked.
  const ULONG boxes = platform::MessageBoxCount();
  EXPECT_TRUE(t.ConfirmCursorEdit(none));
  EXPECT_TRUE(t.ConfirmExclude());
  // The result is gone by now, so neither confirmation has anything to ask about.
  EXPECT_EQ(platform::MessageBoxCount(), boxes);
}

TEST_F(GridEntryTest, ExcludingRowsAResultUsesIsAskedFirst) {
  makeData(2, 1, 1);
  result.Add(xcl);
  DataTable& t = grid();
  t.ClearSelection(nullptr, false);
  // The header selects row 2 and the extension makes it rows 2 and 3.
  t.SelectRowHeader(nullptr, 2);
  t.ExtendRows(nullptr, 3);
  platform::QueueMessageBoxAnswer(IDNO);
  EXPECT_FALSE(t.ConfirmExclude());
  EXPECT_TRUE(result.Present()) << "No changes nothing";
  EXPECT_EQ(platform::LastMessageBoxRequest().text, kInvalidates);
  platform::QueueMessageBoxAnswer(IDYES);
  EXPECT_TRUE(t.ConfirmExclude());
  EXPECT_TRUE(result.Present()) << "asking removes nothing";
  // Exclusion takes two steps: the question only gives permission, and the result goes when the
  // change itself is noted. A caller that asks and then does not exclude thus loses nothing.
  t.NoteExclusionChange();
  EXPECT_FALSE(result.Present());
  EXPECT_EQ(heard("Data"), 1);
}

TEST_F(GridEntryTest, FillingMissingCellsAsksOnceForAllOfThem) {
  makeData(2, 1, 1);
  result.Add(xcl);
  DataTable& t = grid();
  // The two missing cells lie in different rows and columns, so a question per cell, row or column
  // would show up in the count of boxes.
  table()->GetMatrix()->Set(1, 2, DataTable::kMissing);
  table()->GetMatrix()->Set(2, 3, DataTable::kMissing);
  t.ClearSelection(nullptr, false);
  t.SelectAll(nullptr);
  platform::QueueMessageBoxAnswer(IDNO);
  const ULONG boxes = platform::MessageBoxCount();
  EXPECT_FALSE(t.ConfirmFillMissing(none));
  EXPECT_TRUE(result.Present());
  platform::QueueMessageBoxAnswer(IDYES);
  EXPECT_TRUE(t.ConfirmFillMissing(none));
  EXPECT_FALSE(result.Present());
  // Two fills were tried, one answered No and one Yes, which accounts for exactly two boxes.
  EXPECT_EQ(platform::MessageBoxCount(), boxes + 2) << "one question per fill";
}

TEST_F(GridEntryTest, AnotherGridsSelectionReachesThisOne) {
  makeData(2, 1, 1);
  DataTable& mine = grid();
  DataTable& other = grid();
  std::vector<DataTable*> both{&mine, &other};
  g_grids = &both;

  other.ClearSelection(nullptr, false);
  other.SelectRowHeader(nullptr, 2);
  other.ExtendRows(nullptr, 3);
  other.BroadcastSelection(0, false);
  // Both grids answer false although one of them takes over the selection: the answer tells
  // whether the text is one of the invalidation names.
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_EQ(setBits(mine.RowSelection()), (std::vector<ULONG>{2, 3}));
  std::vector<TableRange> got = rangesOf(mine);
  ASSERT_EQ(got.size(), 1u);
  // The received bits 2 and 3 are turned back into a single range of whole rows, not one range per
  // row.
  EXPECT_EQ(got[0].kind, 2);
  EXPECT_EQ(got[0].firstRow, 2);
  EXPECT_EQ(got[0].lastRow, 3);
  // The cursor moves to the first row received and to the first column.
  EXPECT_EQ(mine.CursorRow(), 2u);
  EXPECT_EQ(mine.CursorColumn(), 1u);

  // With Ctrl held the stored set keeps row 4 as well; the sender, ignoring its own message,
  // keeps the rows it selected.
  DataBitmap* four = hold(new DataBitmap(4, false, 1));
  four->SetBit(4, true);
  qemSSMUnmarshalledSelSet("Samples", four);
  platform::SetKeyDown(VK_CONTROL, true);
  other.BroadcastSelection(0, true);
  platform::SetKeyDown(VK_CONTROL, false);
  // The receiver reads the stored set, where row 4 was kept, and not the sender's own selection.
  EXPECT_EQ(setBits(mine.RowSelection()), (std::vector<ULONG>{2, 3, 4}));
  EXPECT_EQ(setBits(other.RowSelection()), (std::vector<ULONG>{2, 3}));

  other.SelectAllQuiet();
  // Rows and columns travel in separate messages. Once both have come in full, the receiver holds
  // one range for the whole table.
  other.BroadcastSelection(0, false);
  other.BroadcastSelection(1, false);
  got = rangesOf(mine);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, 4);

  other.ClearSelection(nullptr, false);
  // Both halves must be cleared as well, or the receiver would keep the other half of the full
  // selection.
  other.BroadcastSelection(0, false);
  other.BroadcastSelection(1, false);
  got = rangesOf(mine);
  ASSERT_EQ(got.size(), 1u) << "an empty selection leaves the cursor cell selected";
  EXPECT_EQ(got[0].kind, 3);
}

TEST_F(GridEntryTest, InvalidationNamesRebindTheGrid) {
  makeData(2, 1, 1);
  DataTable& t = grid();
  auto* shown = dynamic_cast<PlotDescriptor*>(node->GetData());
  // The contents must be valid at the start, or the later loss of validity would show nothing.
  ASSERT_TRUE(shown && shown->areContentsValid());
  BroadcastPacket packet;
  packet.SetText("ClassVarActivated");
  EXPECT_TRUE(t.ReceiveSelChange(&packet));
  EXPECT_TRUE(shown->areContentsValid()) << "a class activation leaves the data computed";
  packet.SetText("Elsewhere");
  // A text that is neither a selection name nor an invalidation name of this grid is left alone.
  EXPECT_FALSE(t.ReceiveSelChange(&packet));
  packet.SetText("Data");
  EXPECT_TRUE(t.ReceiveSelChange(&packet));
  // Data, unlike the class name, marks the shown contents as no longer valid.
  EXPECT_FALSE(shown->areContentsValid());

  rec.verbs.clear();
  rec.packetTexts.clear();
  // The size is given as columns, then rows: one column fewer than the four there were, with the
  // rows unchanged.
  ASSERT_TRUE(t.Resize(none, 3, 4));
  EXPECT_EQ(heard("Data"), 1) << "a resize to fewer columns announces once per name";
  EXPECT_EQ(heard("ClassVarActivated"), 1);
}

TEST_F(GridEntryTest, TheFirstSelectedClassColumnIsTheOneActivated) {
  makeData(1, 3, 1);  // class columns 2 to 4
  DataTable& t = grid();
  t.ClearSelection(nullptr, false);
  EXPECT_EQ(t.FirstSelectedClass(), 0u);
  EXPECT_FALSE(t.CanActivateClass());
  t.SelectColumnHeader(nullptr, 3);
  t.ExtendColumns(nullptr, 4);
  // The answer counts within the class block. With one X column before it, table column 3 is class
  // 2.
  EXPECT_EQ(t.FirstSelectedClass(), 2u) << "class columns 2 and 3 of the block";
  EXPECT_TRUE(t.CanActivateClass());
  t.ClearSelection(nullptr, false);
  // Column 5 follows the last class column, so it lies in the Y block.
  t.SelectColumnHeader(nullptr, 5);
  EXPECT_FALSE(t.CanActivateClass()) << "a Y column is no class";
}

}  // namespace
