#pragma once
// A table chart of the main data with a recording host, for the table view's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "platform/kernel/ini_file.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/table/data_edit_view.h"
#include "qem/table/table_drawing_set.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/ulong.h"

namespace tabletest {

using Texts = std::vector<std::string>;

// The grids' shared fonts and colours as they were, put back when it goes: the views read their
// preferences into them.
class KeptDrawing {
 public:
  KeptDrawing() {
    TableDrawingSet& s = TableDrawing();
    for (Font* f : fonts()) {
      kept_.emplace_back(new Font);
      kept_.back()->Set(*f);
    }
    colours_ = {s.normalColour, s.selectedColour, s.excludedColour};
  }
  ~KeptDrawing() {
    std::vector<Font*> now = fonts();
    for (size_t i = 0; i < now.size(); ++i) now[i]->Set(*kept_[i]);
    TableDrawing().SetColours(colours_[0], colours_[1], colours_[2]);
  }

 private:
  static std::vector<Font*> fonts() {
    TableDrawingSet& s = TableDrawing();
    return {&s.normalFont,   &s.normalBoldFont,   &s.selectedFont, &s.selectedBoldFont,  &s.excludedFont,
            &s.excludedBoldFont, &s.numberFont, &s.numberSelectedFont, &s.printHeaderFont};
  }
  std::vector<std::unique_ptr<Font>> kept_;
  std::vector<ULONG> colours_;
};

// A table chart of the main data (5 samples; X 2, C 1, Y 1) with a recording host, the selection
// sets, and a preference set of the test's own.
class DataEditViewFixture : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").string().c_str(),
                              "Morvenhale.ini");
    useRecordingStore();
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
    qemtest::StartSelections();
    table(2, 1, 1, 5);
  }
  void TearDown() override {
    closeAll();
    qemtest::EndSelections();
    qemLibraryState().prefs = nullptr;
    prefs_->Release();
    qemCSDestroy();
    ChartFixture::TearDown();
  }
  void closeAll() {
    for (DataEditView* v : views_) delete v;
    views_.clear();
    for (MvPlot* p : plots_) delete p;
    plots_.clear();
  }
  // A new main table; the charts made before it are closed.
  void table(ULONG x, ULONG c, ULONG y, ULONG samples) {
    closeAll();
    makeTable(x, c, y, samples);
    xcl = makeSet("S1", {}, {});
    std::string name = "Data" + std::to_string(++made_);
    Datum* main = new Datum(qemGetMainDataMatrix(), name.c_str());
    MvName* n = new MvName(name.c_str(), 0);
    n->AddRef();
    dataHandle_ = qemDSMAdd(main, qemGetMainDataMatrix(), n);
    n->Release();
    ASSERT_NE(dataHandle_, kNoHandle);
  }
  // A table view over a new plot of the main data, initialised in the canvas.
  DataEditView* open(Cell cursor = Cell{1, 1}, RECT rect = RECT{0, 0, 640, 400}) {
    PlotDescriptor* pd = new PlotDescriptor(xcl);
    ViewInfo* v = new ViewInfo(2);
    v->OriginalDataMark();
    v->NamesTypeXSet(LNT_Variables);
    v->NamesTypeYSet(LNT_Samples);
    v->CursorCellDtblSet(cursor);
    v->CellsShownDtblSet(RECT{1, 1, 1, 1});
    pd->SetViewInfo(v);
    pd->SetDataHandle(dataHandle_);
    pd->SetSelectionID("Sample", SEL_SAMPLES);
    pd->SetSelectionID("Variable", SEL_VARIABLES);
    std::string name = "table" + std::to_string(++made_);
    Datum* node = new Datum(pd, name.c_str());
    MvName* n = new MvName(name.c_str(), 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, pd, n);
    n->Release();
    EXPECT_NE(h, kNoHandle);
    view = v;
    plots_.push_back(new MvPlot(kPlotSingle, qemDSMGet(h)));
    plots_.back()->SetRect(_IRC{rect.left, rect.top, rect.right, rect.bottom});
    views_.push_back(new DataEditView(plots_.back()));
    server = views_.back();
    server->SetMvPlot(plots_.back());
    EXPECT_TRUE(server->SetPlotData());
    EXPECT_EQ(server->InitPlot(withDC()), 1);
    return server;
  }
  // The table as a chart of its own, shown through the library's views; the chart is active.
  DataEditView* openChart() {
    qemVSMSetViewFactory(nullptr);
    PlotDescriptor* pd = new PlotDescriptor(xcl);
    ViewInfo* v = new ViewInfo(2);
    v->OriginalDataMark();
    v->NamesTypeXSet(LNT_Variables);
    v->NamesTypeYSet(LNT_Samples);
    pd->SetViewInfo(v);
    pd->SetViewID(6);
    pd->SetDataHandle(dataHandle_);
    pd->SetSelectionID("Sample", SEL_SAMPLES);
    pd->SetSelectionID("Variable", SEL_VARIABLES);
    std::string name = "chart" + std::to_string(++made_);
    Datum* node = new Datum(pd, name.c_str());
    MvName* n = new MvName(name.c_str(), 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, pd, n);
    n->Release();
    EXPECT_GE(qemOpenPlotDatum(h), 0);
    if (openCharts().empty()) return nullptr;
    chart = openCharts().back();
    qemLibraryState().activeChart = chart;
    server = dynamic_cast<DataEditView*>(chart->GetRootPlot()->GetViewObjectPtrForThisPlot());
    return server;
  }
  MvChart* chart = nullptr;
  MvPlot* plot() const { return plots_.back(); }
  // A verb record in the canvas, or without a context.
  ViewVerbInfo* withDC(bool dc = true) {
    records_.emplace_back(new ViewVerbInfo);
    if (dc) records_.back()->SetMvDC(&canvas.dc);
    return records_.back().get();
  }
  // The answer of a verb as a number; -1 for no number.
  long verb(const char* text, ViewVerbInfo* info = nullptr) {
    DataType* answer = server->DoVerb(text, info ? info : withDC());
    Ulong* number = dynamic_cast<Ulong*>(answer);
    long out = number ? static_cast<long>(number->Get()) : -1;
    if (answer) answer->Shake();
    return out;
  }
  Texts topics() {
    Texts out;
    for (auto& c : host().calls) out.push_back(c.topic);
    return out;
  }
  DataTable& grid() const { return *server->GetTable(); }
  // The selection set of that name holding those 1-based positions of n.
  static void select(const char* name, ULONG n, std::vector<ULONG> set) {
    DataBitmap* b = new DataBitmap(n, false, 1);
    for (ULONG i : set) b->SetBit(i, true);
    b->AddRef();
    qemSSMUnmarshalledSelSet(name, b);
    b->Release();
  }

  testkit::MvCanvas canvas{640, 400, 0x00FF00};
  DataEditView* server = nullptr;
  ViewInfo* view = nullptr;
  ULONG xcl = 0;

 private:
  struct Drop {
    void operator()(ViewVerbInfo* r) const { r->Release(); }
  };
  std::vector<std::unique_ptr<ViewVerbInfo, Drop>> records_;
  std::vector<DataEditView*> views_;
  std::vector<MvPlot*> plots_;
  KeptDrawing keptDrawing_;
  UserPref* prefs_ = nullptr;
  ULONG dataHandle_ = 0;
  int made_ = 0;
};

}  // namespace tabletest
