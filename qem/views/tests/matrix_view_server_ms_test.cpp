/*
 * Checks how the view server translates between a plot in the workspace and a multi-curve
 * component. The early tests call its static conversions, or use a view without a plot; the
 * fixture tests build a table, open a plot node as a chart and put a LinePlot over the chart's
 * root plot. A RecordingMvViewServer stands in as the component and logs the calls and values it
 * receives, which the tests then compare. The view passes on sizes and pointer events only once it
 * has a component and has been set ready, so the order of SetComponent and SetReady matters.
 */
#include "qem/views/tests/recording_views.h"
#include "qem/views/matrix_view_server_ms.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "grafon/windows/mv_event.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/multicurve_view_server.h"
#include "qem/views/tests/recording_mv_view_server.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_mark.h"
#include "shared/n_vector_int.h"
#include "testing/scratch_log.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

using viewtest::RecordingMvViewServer;
using Record = std::vector<int32_t>;
using Calls = std::vector<std::string>;

// The line plot as it stands, counting the windows attached.
class LinePlot : public MulticurveViewServer {
 public:
  explicit LinePlot(MvPlot* plot) : MulticurveViewServer(plot) {}
  // Stands in for the real attach and does not call the base, so a test can tell from the count
  // whether a verb asked for the window to be attached again.
  int AttachWindow(ViewVerbInfo*) override { return ++attached; }
  int attached = 0;
};

TEST(MatrixViewServerMSTest, DisplaySizeByTheSmallerSide) {
  struct Case {
    int right, bottom;
    ULONG size;
  };
  // Right and bottom are inclusive, so 99 by 14 means 100 x 15 and the smaller side is 15. Smaller
  // sides of 15 and 19 give size 1, 100 and 149 give 2, and 150 gives 3.
  for (const Case& c : {Case{99, 14, 1}, Case{18, 199, 1}, Case{99, 199, 2}, Case{299, 148, 2}, Case{299, 149, 3}, Case{299, 199, 3}})
    EXPECT_EQ(MatrixViewServerMS::DisplaySizeFor(0, 0, c.right, c.bottom), c.size) << c.right + 1 << " x " << c.bottom + 1;
}

TEST(MatrixViewServerMSTest, SizesReachTheComponentOnlyWhenReady) {
  RecordingMvViewServer component;
  LinePlot view(nullptr);
  view.SetComponent(&component);
  // A size set before the view is ready is accepted and kept, but the component hears nothing
  // until UpdateClientRect sends it after SetReady.
  EXPECT_EQ(view.SetSize(0, 0, 99, 199, 1), 1);
  EXPECT_TRUE(component.calls.empty());
  view.SetReady(true);
  view.UpdateClientRect();
  EXPECT_EQ(component.clientRect, (Record{0, 0, 99, 199}));
  EXPECT_EQ(component.displaySize, 2);
  // By its smaller side of 15 the next rectangle would be size 1; once expanded, the view reports
  // 3 whatever the rectangle.
  view.Expand(nullptr);
  view.SetSize(0, 0, 99, 14, 0);
  EXPECT_EQ(component.displaySize, 3) << "expanded";
}

TEST(MatrixViewServerMSTest, CurveColoursByClassNumber) {
  struct Case {
    std::vector<float> classes;
    ULONG n, a;
    std::vector<uint32_t> expected;
  };
  // The index is the class less one, wrapped into 0 to a - 1. With a = 16, class -1 gives -2 and
  // so 14, class 0 gives 15, and class 17 gives 16 and so 0. 1e38 does not fit an int and comes
  // out as 15, like class 0. With a = 0 there is nothing to wrap into, and the answer is 0.
  const Case cases[] = {
      {{-1, 0, 17}, 3, 16, {14, 15, 0}},
      {{1e38f, 2, -17}, 3, 16, {15, 1, 14}},
      {{}, 4, 3, {0, 1, 2, 0}},      // without classes, in turn
      {{5}, 3, 4, {0, 1, 2}},        // more curves than classes: in turn from there
      {{3, 4}, 2, 0, {0, 0}},        // no colours at all
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> out(c.n);
    MatrixViewServerMS::CurveColorIndices(c.classes.empty() ? nullptr : &c.classes, c.n, c.a, out.data());
    EXPECT_EQ(out, c.expected);
  }
}

