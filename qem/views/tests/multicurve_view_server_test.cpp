/*
 * Drives the multi-curve view server as a chart would and checks what it passes on to the
 * component that does the drawing. Most tests hand the view a recording component, act on it
 * through its methods and named verbs, and compare the recorder's call list, arguments and
 * settings record; the list is cleared between steps so that each comparison covers one action.
 * The fixture's open() has to run first in tests that need a chart, since it builds the table,
 * descriptor, chart and view. The later tests bind components by class id through a registry, and
 * the last two use the real multi-curve server, checking pixels, a selection click and a zoom
 * drag.
 */
#include "qem/views/multicurve_view_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grafon/drawing/mv_dc.h"
#include "grafon/plot/point_graph.h"
#include "grafon/printing/framework_print.h"
#include "grafon/printing/mv_printer.h"
#include "grafon/windows/mv_window.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/performance_counter.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/tests/recording_mv_server.h"
#include "qem/views/tests/recording_views.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_mark.h"
#include "shared/view_data_tr.h"
#include "testing/mv_canvas.h"
#include "testing/scratch_registry.h"
#include "velmar/com/com_access.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/matrix.h"

namespace {

using viewtest::RecordingMvViewServer;
using Calls = std::vector<std::string>;
using Bytes = std::vector<BYTE>;

// The 1668-byte record an archive restores to, laid out as the component lays it out.
Bytes restored(const Bytes& a) {
  // The archive holds the 16-byte rectangle, five terminated texts, a 4-byte word, a block of 368
  // bytes and the trailer "4321" with its terminator. In the record each text has a fixed field of
  // 256 bytes, and 1300 + 368 gives the 1668. The buffer starts as zeros, so the unused tail of
  // every text field reads as zero when records are compared.
  Bytes r(1668, 0);
  std::memcpy(&r[256], &a[0], 16);
  size_t at = 16;
  for (size_t field : {0, 276, 532, 788, 1044}) {
    size_t n = std::strlen(reinterpret_cast<const char*>(&a[at]));
    std::memcpy(&r[field], &a[at], n + 1);
    // Texts take only their own length in the archive: "Title" uses 6 bytes, so the next text
    // starts at 22.
    at += n + 1;
  }
  std::memcpy(&r[272], &a[at], 4);
  std::memcpy(&r[1300], &a[at + 4], 368);
  // The trailer must be the very end: any byte missing or left over makes the strings differ.
  EXPECT_EQ(std::string(a.begin() + long(at) + 372, a.end()), std::string("4321", 5));
  return r;
}

uint32_t wordAt(const Bytes& b, size_t at) {
  uint32_t w;
  // Copied rather than cast, so the offset need not be aligned for the type.
  std::memcpy(&w, &b[at], 4);
  return w;
}

float floatAt(const Bytes& b, size_t at) {
  float f;
  std::memcpy(&f, &b[at], 4);
  return f;
}

std::string textAt(const Bytes& b, size_t at) { return reinterpret_cast<const char*>(&b[at]); }

Bytes bytesOf(const MatrixPlotSpecifications& r) {
  const auto* p = reinterpret_cast<const BYTE*>(&r);
  return Bytes(p, p + sizeof r);
}

// A line plot over a result node in a table workspace with the selection sets, a preference set
// of the test's own and a colour sequence; the recorder is handed to the view directly.
class MulticurveViewServerTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    // The selection sets are started on top of the chart fixture and ended before it in TearDown.
    qemtest::StartSelections();
    LibraryState& s = qemLibraryState();
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    // The library state is global, so TearDown releases this object and sets the pointer back to
    // null.
    s.prefs = new UserPref;
    s.prefs->AddRef();
    auto* sequence = new ColorBuffer(4, 0, 1, 0);
    // The four colours are 0x10, 0x20, 0x30 and 0x40.
    for (ULONG k = 0; k < 4; ++k) sequence->Add(0x10 * (k + 1));
    qemCSSet(sequence);
  }
  void TearDown() override {
    // The view was built over the chart's root plot and uses the library's preferences, so it goes
    // before both. It is null when a test never called open(), which delete accepts.
    delete view;
    watched.reset();
    LibraryState& s = qemLibraryState();
    qemCSSet(nullptr);
    s.prefs->Release();
    s.prefs = nullptr;
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  // Adds the node under a name and returns its handle. The test holds the name during the call and
  // lets go of it afterwards.
  ULONG registered(Datum* node, DataType* data, const char* name) {
    MvName* n = new MvName(name, 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, data, n);
    n->Release();
    return h;
  }
  // A chart of the data (3 sample curves along the 2 variables unless given) with rows as curves; with inject the
  // recorder is the view's component.
  void open(bool inject = true, Matrix* data = nullptr, bool original = false) {
    makeTable(2, classes ? 1 : 0, 0, 3);
    if (classes) {
      // With two variable columns the class column is the third; rows 1 to 3 get classes 1 to 3.
      for (ULONG r = 1; r <= 3; ++r) table()->GetMatrix()->Set(3, r, float(r));
      ASSERT_TRUE(qemACActivate(1));
    }
    ULONG set = makeSet("set", {}, {});
    pd = new PlotDescriptor(set);
    ViewInfo* settings = new ViewInfo(2);
    if (original) settings->OriginalDataMark();
    // Together with samples as the names along y, this makes each row of the data a curve.
    settings->DisplayOrientLinePSet(1);
    settings->NamesTypeXSet(LNT_Variables);
    settings->NamesTypeYSet(LNT_Samples);
    pd->SetViewInfo(settings);
    if (!data) {
      data = new Matrix(2, 3);
      // Each value tells its place, 10 times the sample plus the variable: sample 2 has 21 and 22.
      for (ULONG c = 1; c <= 2; ++c)
        for (ULONG r = 1; r <= 3; ++r) data->Set(c, r, float(10 * r + c));
    }
    pd->SetDataHandle(registered(new Datum(data, "result"), data, "result"));
    ULONG node = registered(new Datum(pd, "plot"), pd, "plot");
    ASSERT_GE(qemOpenPlotDatum(node), 0);
    ASSERT_EQ(openCharts().size(), 1u);
    chart = openCharts()[0];
    pd = plot()->GetPlotDescriptor();  // the chart shows its own copy
    watched.reset(new viewtest::WatchedCharts);
    watched->watch(chart);  // a recording view in the chart hears what reaches it
    // This view is the test's own, beside the one the chart made for itself, so the tests call it
    // directly and delete it.
    view = new MulticurveViewServer(chart->GetRootPlot());
    // Without the recorder the view is left to find a component by class id.
    if (inject) view->SetComponent(&component);
  }
  ViewInfo* settings() const { return pd->GetViewInfo(); }
  MvPlot* plot() const { return chart->GetRootPlot(); }
  DataType* verb(const char* name, ViewVerbInfo* info = nullptr) { return view->DoVerb(name, info); }
  ULONG answer(DataType* d) {
    auto* u = dynamic_cast<Ulong*>(d);
    // 999 stands for a missing answer or one of another type, so a comparison with a real answer
    // fails visibly. The value is read before the object is shaken, which may delete it.
    ULONG v = u ? u->Get() : 999;
    if (d) d->Shake();
    return v;
  }
  // Counts the occurrences in the whole log so far; a test that cares about one step compares the
  // counts before and after it.
  size_t posted(const std::string& text) const {
    std::string log = logText();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  RecordingMvViewServer component;
  bool classes = false;  // a class column giving the three samples classes 1, 2 and 3
  std::unique_ptr<viewtest::WatchedCharts> watched;
  MulticurveViewServer* view = nullptr;
  PlotDescriptor* pd = nullptr;
  MvChart* chart = nullptr;
};

TEST_F(MulticurveViewServerTest, VerbTableAndNames) {
  MulticurveViewServer prototype(nullptr);
  EXPECT_EQ(prototype.VerbNames()->Size(), 121u);
  const char* tools[] = {"ZoomTool", "InfoTool", "SelectTool", "RngSelectTool", "BlankTool", "StrobeTool",
                         "SelectMulti", "SelectClass"};
  // The tool verbs have consecutive ids, from 113 for ZoomTool to 120 for SelectClass.
  for (ULONG k = 0; k < 8; ++k) EXPECT_EQ(prototype.TranslateVerb(tools[k]), 113 + k) << tools[k];
  EXPECT_EQ(prototype.TranslateVerb("CreateExclude"), ULONG(VV_CreateExclude));
  EXPECT_EQ(prototype.GetPlotInfo(), nullptr) << "no plot";
  prototype.SetComponent(&component);
  // Without a plot there is no window title to take, and the record carries the plain text
  // "Title".
  prototype.RebuildRecord();
  ASSERT_EQ(component.records.size(), 1u);
  EXPECT_EQ(textAt(restored(component.records[0]), 0), "Title");
  // The recorder belongs to the fixture, so the prototype gives it up before it is destroyed.
  prototype.SetComponent(nullptr);
}

TEST_F(MulticurveViewServerTest, InitPlotSendsEverythingBeforeCreate) {
  open();
  // The size comes before InitPlot, which passes it on as the client rectangle and as the display
  // size; both sides are above the limit for size 3.
  view->SetSize(0, 0, 299, 199, 0);
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetWindow(chart->GetPaneWindow());
  EXPECT_EQ(view->InitPlot(info), 1);
  info->Release();
  // The order matters here as much as the calls: the record, colours, sizes and selections are all
  // in place when Create arrives.
  EXPECT_EQ(component.calls, (Calls{"SetViewSpecs", "SetColorSequence", "AssignColors", "Reserved19:1", "SetClientRect",
                                    "SetDisplaySize", "SetSelectionBitmap", "SetSelectionBitmap", "Create"}));
  EXPECT_EQ(component.clientRect, (std::vector<int32_t>{0, 0, 299, 199}));
  EXPECT_EQ(component.displaySize, 3);
  EXPECT_TRUE(view->IsReady());

  // The record as the component restores it: the preferences' defaults and the plot's own.
  ASSERT_EQ(component.records.size(), 1u);
  Bytes r = restored(component.records[0]);
  EXPECT_EQ(r, bytesOf(view->Record())) << "restores to the record sent";
  // A LOGFONT begins at 1368 with its height; the face name lies 28 bytes further in, after five
  // longs and eight single bytes.
  EXPECT_EQ(int32_t(wordAt(r, 1368)), -16) << "axis-label font height";
  EXPECT_EQ(wordAt(r, 1332), 0x800000u) << "axis-label colour";
  EXPECT_EQ(textAt(r, 1368 + 28), "Arial");
  // Two separate bytes, read as a 16-bit value with the low byte first.
  EXPECT_EQ(r[1300] | (r[1301] << 8), 0) << "grid off";
  EXPECT_EQ(wordAt(r, 1312), 5u) << "redraw delay";
  EXPECT_EQ(wordAt(r, 1316), 5u) << "x-axis labels";
  // Two variables lie along x, so every curve has two points.
  EXPECT_EQ(floatAt(r, 1304), 2.0f) << "points per curve: the variables along x";
  EXPECT_EQ(floatAt(r, 1308), 1.0f);
  EXPECT_EQ(wordAt(r, 1340), 0xFFFFFFu);
  EXPECT_EQ(wordAt(r, 1324), 0xC0C0C0u) << "exterior";
  EXPECT_EQ(wordAt(r, 1348), 65535u);
  EXPECT_EQ(wordAt(r, 1364), 0xFFFFFFu);
  EXPECT_EQ(textAt(r, 276), "Sample");
  EXPECT_EQ(textAt(r, 532), "Response");
  EXPECT_EQ(textAt(r, 788), "Upper Line");
  EXPECT_EQ(textAt(r, 1044), "Lower Line");
  // The word at 272 ties the component to the chart's pane window.
  EXPECT_EQ(wordAt(r, 272), uint32_t(chart->GetPaneWindow()->GetWindowHandle()));
  EXPECT_EQ(std::vector<int32_t>({int32_t(wordAt(r, 256)), int32_t(wordAt(r, 260)), int32_t(wordAt(r, 264)),
                                  int32_t(wordAt(r, 268))}),
            (std::vector<int32_t>{0, 0, 299, 199}));
  // The generated name comes with a reference that the caller releases.
  MvName* title = plot()->GenPlotWindowTitle();
  EXPECT_EQ(textAt(r, 0), title->Text());
  title->Release();
  EXPECT_STREQ(settings()->AxisLabelXBaseLineP_Ref(), "Variable");

  component.calls.clear();
  view->SetMvPlot(plot());
  EXPECT_EQ(component.calls, (Calls{"ViewInfoShare"}));
  EXPECT_EQ(component.shared, settings()->VDTRFetch());
  component.calls.clear();
  view->SetPlotData();
  ASSERT_GE(component.calls.size(), 2u);
  EXPECT_EQ(component.calls[0], "SetApplication");
  EXPECT_EQ(component.application, qemAppAccessInterface());
  EXPECT_EQ(component.calls[1], "SetYData");
  EXPECT_EQ(component.yWords, (std::vector<int32_t>{0, 1, int32_t(qemGetNumIndepVars())}));
  ASSERT_EQ(component.yColumns.size(), 3u);
  // Column index 1 is the second curve: 10 x 2 + 1 and 10 x 2 + 2.
  EXPECT_EQ(component.yColumns[1], (std::vector<float>{21, 22})) << "the second sample's curve";
}

TEST_F(MulticurveViewServerTest, ALongWindowTitleKeepsItsField) {
  open();
  // Three parts of 127 characters come to at least 381, well beyond the title field; the check
  // below confirms the generated title really is that long.
  std::string part(127, 'T');
  pd->SetNameParts(part.c_str(), part.c_str(), part.c_str());
  MvName* made = plot()->GenPlotWindowTitle();
  ASSERT_GT(std::strlen(made->Text()), 3 * 127u);
  made->Release();
  verb("ModifyPlotSettings");
  ASSERT_EQ(component.calls, (Calls{"UpdateViewSpecs"}));
  const MatrixPlotSpecifications& r = view->Record();
  // 255 characters and the terminator fill the field. The bounded length count would stop at 256
  // if the terminator were lost.
  EXPECT_EQ(strnlen(r.title, sizeof r.title), 255u);
  EXPECT_EQ(r.sampleText[0], '\0') << "the field after it untouched";
}

TEST_F(MulticurveViewServerTest, VerbsTurnIntoComponentCalls) {
  open();
  view->SetSize(0, 0, 99, 99, 0);
  struct Size {
    int right, bottom;
    ULONG size;
  };
  // The smaller side decides: 18 gives size 1 whichever side it is, 148 gives 2, and 149 on both
  // sides gives 3.
  for (const Size& c : {Size{18, 300, 1}, Size{300, 18, 1}, Size{148, 300, 2}, Size{149, 149, 3}}) {
    auto* info = new ViewVerbInfo;
    info->AddRef();
    info->SetRect(0, 0, c.right, c.bottom);
    EXPECT_EQ(answer(verb("GetBestSize", info)), c.size) << c.right << " x " << c.bottom;
    info->Release();
  }

  // The limits travel as six numbers, x, y, z of the lower corner and then of the upper. The
  // expected x and y are 10 more than those passed in, while both z values, 3 and 6, come back as
  // they were, so each number has to return to its own member.
  RPOINT lower{1, 2, 3}, upper{4, 5, 6};
  view->GetLimits(lower, upper);
  EXPECT_EQ((std::vector<double>{lower.x, lower.y, lower.z, upper.x, upper.y, upper.z}),
            (std::vector<double>{11, 12, 3, 14, 15, 6})) << "elements 0, 1 and 3, 4";
  view->SetLimits(RPOINT{1, 2, 3}, RPOINT{4, 5, 6});
  EXPECT_EQ(component.zoom, (std::vector<double>{1, 2, 3, 4, 5, 6}));

  struct Tool {
    const char* verb;
    UINT command;
    bool invalidates;
  };
  HWND pane = plot()->GetWindowHandle();
  ASSERT_NE(pane, HWND(0));
  for (const Tool& t : {Tool{"ZoomTool", 32780, false}, Tool{"InfoTool", 32781, false}, Tool{"SelectTool", 32773, false},
                        Tool{"RngSelectTool", 32772, false}, Tool{"BlankTool", 32779, true},
                        Tool{"StrobeTool", 32782, true}}) {
    component.executed.clear();
    // Set to something other than 1 beforehand, so that the mode found afterwards is the verb's
    // doing.
    chart->SetCursorMode(2);
    // Clears what earlier steps left to paint; an update region found after the verb then comes
    // from the verb.
    ValidateRect(pane, nullptr);
    verb(t.verb);
    EXPECT_EQ(component.executed, std::vector<UINT>{t.command}) << t.verb;
    EXPECT_EQ(chart->GetCursorMode(), 1u) << t.verb << ": the plot's cursor mode";
    RECT dirty{0, 0, 0, 0};
    EXPECT_EQ(GetUpdateRect(pane, &dirty, FALSE) != 0, t.invalidates) << t.verb;
    if (t.invalidates) {
      // Only the plot's own rectangle is marked for painting, not the whole pane.
      const _IRC& r = plot()->GetRect();
      EXPECT_EQ((std::vector<LONG>{dirty.left, dirty.top, dirty.right, dirty.bottom}),
                (std::vector<LONG>{r.left, r.top, r.right, r.bottom})) << t.verb << ": the plot rectangle";
    }
  }

  verb("SelectMulti");
  verb("SetLimits");
  // These two are answered by the host's dialogs, so they appear in the host's call list.
  ASSERT_EQ(host().calls.size(), 2u);
  EXPECT_EQ(host().calls[0].topic, "SelectCurvesDlg");
  EXPECT_EQ(host().calls[0].object, nullptr);
  EXPECT_EQ(host().calls[1].topic, "SetLimits");

  auto* info = new ViewVerbInfo;
  info->AddRef();
  verb("GetPrintSize", info);
  const _IRC& at = plot()->GetRect();
  // The print size is the plot rectangle with 10 added at the bottom.
  EXPECT_EQ((std::vector<int32_t>{info->RefRect().left, info->RefRect().top, info->RefRect().right, info->RefRect().bottom}),
            (std::vector<int32_t>{at.left, at.top, at.right, at.bottom + 10}));
  verb("GetPrintPages", info);
  EXPECT_EQ(info->GetNumPages(), 1u);
  info->SetViewSize(2);
  verb("SetDisplaySize", info);
  EXPECT_EQ(component.displaySize, 2);
  EXPECT_EQ(view->GetDisplaySize(), 2u);
  MvDC dc;
  info->SetMvDC(&dc);
  verb("PrintDraw", info);
  MvName* title = plot()->GenPlotWindowTitle();
  EXPECT_EQ(component.drawTitle, title->Text());
  title->Release();
  info->Release();

  component.calls.clear();
  // Reloading updates a record that the component already has and sends the colours again, while a
  // change of labels sends the record through SetViewSpecs.
  verb("ReloadPrefs");
  EXPECT_EQ(component.calls, (Calls{"UpdateViewSpecs", "SetColorSequence", "AssignColors", "Reserved19:1"}));
  component.calls.clear();
  verb("NumLabel");
  EXPECT_EQ(component.calls, (Calls{"SetViewSpecs"}));
  EXPECT_EQ(settings()->AxisLabelTypeLineP(), 2u);

  component.calls.clear();
  EXPECT_EQ(view->ForwardSlot28(), 0);
  view->ForwardSlot29(7);
  view->ForwardSlot30(nullptr);
  EXPECT_EQ(component.calls, (Calls{"Reserved28", "Reserved29", "Reserved30"}));
  // The recorder noted the 7 given to slot 29 and a 0 for the null pointer given to slot 30.
  EXPECT_EQ(component.reserved, (std::vector<int32_t>{7, 0}));
}

// Take the place of the user in the print dialog: true confirms it, false cancels.
bool printEverything(TPrintData&) { return true; }
bool cancelPrint(TPrintData&) { return false; }

// The active chart prints; the plot is drawn again afterwards only when it printed.
TEST_F(MulticurveViewServerTest, PrintRunsTheActiveChartsPrintThenRedraws) {
  platform::SetPagePrinter(platform::PagePrinter{});
  MvPrinter printer;
  // The printer used here is a local, so the library's own pointer is kept and put back before the
  // test ends.
  MvPrinter* kept = qemLibraryState().printer;
  qemLibraryState().printer = &printer;
  open();
  view->SetSize(0, 0, 99, 99, 0);
  HWND pane = plot()->GetWindowHandle();
  RECT dirty{0, 0, 0, 0};
  // Print works on the active chart, not on the view it is called on, so the chart is made active
  // first.
  qemLibraryState().activeChart = chart;
  struct Case {
    bool (*user)(TPrintData&);
    bool redrawn;
  };
  for (const Case& c : {Case{printEverything, true}, Case{cancelPrint, false}}) {
    TPrinter::SetDialogUser(c.user);
    // Leaves nothing to paint, so a region found after Print shows that it asked for the redraw.
    ValidateRect(pane, nullptr);
    view->Print(nullptr);
    EXPECT_EQ(GetUpdateRect(pane, &dirty, FALSE) != 0, c.redrawn) << (c.redrawn ? "printed" : "cancelled");
    // A direct draw after either outcome has to reach the component.
    component.calls.clear();
    MvDC dc;
    view->Draw(&dc);
    EXPECT_EQ(component.calls, (Calls{"Draw"})) << "the printing flag is down again";
  }
  // The dialog user is static, so it would otherwise stay in place for later tests.
  TPrinter::SetDialogUser(nullptr);
  qemLibraryState().printer = kept;
}

TEST_F(MulticurveViewServerTest, EnabledStates) {
  open();
  // Neither 0 nor the largest id names a verb that can be enabled.
  EXPECT_FALSE(view->IsEnabled(0));
  EXPECT_FALSE(view->IsEnabled(0xFFFFFFFFu));
  struct Case {
    const char* verb;
    ULONG labelType;
    bool enabled;
  };
  // The item for the label type in use is disabled: names are type 1 and numbers type 2, so at
  // type 1 only NumLabel can be chosen. SetLimits and EditCopyEMF are enabled at type 1 as well.
  for (const Case& c : {Case{"NameLabel", 1, false}, Case{"NameLabel", 2, true}, Case{"NumLabel", 2, false},
                        Case{"NumLabel", 1, true}, Case{"SetLimits", 1, true}, Case{"EditCopyEMF", 1, true}}) {
    settings()->AxisLabelTypeLinePSet(c.labelType);
    MenuItemInfo item("text", c.verb, 1, kMenuDynamicId, 1, 0, 0);
    EXPECT_EQ(view->IsVerbEnabled(&item), c.enabled) << c.verb << " at type " << c.labelType;
  }
  // The axes change places here, with samples along x, so that a selected sample is a point of the
  // curves.
  settings()->NamesTypeXSet(LNT_Samples);
  settings()->NamesTypeYSet(LNT_Variables);
  EXPECT_FALSE(view->CanCreateExclude()) << "nothing selected";
  EXPECT_FALSE(view->CanCreateInclude()) << "a result";
  auto* picked = new DataBitmap(3, false, 1);
  // With base 1 this is the second sample.
  picked->SetBit(2, true);
  qemSSMUnmarshalledSelSet("Sample", picked);
  EXPECT_TRUE(view->CanCreateExclude()) << "a sample point selected";
  EXPECT_FALSE(view->CanCreateInclude()) << "still a result";
}

TEST_F(MulticurveViewServerTest, EnabledStatesThroughTheHostsMenu) {
  open();
  settings()->AxisLabelTypeLinePSet(1);
  MenuItemInfoBuf* labels = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(labels, new MenuItemInfo("Names", "NameLabel", 1, 501, 1, 0, 0));
  AppendMenuItem(labels, new MenuItemInfo("Numbers", "NumLabel", 2, 502, 1, 0, 0));
  MenuItemInfoBuf* menu = new MenuItemInfoBuf(0, 0, 1);
  auto* popup = new MenuItemInfo("Labels", 1, 1);
  popup->SetMenuID(500);
  popup->SetPopupMenu(labels);
  AppendMenuItem(menu, popup);
  AppendMenuItem(menu, new MenuItemInfo("Host's", "HostVerb", 3, 503, 0, 0, 0));
  host().SetAppMenuInfo(menu);
  struct Case {
    ULONG menuId;
    ULONG enabled;
  };
  // At label type 1 the popup 500 is enabled through its second child, 502, although its first,
  // 501, is not. The host's own item 503 and ids that are in no menu answer 0.
  for (const Case& c : {Case{501, 0}, Case{502, 1}, Case{500, 1}, Case{503, 0}, Case{0, 0}, Case{0xFFFFFFFF, 0}}) {
    auto* info = new ViewVerbInfo;
    info->AddRef();
    info->SetMenuID(c.menuId);
    EXPECT_EQ(answer(verb("GetEnabled", info)), c.enabled) << c.menuId;
    info->Release();
  }
  // Now 501 is the enabled child and 502 is not; the popup's answer stays the same.
  settings()->AxisLabelTypeLinePSet(2);
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMenuID(500);
  EXPECT_EQ(answer(verb("GetEnabled", info)), 1u) << "the popup by its first enabled child";
  info->Release();
}

TEST_F(MulticurveViewServerTest, MenuAndRibbon) {
  open();
  RibbonGadgetInfoBuf ribbon;
  view->EnumRibbonGadgets(&ribbon);
  std::vector<std::pair<std::string, ULONG>> buttons;
  for (unsigned k = 0; k < ribbon.Size(); ++k) {
    RibbonGadgetInfo* g = ribbon.Get(k);
    // A gadget without a verb is written as a bar, which makes the two group breaks visible in the
    // list.
    buttons.push_back({g->GetVerb() ? g->GetVerb() : "|", ribbon.GetPrecedence(k)});
  }
  ASSERT_GE(buttons.size(), 9u);
  using B = std::vector<std::pair<std::string, ULONG>>;
  // The gadgets stand in the order they were added, not by precedence: SelectTool with 40200
  // follows ZoomTool with 40500.
  EXPECT_EQ(B(buttons.begin(), buttons.begin() + 8),
            (B{{"|", 40000}, {"InfoTool", 40400}, {"ZoomTool", 40500}, {"SelectTool", 40200}, {"RngSelectTool", 40250},
               {"|", 60000}, {"BlankTool", 60100}, {"StrobeTool", 60120}}));
  EXPECT_EQ(buttons.back(), (std::pair<std::string, ULONG>{"SelectMulti", 50500}));

  MenuItemInfoBuf* menu = view->EnumMenuItems();
  ASSERT_NE(menu, nullptr);
  // The view's own menu is the last item in the list.
  MenuItemInfo* own = MenuItemAt(menu, MenuItemCount(menu) - 1);
  EXPECT_EQ(own->GetOrder(), 900u);
  EXPECT_STREQ(own->GetItemText(nullptr), qemLangStr(10500));
  ASSERT_NE(own->GetPopupMenu(), nullptr);
  EXPECT_EQ(MenuItemCount(own->GetPopupMenu()), 17u);
  AccelBuf keys(0, 0, 1);
  own->AddAccelerators(&keys);
  std::vector<std::pair<int, int>> got;
  // The buffer is indexed from its own first index, so the loop counts from Begin() rather than
  // from 0.
  for (UINT k = 0; k < keys.Size(); ++k) got.push_back({keys[keys.Begin() + int(k)].fVirt, keys[keys.Begin() + int(k)].key});
  // The first number is the ACCEL flag byte: 9 is FVIRTKEY, 1, plus FCONTROL, 8, which makes the
  // last two entries Ctrl+B and Ctrl+L.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                     {1, 0x70}, {0, 0x71}, {1, 0x72}, {1, 0x73}, {1, 0x74}, {1, 0x7B}, {9, 'B'}, {9, 'L'}}))
      << "F1 to F5, F12, Ctrl+B and the labels item's Ctrl+L";
  ReleaseMenuList(menu);
}

TEST_F(MulticurveViewServerTest, ExcludeAndIncludeDisableTheExcludeItem) {
  // Opened on original data, since a result does not allow samples to be included.
  open(true, nullptr, true);
  settings()->NamesTypeXSet(LNT_Samples);
  for (const char* name : {"CreateExclude", "CreateInclude"}) {
    // Each pass builds a fresh menu, because the verb before it has disabled the item in the old
    // one.
    MenuItemInfoBuf* menu = new MenuItemInfoBuf(0, 0, 1);
    AppendMenuItem(menu, new MenuItemInfo("Exclude", "CreateExclude", 1, kMenuDynamicId, 1, 0, 0));
    host().SetAppMenuInfo(menu);
    ASSERT_EQ(host().GetMenuItemEnableState("CreateExclude"), 1);
    auto* picked = new DataBitmap(3, false, 1);
    picked->SetBit(1, true);
    qemSSMUnmarshalledSelSet("Sample", picked);
    // The watched chart keeps what it has heard, so only entries from this index on belong to the
    // verb.
    size_t before = watched->heard().size();
    verb(name);
    EXPECT_EQ(host().GetMenuItemEnableState("CreateExclude"), 0) << name;
    std::vector<std::string> heard = watched->heard();
    EXPECT_NE(std::find(heard.begin() + long(before), heard.end(), "SelChange/IndependentData"), heard.end()) << name;
  }
}

TEST_F(MulticurveViewServerTest, PreviewDrawsThreeCurvesOfFivePoints) {
  MulticurveViewServer preview(nullptr);
  preview.SetComponent(&component);
  // The shared settings are the preview's own and go with it: read them as they arrive.
  struct Seen {
    std::vector<BYTE> excluded;
    std::string baseline;
  } seen;
  class Watching : public RecordingMvViewServer {
   public:
    explicit Watching(Seen& s) : s_(s) {}
    void ViewInfoShare(ViewDataTR* settings) override {
      // The base records the call as usual; the marks and the base line are copied in the same
      // moment, while the settings still exist.
      RecordingMvViewServer::ViewInfoShare(settings);
      NMark* marks = settings->VertexExclBitmapLineP();
      for (ULONG k = 0; marks && k < 5; ++k) s_.excluded.push_back(marks->Get(k));
      s_.baseline = settings->AxisLabelXBaseLineP_Ref() ? settings->AxisLabelXBaseLineP_Ref() : "";
    }
    Seen& s_;
  } watching(seen);
  preview.SetComponent(&watching);
  MvDC dc;
  dc.SetExtent(RECT{0, 0, 200, 100});
  preview.ShowOptionPlot(dc);
  // The curve data goes out before the record and the colours, and drawing comes last but for the
  // info box.
  EXPECT_EQ(watching.calls, (Calls{"ViewInfoShare", "SetYData", "SetInfoBoxText", "SetViewSpecs", "SetColorSequence",
                                   "AssignColors", "Reserved19:1", "SetClientRect", "SetSelectionBitmap", "Draw",
                                   "ShowInfoInOptionPlot"}));
  // Here a column is a point and its three values are the heights of the three curves: the third
  // point has 3, 6 and 9.
  ASSERT_EQ(watching.yColumns.size(), 5u);
  for (ULONG p = 0; p < 5; ++p)
    EXPECT_EQ(watching.yColumns[p], (std::vector<float>{1.f * (p + 1), 2.f * (p + 1), 3.f * (p + 1)})) << "point " << p;
  EXPECT_EQ(watching.yWords, (std::vector<int32_t>{0, 0, 5}));
  // The first point is marked as left out on the curves.
  EXPECT_EQ(seen.excluded, (std::vector<BYTE>{1, 0, 0, 0, 0}));
  EXPECT_EQ(seen.baseline, "Variable");
  EXPECT_EQ(watching.infoText, "2");
  ASSERT_EQ(watching.records.size(), 1u);
  Bytes r = restored(watching.records[0]);
  EXPECT_EQ(floatAt(r, 1304), 5.0f);
  EXPECT_EQ(floatAt(r, 1308), 1.0f);
  EXPECT_EQ(wordAt(r, 264), 200u);
  // Three curves, followed by the entries 0, 1 and 2, one for each.
  EXPECT_EQ(watching.assigned, (std::vector<uint32_t>{3, 0, 1, 2}));
  EXPECT_EQ(watching.clientRect, (std::vector<int32_t>{0, 0, 200, 100}));
  ASSERT_EQ(watching.selections.size(), 1u);
  EXPECT_EQ(watching.selections[0].first, "Variable");
  // The third of the five points is shown as selected.
  EXPECT_EQ(watching.selections[0].second, (std::vector<bool>{false, false, true, false, false}));
  EXPECT_EQ(watching.infoPoint, (std::vector<int32_t>{3, 4}));
  EXPECT_TRUE(preview.IsReady());
  // The watching recorder is declared after the preview and so is destroyed first; the preview has
  // to let go of it before that.
  preview.SetComponent(nullptr);
}

// Bound by class id through a scratch registry: first empty, then holding the recording library.
TEST_F(MulticurveViewServerTest, WithoutTheComponentNothingIsCalledUntilItCanBeBound) {
  // Replaces the registry for this test, so that looking up the class id fails until an entry is
  // made below.
  testkit::ScratchRegistry registry;
  open(false);
  // The log may already hold such failures, so one more than now is expected.
  size_t before = posted("GetCOMInterface failure");
  EXPECT_TRUE(view->CanShowData(settings()));
  EXPECT_EQ(posted("GetCOMInterface failure"), before + 1);
  EXPECT_EQ(view->GetComponent(), nullptr);
  RPOINT lower{1, 2, 3}, upper{4, 5, 6};
  view->GetLimits(lower, upper);
  // The caller's values are left as they were when there is no component to ask.
  EXPECT_EQ(lower.x, 1);
  view->SetLimits(lower, upper);
  EXPECT_EQ(view->ForwardSlot28(), 0);
  view->ForwardSlot29(1);
  view->ForwardSlot30(nullptr);
  // These verbs all lead to component calls, and each has to pass quietly when there is none.
  for (const char* v : {"ZoomTool", "BlankTool", "ModifyPlotSettings", "ReloadPrefs", "NameLabel"}) verb(v);
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetViewSize(2);
  verb("SetDisplaySize", info);
  EXPECT_EQ(view->GetDisplaySize(), 0u) << "unchanged without the component";
  MvDC dc;
  info->SetMvDC(&dc);
  verb("PrintDraw", info);
  // InitPlot still answers 1, so a missing component does not make the plot fail to start.
  EXPECT_EQ(view->InitPlot(info), 1);
  view->Draw(&dc);
  view->SetPlotData();
  view->SetMvPlot(plot());
  view->ShowOptionPlot(dc);
  info->Release();
  EXPECT_EQ(view->GetComponent(), nullptr);
  // The failures go to the log alone; the user is not shown a box for any of them.
  EXPECT_EQ(boxesShown(), 0u);

  std::filesystem::path file(RECORDING_MV_SERVER_FILE);
  // The entry is split into folder and file name, and points to the library that holds the
  // recorder.
  ASSERT_EQ(RegistryMakeCLSIDEntry(CLSID_MCurveServer, "Recording multi-curve server", file.parent_path().c_str(),
                                   file.filename().c_str()),
            0);
  // Setting the plot makes the view try again, and this time it binds.
  view->SetMvPlot(plot());
  IMvViewServer* bound = view->GetComponent();
  ASSERT_NE(bound, nullptr);
  RecordingMvViewServer* recorder = nullptr;
  // The recorder was created inside the library, so its own interface is the way to reach its call
  // list; the query adds a reference that is released at the end.
  ASSERT_EQ(bound->QueryInterface(IID_IRecordingMvServer, reinterpret_cast<void**>(&recorder)), S_OK);
  view->GetLimits(lower, upper);
  // Nothing from the steps above is in the list: it starts with the settings shared at binding.
  EXPECT_EQ(recorder->calls, (Calls{"ViewInfoShare", "GetAxisLimits"}));
  EXPECT_EQ(recorder->shared, settings()->VDTRFetch());
  // The scratch registry holds no application-access component either: none is passed.
  recorder->application = reinterpret_cast<IMvApp*>(&component);
  view->SetPlotData();
  EXPECT_EQ(recorder->calls[2], "SetApplication");
  EXPECT_EQ(recorder->application, nullptr);
  EXPECT_EQ(posted("GetCOMInterface failed to get IMvAppAccess interface"), 1u);
  // Comes last, after the recorder has been read for the final time.
  bound->Release();  // the reference the query added
}

// The real multi-curve server, bound by class id through the build's registry, draws the chart's
// three curves in the colours of the sequence, inside the plot rectangle it reports.
TEST_F(MulticurveViewServerTest, TheMultiCurveServerDrawsTheCurves) {
  auto* sequence = new ColorBuffer(3, 0, 1, 0);
  // A COLORREF has red in its lowest byte, so these are red, green and blue.
  const COLORREF ink[3] = {0x0000FF, 0x00C000, 0xFF0000};
  for (COLORREF c : ink) sequence->Add(c);
  // Takes the place of the sequence from SetUp, before the chart is opened.
  qemCSSet(sequence);
  classes = true;  // each curve its own colour
  open(false);
  view->SetMvPlot(plot());
  IMvViewServer* server = view->GetComponent();
  ASSERT_NE(server, nullptr) << "the multi-curve server is registered in the build";
  // As a plot starts its view: the data first, so the colours go to the curves it made.
  view->SetPlotData();
  view->SetSize(0, 0, 399, 299, 0);
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetWindow(chart->GetPaneWindow());
  ASSERT_EQ(view->InitPlot(info), 1);
  info->Release();

  // The background is none of the three inks, so a matching pixel can only come from a curve.
  testkit::MvCanvas canvas(400, 300, 0x123456);
  canvas.dc.SetType(DC_WINDOW);
  // The server drops a draw that follows another too soon, so the counter is set by hand for this
  // single draw and given back right after it.
  platform::InjectPerformanceCounter(1000000);
  view->Draw(&canvas.dc);
  platform::ClearInjectedCounter();
  // Left, top, right and bottom, written by the server into 16 bytes.
  int32_t rect[4] = {0, 0, 0, 0};
  server->GetPlotRect(reinterpret_cast<BYTE*>(rect));
  ASSERT_GT(rect[2] - rect[0], 100);
  ASSERT_GT(rect[3] - rect[1], 100);
  for (int c = 0; c < 3; ++c) {
    int inside = 0, outside = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if (canvas.at(x, y) == ink[c]) ++(x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3] ? inside : outside);
    EXPECT_GT(inside, 20) << "curve " << c + 1;
    EXPECT_EQ(outside, 0) << "curve " << c + 1;
  }
}