TEST(MatrixViewServerMSTest, EventRecords) {
  MvEventRecord r{};
  MvPointerEvent move;
  move.kind = kPointerMove;
  move.x = 10;
  move.y = 20;
  move.keyFlags = 1;
  ASSERT_TRUE(MatrixViewServerMS::PointerRecord(move, r));
  EXPECT_EQ((Record{r.a, r.b, r.c, r.message}), (Record{10, 20, 1, 512}));
  struct Pointer {
    ULONG kind, keys;
    bool passed;
    int32_t message;
  };
  // The messages are the Win32 mouse messages, 513 to 518 for the buttons and 32 for WM_SETCURSOR.
  // Kind 2 is refused with key flag 4 but passes with 8, while kind 5 passes with 4. Kind 9 still
  // passes, with message 0; as r is reused, that 0 must have replaced the 32 of the case before.
  for (const Pointer& p : {Pointer{0, 0, true, 513}, Pointer{1, 0, true, 514}, Pointer{2, 4, false, 0},
                           Pointer{2, 8, true, 515}, Pointer{3, 0, true, 516}, Pointer{4, 0, true, 517},
                           Pointer{5, 4, true, 518}, Pointer{7, 0, true, 32}, Pointer{9, 0, true, 0}}) {
    MvPointerEvent e;
    e.kind = p.kind;
    e.keyFlags = p.keys;
    EXPECT_EQ(MatrixViewServerMS::PointerRecord(e, r), p.passed) << p.kind << "/" << p.keys;
    if (p.passed) {
      EXPECT_EQ(r.message, p.message) << p.kind;
    }
  }
  struct Text {
    ULONG kind, key;
    bool passed;
    Record record;
  };
  // A text record holds repeat count, 0, key and message, here the Win32 key messages: kinds 0 to
  // 2 give 256 to 258, kinds 4 and 5 give 261 and 262. Kinds 3 and 6 make no record, nor does key
  // 17 (VK_CONTROL) with kind 0.
  for (const Text& t : {Text{0, 'A', true, {1, 0, 65, 256}}, Text{1, 'A', true, {1, 0, 65, 257}},
                        Text{2, 'a', true, {1, 0, 97, 258}}, Text{4, 'A', true, {1, 0, 65, 261}},
                        Text{5, 'A', true, {1, 0, 65, 262}}, Text{0, 17, false, {}}, Text{3, 'A', false, {}},
                        Text{6, 'A', false, {}}}) {
    MvTextEvent e;
    e.kind = t.kind;
    e.key = t.key;
    e.repeatCount = 1;
    ASSERT_EQ(MatrixViewServerMS::TextRecord(e, r), t.passed) << t.kind << "/" << t.key;
    if (t.passed) {
      EXPECT_EQ((Record{r.a, r.b, r.c, r.message}), t.record);
    }
  }
  struct Scroll {
    ULONG code, horizontal;
    bool passed;
    Record record;
  };
  // A scroll record holds thumb position, 0, scroll code and message, 276 (WM_HSCROLL) when
  // horizontal and 277 (WM_VSCROLL) otherwise. Codes 5 and 9 are refused.
  for (const Scroll& s : {Scroll{4, 1, true, {7, 0, 4, 276}}, Scroll{0, 0, true, {7, 0, 0, 277}},
                          Scroll{8, 0, true, {7, 0, 8, 277}}, Scroll{5, 1, false, {}}, Scroll{9, 1, false, {}}}) {
    MvScrollEvent e;
    e.scrollCode = s.code;
    e.thumbPosition = 7;
    e.horizontal = s.horizontal;
    ASSERT_EQ(MatrixViewServerMS::ScrollRecord(e, r), s.passed) << s.code;
    if (s.passed) {
      EXPECT_EQ((Record{r.a, r.b, r.c, r.message}), s.record);
    }
  }
}

TEST(MatrixViewServerMSTest, EventsGoToTheComponentWhenReady) {
  RecordingMvViewServer component;
  LinePlot view(nullptr);
  MvPointerEvent e;
  e.kind = kPointerMove;
  e.x = 10;
  e.y = 20;
  e.keyFlags = 1;
  EXPECT_EQ(view.PointerEvt(e), 0) << "no component";
  view.SetComponent(&component);
  EXPECT_EQ(view.PointerEvt(e), 0) << "not ready";
  MvTextEvent key;
  key.key = 'A';
  key.repeatCount = 1;
  EXPECT_EQ(view.TextEvt(key), 1) << "keys only need the component";
  view.SetReady(true);
  EXPECT_EQ(view.PointerEvt(e), 1);
  MvPointerEvent shifted;
  shifted.kind = kPointerLeftDouble;
  shifted.keyFlags = 4;
  // A left double click with key flag 4 yields no record, so the view answers 0 and the component
  // sees no Process call for it.
  EXPECT_EQ(view.PointerEvt(shifted), 0);
  MvScrollEvent scroll;
  scroll.scrollCode = 4;
  scroll.thumbPosition = 7;
  scroll.horizontal = 1;
  EXPECT_EQ(view.ScrollEvt(scroll), 1);
  // The key comes first because it was sent before the view became ready; the two pointer events
  // tried earlier were dropped, not queued.
  EXPECT_EQ(component.events, (std::vector<Record>{{1, 0, 65, 256}, {10, 20, 1, 512}, {7, 0, 4, 276}}));
  EXPECT_EQ(component.calls, (Calls{"Process", "Process", "Process"})) << "pending code 0 asks for nothing";
}

// A table workspace with the selection sets, and a line plot over a result matrix node whose
// descriptor names it as its data.
class MatrixViewServerMSPlotTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
  }
  // Undoes the set-up in reverse. The view goes first, while the chart whose plot it was given
  // still exists; the colour sequence a test may have set is cleared before the selections end,
  // and the base fixture comes last.
  void TearDown() override {
    delete view;
    watched.reset();
    qemCSSet(nullptr);
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  // Our own reference keeps the name alive across qemDSMAdd; the handle returned is what a
  // descriptor or an InvID uses to refer to the node.
  ULONG registered(Datum* node, DataType* data, const char* name) {
    MvName* n = new MvName(name, 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, data, n);
    n->Release();
    return h;
  }
  // The plot node over the data (null: none), opened as a chart; the view serves the chart's plot.
  void open(Matrix* data, bool original, ULONG orientation) {
    // Settings and data handle go into the descriptor before the node is opened, because the chart
    // takes its copy at that point.
    ULONG set = makeSet("set", {}, {});
    pd = new PlotDescriptor(set);
    ViewInfo* settings = new ViewInfo(2);
    if (original) settings->OriginalDataMark();
    settings->DisplayOrientLinePSet(orientation);
    pd->SetViewInfo(settings);
    if (data) {
      dataHandle = registered(new Datum(data, "result"), data, "result");
      pd->SetDataHandle(dataHandle);
    }
    ULONG node = registered(new Datum(pd, "plot"), pd, "plot");
    ASSERT_GE(qemOpenPlotDatum(node), 0);
    ASSERT_EQ(openCharts().size(), 1u);
    chart = openCharts()[0];
    pd = chart->GetRootPlot()->GetPlotDescriptor();  // the chart shows its own copy
    watched.reset(new viewtest::WatchedCharts);
    watched->watch(chart);  // a recording view in the chart hears what reaches it
    view = new LinePlot(chart->GetRootPlot());
    view->SetComponent(&component);
    view->SetReady(true);
  }
  // Goes through pd, which open has pointed at the chart's copy, so a change made here is one the
  // view sees. Call it after open.
  ViewInfo* settings() const { return pd->GetViewInfo(); }
  // Positions count from 0 while the entries count from 1, with 0 for a position that has no
  // source. Set takes the value first and the position second.
  static NVectorInt* map(std::vector<int32_t> entries) {
    auto* m = new NVectorInt(1, static_cast<ULONG>(entries.size()));
    for (ULONG k = 0; k < entries.size(); ++k) m->Set(entries[k], k);
    return m;
  }
  ColorBuffer* colours(ULONG n) {
    auto* c = new ColorBuffer(n, 0, 1, 0);
    // Each colour carries its own position, so order can be checked: position 3 gives 0x030001.
    for (ULONG k = 0; k < n; ++k) c->Add(0x010000 * k + 1);
    return c;
  }
  std::vector<bool> stored(const char* name) {
    std::vector<bool> out;
    // A name with nothing stored, or with something other than a DataBitmap, gives a null pointer
    // and so an empty vector. Bits are read from the bitmap's own base index.
    auto* bits = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name));
    for (ULONG p = 0; bits && p < bits->NumBits(); ++p) out.push_back(bits->TestBit(bits->GetBaseIndex() + p));
    return out;
  }
  void pending(const char* name, std::vector<bool> bits) {
    // Loads what the component will answer at the next GetPending; ProcessResult with
    // kPendingSelection is what fetches it.
    component.pendingMade = true;
    component.pendingName = name;
    component.pendingBits = bits;
  }
  // The chart's last verb and its packet text.
  std::string lastHeard() const {
    std::vector<std::string> heard = watched->heard();
    return heard.empty() ? "" : heard.back();
  }
  int selChange(const char* name) {
    ViewVerbInfo* info = new ViewVerbInfo;
    info->AddRef();
    BroadcastPacket packet;
    packet.SetText(name);
    info->SetBroadcast(&packet);
    int answer = view->SelChange(info);
    // The packet is a local, so info has to let go of it before the packet goes out of scope.
    info->SetBroadcast(nullptr);
    info->Release();
    return answer;
  }

  RecordingMvViewServer component;
  LinePlot* view = nullptr;
  PlotDescriptor* pd = nullptr;
  MvChart* chart = nullptr;
  std::unique_ptr<viewtest::WatchedCharts> watched;
  ULONG dataHandle = kNoHandle;
};