// Iris's four measurements of its 150 samples, as a matrix of 4 columns.
Matrix* iris() {
  std::ifstream in(std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv");
  std::string line;
  // Skips the heading line.
  std::getline(in, line);
  std::vector<float> values;
  while (std::getline(in, line)) {
    // With the commas turned into blanks, the stream can read the numbers one after another.
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream row(line);
    float c = 0, v = 0;
    // The first number of a line is read only to step over it; the four after it are the
    // measurements.
    row >> c;
    for (int k = 0; k < 4 && row >> v; ++k) values.push_back(v);
  }
  auto* m = new Matrix(4, static_cast<ULONG>(values.size() / 4));
  // The values lie row by row: sample 2, measurement 1 is values[4].
  for (ULONG r = 1; r <= m->GetRows(); ++r)
    for (ULONG c = 1; c <= 4; ++c) m->Set(c, r, values[(r - 1) * 4 + (c - 1)]);
  return m;
}

// qem's line plot of iris in a chart window of a shown host over the real multi-curve server,
// driven by injected input: the curves are where the server's plot rectangle and limits put
// them; a select click on a curve selects its sample in qem and tells the other charts; a zoom
// drag zooms as computed and the view's limits round-trip.
TEST_F(MulticurveViewServerTest, IrisInAChartWindowDrawsSelectsAndZooms) {
  Matrix* data = iris();
  ASSERT_EQ(data->GetRows(), 150u);
  makeTable(4, 0, 0, 150);
  HWND main = host().GetFrame()->GetHandle();
  // The window has to be shown, since the test reads painted pixels and sends mouse input by
  // screen position.
  ShowWindow(main, SW_SHOWNORMAL);
  MoveWindow(main, 0, 0, 1000, 720, TRUE);
  MoveWindow(host().GetClientWindowHandle(), 0, 0, 990, 700, TRUE);
  ULONG set = makeSet("set", {}, {});
  auto* descriptor = new PlotDescriptor(set);
  auto* settings = new ViewInfo(2);
  settings->DisplayOrientLinePSet(1);
  settings->NamesTypeXSet(LNT_Variables);
  settings->NamesTypeYSet(LNT_Samples);
  descriptor->SetViewInfo(settings);
  descriptor->SetViewID(VIEW_LINE_PLOT);
  descriptor->SetDataHandle(registered(new Datum(data, "iris"), data, "iris"));
  ULONG node = registered(new Datum(descriptor, "plot"), descriptor, "plot");
  // Without a factory the chart gets the library's real view. The old one is put back before the
  // second chart is opened.
  ViewFactory kept = qemVSMSetViewFactory(nullptr);  // the library's own views
  INT opened = qemOpenPlotDatum(node);
  qemVSMSetViewFactory(kept);
  ASSERT_GE(opened, 0);
  MvChart* lines = charts()->GetChart(opened);
  MoveWindow(lines->GetWindowHandle(), 0, 0, 480, 360, TRUE);
  // The chart's own view is used here, not one made by the test; the cast fails if the descriptor
  // led to another kind.
  auto* server = dynamic_cast<MulticurveViewServer*>(lines->GetRootPlot()->GetViewObjectPtrMSForThisPlot());
  ASSERT_NE(server, nullptr);
  IMvViewServer* component = server->GetComponent();
  ASSERT_NE(component, nullptr) << "the multi-curve server is registered in the build";
  // A second chart of the same plot hears what is broadcast.
  watched.reset(new viewtest::WatchedCharts);
  INT other = qemOpenPlotDatum(node);
  ASSERT_GE(other, 0);
  watched->watch(charts()->GetChart(other));
  // Placed to the right of the first chart, 490 against a width of 480, so that it covers none of
  // the pixels read.
  MoveWindow(charts()->GetChart(other)->GetWindowHandle(), 490, 0, 480, 360, TRUE);

  HWND pane = lines->GetPaneWindow()->GetWindowHandle();
  // On the real counter: a draw the server drops too soon after another asks for the next one.
  auto paint = [&] {
    InvalidateRect(pane, nullptr, FALSE);
    // Later rounds give a dropped draw its chance: the server asks for another, and the next
    // update carries it out.
    for (int k = 0; k < 3; ++k) {
      UpdateWindow(pane);
      pump();
    }
  };
  auto at = [&](int x, int y) {
    HDC dc = GetDC(pane);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(pane, dc);
    return c;
  };
  auto limits = [&] {
    double v[6] = {};
    component->GetAxisLimits(reinterpret_cast<BYTE*>(v));
    // The six numbers are x, y, z of the lower corner and of the upper. This keeps lower x, lower
    // y, upper x, upper y, the order used from here on.
    return std::vector<double>{v[0], v[1], v[3], v[4]};
  };
  int32_t r[4] = {};
  // Turns plot coordinates into a pixel of the pane, asking for rectangle and limits each time so
  // that it also holds after a zoom. The y term is negative because pixels grow downwards, and the
  // upper limit lands one pixel below the top edge. With a rectangle of 50, 20, 350, 220 and
  // limits of 1 to 4 and 0 to 8, position 2.5 and value 8 give (200, 21).
  auto pixel = [&](double position, double value) {
    component->GetPlotRect(reinterpret_cast<BYTE*>(r));
    std::vector<double> l = limits();
    return POINT{r[0] + static_cast<LONG>(std::lround((position - l[0]) * (r[2] - r[0]) / (l[2] - l[0]))),
                 r[3] + static_cast<LONG>(std::lround((value - l[1]) * (r[1] + 1 - r[3]) / (l[3] - l[1])))};
  };
  paint();
  // Sample 119 has the largest petal length (6.9, position 3); the plot's interior at a spot no
  // curve passes: above every curve at position 1 (sepal lengths reach 7.9 there, the top).
  const POINT vertex = pixel(3, data->Get(3, 119));
  component->GetPlotRect(reinterpret_cast<BYTE*>(r));
  ASSERT_GT(r[2] - r[0], 100);
  // Taken halfway between positions 2 and 3, two pixels below the top edge; it is the reference
  // colour for "no curve here".
  const COLORREF interior = at(pixel(2.5, 0).x, r[1] + 2);
  EXPECT_NE(at(vertex.x, vertex.y), interior) << "the curve passes its vertex";
  // A polyline leaves its last pixel out: the vertices before the last position.
  for (int k = 1; k <= 3; ++k) {
    double top = 0;
    for (ULONG s = 1; s <= 150; ++s) top = std::max(top, double(data->Get(static_cast<ULONG>(k), s)));
    POINT p = pixel(k, top);
    EXPECT_NE(at(p.x, p.y), interior) << "the highest vertex of position " << k;
  }

  auto input = [&](POINT p, UINT button, platform::MouseKind kind) {
    // The point is passed by value, so converting it to screen coordinates does not alter the
    // caller's. A failed ASSERT leaves only this lambda.
    ClientToScreen(pane, &p);
    ASSERT_TRUE(platform::InjectMouse(p, button, kind));
    pump();
  };
  // A click on the vertex with the select tool.
  DataType* done = server->DoVerb("SelectTool", nullptr);
  if (done) done->Shake();
  // The pointer is moved onto the vertex first, as a real mouse would be, and then pressed and
  // released without moving.
  input(vertex, 0, platform::MouseKind::Move);
  input(vertex, MK_LBUTTON, platform::MouseKind::Press);
  input(vertex, MK_LBUTTON, platform::MouseKind::Release);
  DataType* stored = qemSELGet(set, "Sample", nullptr);
  ASSERT_NE(stored, nullptr) << "the click set qem's sample selection";
  stored->AddRef();
  auto* bits = dynamic_cast<DataBitmap*>(stored);
  ASSERT_NE(bits, nullptr);
  // Bit indices are turned into sample numbers from 1, whatever the bitmap's base, and exactly one
  // sample may be on.
  std::vector<ULONG> on;
  for (ULONG i = 0; i < bits->NumBits(); ++i)
    if (bits->TestBit(bits->GetBaseIndex() + i)) on.push_back(i + 1);
  EXPECT_EQ(on, (std::vector<ULONG>{119}));
  stored->Release();
  std::vector<std::string> heard = watched->heard();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "SelChange/Sample"), heard.end()) << "the other chart was told";

  // A zoom drag over part of the plot.
  const std::vector<double> before = limits();
  component->GetPlotRect(reinterpret_cast<BYTE*>(r));
  const POINT a{r[0] + 40, r[1] + 30}, b{r[0] + 140, r[1] + 90};
  done = server->DoVerb("ZoomTool", nullptr);
  if (done) done->Shake();
  input(a, 0, platform::MouseKind::Move);
  input(a, MK_LBUTTON, platform::MouseKind::Press);
  // A stop halfway makes the drag a movement and not a jump from corner to corner.
  input(POINT{(a.x + b.x) / 2, (a.y + b.y) / 2}, MK_LBUTTON, platform::MouseKind::Move);
  input(b, MK_LBUTTON, platform::MouseKind::Move);
  input(b, MK_LBUTTON, platform::MouseKind::Release);
  const double w = r[2] - r[0], h = r[3] - r[1];
  // Each corner becomes a fraction of the plot rectangle and then of the old range. Heights are
  // measured from the bottom, so the lower y limit comes from b, which is further down: in a plot
  // 200 high, b at 90 gives (200 - 90) / 200 = 0.55 of the range and a at 30 gives 0.85.
  const std::vector<double> zoomed{(a.x - r[0]) / w * (before[2] - before[0]) + before[0],
                                   (h - (b.y - r[1])) / h * (before[3] - before[1]) + before[1],
                                   (b.x - r[0]) / w * (before[2] - before[0]) + before[0],
                                   (h - (a.y - r[1])) / h * (before[3] - before[1]) + before[1]};
  std::vector<double> got = limits();
  // Compared to within a few units in the last place, since the server may do the same sums in
  // another order.
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(got[k], zoomed[k]) << k;
  // The view's limits: read, set back to the first ones, set to the zoomed ones again.
  RPOINT lower{}, upper{};
  server->GetLimits(lower, upper);
  EXPECT_DOUBLE_EQ(lower.x, zoomed[0]);
  EXPECT_DOUBLE_EQ(upper.y, zoomed[3]);
  RPOINT firstLower{before[0], before[1], 0}, firstUpper{before[2], before[3], 0};
  server->SetLimits(firstLower, firstUpper);
  // Exact equality here: limits that are set are handed back unchanged, with no rounding on the
  // way.
  EXPECT_EQ(limits(), before);
  server->SetLimits(lower, upper);
  EXPECT_EQ(limits(), (std::vector<double>{lower.x, lower.y, upper.x, upper.y}));
}

}  // namespace