TEST_F(MatrixViewServerMSPlotTest, ColoursInOrderWithOneIndexPerCurveByClass) {
  makeTable(2, 1, 0, 3);
  Matrix* m = table()->GetMatrix();
  const float classes[] = {-1, 0, 17};
  // Set takes column, then row: the class values go down column 3, one for each sample row.
  for (ULONG r = 1; r <= 3; ++r) m->Set(3, r, classes[r - 1]);
  ASSERT_TRUE(qemACActivate(1));
  open(nullptr, false, 1);
  settings()->NamesTypeYSet(LNT_Samples);
  NVectorInt* rows = map({1, 2, 3});
  settings()->TracesMapRowLineP_Share(rows);
  rows->ShakeTag();
  ColorBuffer* sequence = colours(16);
  sequence->AddRef();
  view->SendColors(sequence);
  EXPECT_EQ(component.calls, (Calls{"SetColorSequence", "AssignColors", "Reserved19:1"}));
  ASSERT_EQ(component.colours.size(), 16u);
  EXPECT_EQ(component.colours[3], 0x030001u);
  // The first number is the curve count, then one index per curve. Classes -1, 0 and 17 against 16
  // colours give 14, 15 and 0.
  EXPECT_EQ(component.assigned, (std::vector<uint32_t>{3, 14, 15, 0}));
  settings()->NamesTypeYSet(LNT_Own);
  view->SendColors(sequence);
  EXPECT_EQ(component.assigned, (std::vector<uint32_t>{3, 0, 1, 2})) << "curves that are not samples go in turn";
  sequence->Release();
}

TEST_F(MatrixViewServerMSPlotTest, PendingSelectionsAreStoredAndBroadcast) {
  makeTable(3, 0, 0, 4);
  open(nullptr, false, 1);
  testkit::ScratchLog log;
  struct Case {
    const char* name;
    std::vector<bool> bits;
    std::vector<bool> stored;
    const char* logged;
  };
  // The stored bitmap takes the table's size: two bits for "Variable" become three, padded with
  // false, as the table has three variables. "Other" matches neither rows nor columns and keeps
  // its single bit.
  const Case cases[] = {
      {"Sample", {true, false, true, true}, {true, false, true, true}, "in BroadcastSelection SMP_SEL"},
      {"Variable", {false, true}, {false, true, false}, "in BroadcastSelection VAR_SEL"},
      {"Other", {true}, {true}, "in BroadcastSelection but not sample or variable"},
  };
  for (const Case& c : cases) {
    pending(c.name, c.bits);
    component.calls.clear();
    EXPECT_EQ(view->ProcessResult(kPendingSelection), 1) << c.name;
    EXPECT_EQ(component.calls, (Calls{"GetPending"}));
    EXPECT_EQ(stored(c.name), c.stored) << c.name;
    EXPECT_EQ(lastHeard(), std::string("SelChange/") + c.name);
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.logged;
  }
}

TEST_F(MatrixViewServerMSPlotTest, CodesTwoAndThreeInvalidateThePlot) {
  makeTable(2, 0, 0, 3);
  open(nullptr, false, 1);
  HWND pane = chart->GetWindowHandle();
  ASSERT_TRUE(pane);
  // The plot needs a real window handle and a size, or there would be no update region for
  // GetUpdateRect to report.
  chart->GetRootPlot()->SetWindowHandle(pane);
  view->SetSize(0, 0, 50, 50, 0);
  for (UINT code : {2u, 3u, 0u, 7u}) {
    // Clears what the previous code left invalid, so that an update region found below comes from
    // this code alone.
    ValidateRect(pane, nullptr);
    size_t heard = watched->rec.verbs.size();
    component.calls.clear();
    EXPECT_EQ(view->ProcessResult(code), 0);
    RECT r{};
    EXPECT_EQ(GetUpdateRect(pane, &r, FALSE) != 0, code == 2 || code == 3) << code;
    // Code 0 returns without asking the component; 7 asks, but invalidates nothing.
    EXPECT_EQ(component.calls, code ? Calls{"GetPending"} : Calls{}) << code;
    EXPECT_EQ(watched->rec.verbs.size(), heard) << "nothing is broadcast";
  }
}

TEST_F(MatrixViewServerMSPlotTest, CurveMatrixTakesTheMappedColumnsAndIsTransposedForRowCurves) {
  makeTable(2, 0, 0, 3);
  Matrix* result = new Matrix(3, 3);
  for (ULONG c = 1; c <= 3; ++c)
    for (ULONG r = 1; r <= 3; ++r) result->Set(c, r, static_cast<float>(10 * c + r));
  open(result, false, 1);
  NVectorInt* rows = map({1, 2, 3});
  // A nonzero entry takes the next column of the result in order, not the column it names: the
  // result has three columns, yet entry 4 is valid. Entry 3 therefore receives column 2 (21, 22,
  // 23) and entry 4 column 3, while the 0 leaves a gap.
  NVectorInt* columns = map({1, 0, 3, 4});
  settings()->TracesMapRowLineP_Share(rows);
  settings()->TracesMapColLineP_Share(columns);
  rows->ShakeTag();
  columns->ShakeTag();
  ASSERT_TRUE(view->SendYData());
  // The 3 x 4 matrix by column, then read across: its transpose has a column per row of it.
  const float initial = Matrix(1, 1).Get(1, 1);
  std::vector<std::vector<float>> wide = {
      {11, 12, 13}, {initial, initial, initial}, {21, 22, 23}, {31, 32, 33}};
  // Row curves turn the four columns of three into three columns of four; the first becomes 11,
  // initial, 21, 31.
  std::vector<std::vector<float>> expected(3, std::vector<float>(4));
  for (ULONG j = 0; j < 4; ++j)
    for (ULONG i = 0; i < 3; ++i) expected[i][j] = wide[j][i];
  EXPECT_EQ(component.yColumns, expected);
  EXPECT_EQ(component.yWords, (Record{0, 1, 2})) << "computed data, two independent variables";
  NMark* left = settings()->VertexExclBitmapLineP();
  ASSERT_NE(left, nullptr);
  std::vector<int> marks;
  for (ULONG k = 0; k < 4; ++k) marks.push_back(left->Get(k));
  // Sending the data also marks the gap: position 1, the one mapped to 0, is excluded as a vertex
  // of the curves.
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(MatrixViewServerMSPlotTest, SelectionsByNamesTypeAndTheInfoBoxNumber) {
  makeTable(2, 0, 0, 3);
  open(nullptr, false, 1);
  auto bits = [](std::vector<bool> on) {
    // The bitmaps have base index 1, hence the k + 1 when setting bits.
    auto* b = new DataBitmap(static_cast<ULONG>(on.size()), false, 1);
    for (ULONG k = 0; k < on.size(); ++k) b->SetBit(k + 1, on[k]);
    return b;
  };
  qemSSMUnmarshalledSelSet("Sample", bits({true, false, true}));
  qemSSMUnmarshalledSelSet("Variable", bits({false, true}));
  qemSSMUnmarshalledSelSet("Picked", bits({true, true}));
  using Sent = std::vector<std::pair<std::string, std::vector<bool>>>;
  settings()->NamesTypeYSet(LNT_Samples);
  settings()->NamesTypeXSet(LNT_Variables);
  view->SendSelections(false);
  EXPECT_EQ(component.selections, (Sent{{"Sample", {true, false, true}}, {"Variable", {false, true}}}))
      << "rows as curves: the curves' samples first";
  component.selections.clear();
  settings()->DisplayOrientLinePSet(0);
  settings()->NamesTypeXSet(LNT_Own);
  // With orientation 0 the X names are sent first. They are now the plot's own, which correspond
  // to no sample or variable selection, so the name comes from the component; the Y names are
  // still samples and follow second.
  component.otherSelection = "Picked";
  view->SendSelections(false);
  EXPECT_EQ(component.selections, (Sent{{"Picked", {true, true}}, {"Sample", {true, false, true}}}))
      << "own names take the component's other-axis selection";

  MvName* id = new MvName("Factors", 0);
  pd->SetInfoBoxID(id);
  // The number is stored under the same name as the info box ID, and both must be in place before
  // UpdateIds, which sends it as text.
  qemSSMSetBestI("Factors", 4);
  view->UpdateIds();
  EXPECT_EQ(component.infoText, "4");
}

TEST_F(MatrixViewServerMSPlotTest, SelectionChangesByInvalidationIdAndBySelectionName) {
  makeTable(2, 0, 0, 3);
  open(new Matrix(2, 2), false, 1);
  MvNames* names = new MvNames;
  for (const char* n : {"ClassVarActivated", "IndependentData", "DataEdited"}) names->Add(n);
  InvID* id = new InvID(names, dataHandle);
  // The three names are tied to the data handle, and UpdateIds below runs after this so that the
  // view can match them. After that, a verb's text is compared with these names, and a text that
  // is none of them is looked up as a stored selection.
  pd->SetInvalidateID(id, SEL_SAMPLES);
  ColorBuffer* sequence = colours(4);
  qemCSSet(sequence);
  view->UpdateIds();

  component.calls.clear();
  EXPECT_EQ(selChange("ClassVarActivated"), 1);
  EXPECT_EQ(component.calls, (Calls{"SetColorSequence", "AssignColors", "Reserved19:1"})) << "colours only";
  component.calls.clear();
  EXPECT_EQ(selChange("DataEdited"), 1);
  EXPECT_EQ(component.calls, (Calls{"SetYData"}));
  EXPECT_EQ(view->attached, 0);
  component.calls.clear();
  EXPECT_EQ(selChange("IndependentData"), 1);
  EXPECT_EQ(component.calls, (Calls{"SetYData"}));
  // Both data names resend the curves, but IndependentData also attaches the window, so the count
  // goes from 0 to 1.
  EXPECT_EQ(view->attached, 1) << "attached again";

  DataBitmap* picked = new DataBitmap(3, false, 1);
  picked->SetBit(2, true);
  qemSSMUnmarshalledSelSet("Sample", picked);
  component.calls.clear();
  EXPECT_EQ(selChange("Sample"), 1);
  EXPECT_EQ(component.calls, (Calls{"SetSelectionBitmap"}));
  // selections is not cleared anywhere in this test, so a size of 1 also shows that the earlier
  // verbs sent none.
  ASSERT_EQ(component.selections.size(), 1u);
  EXPECT_EQ(component.selections[0].second, (std::vector<bool>{false, true, false}));
  component.calls.clear();
  // A name that is neither an invalidation name nor a stored selection is still answered with 1,
  // and the component is left alone.
  EXPECT_EQ(selChange("Nothing stored"), 1);
  EXPECT_TRUE(component.calls.empty());
}

}  // namespace
