#pragma once
// Multiplots over cells whose views record what the multiplot asks of them: a table workspace
// with a recording host and a preference set of the test's own; view 3 is the real multiplot,
// every other view a recording cell that answers "GetBestSize" as the test says.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "grafon/windows/mv_event.h"
#include "platform/kernel/ini_file.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/array_plot.h"
#include "qem/views/try_base_class.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/datum.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace arraytest {

// What a cell heard, with the device context its record carried and when, counted over all cells.
struct Heard {
  std::string verb;
  MvDC* dc;
  unsigned tick;
};
inline unsigned g_tick = 0;

struct Cell {
  std::vector<std::string> verbs;
  std::vector<Heard> heard;
  std::vector<ULONG> displaySizes;  // of each "SetDisplaySize"
  ULONG best = 3;                   // the answer to "GetBestSize"
  int pointerAnswer = 0;
  std::vector<ULONG> pointerKinds;
  int draws = 0;
  int keys = 0;
  std::vector<std::string> info{"line one", "line two"};
  ULONG enabled = 0;  // the answer to "GetEnabled"
  std::map<std::string, ULONG> answers;  // other verbs answered with a number
  int hides = 0, shows = 0;
  std::vector<_IRC> printedAt;        // the cell's rectangle at each "PrintDraw"
  std::function<void()> whilePrinted;  // run at each "PrintDraw"
};

inline std::map<const MvPlot*, Cell>* g_cells = nullptr;

class CellView : public ViewServer {
 public:
  CellView(Cell& cell, MvPlot* plot) : ViewServer(plot), cell_(cell) {}
  DataType* DoVerb(const char* verb, ViewVerbInfo* info) override {
    cell_.verbs.push_back(verb);
    cell_.heard.push_back({verb, info ? info->GetMvDC() : nullptr, ++g_tick});
    std::string v = verb;
    if (v == "PrintDraw") {
      cell_.printedAt.push_back(GetVSPlot()->GetRect());
      if (cell_.whilePrinted) cell_.whilePrinted();
    }
    if (v == "GetBestSize") return new Ulong(cell_.best);
    if (v == "GetEnabled") return new Ulong(cell_.enabled);
    if (auto it = cell_.answers.find(v); it != cell_.answers.end()) return new Ulong(it->second);
    if (v == "SetDisplaySize" && info) cell_.displaySizes.push_back(info->GetViewSize());
    if (v == "SetDisplaySize" || v == "Shrink" || v == "Expand" || v == "PrintDraw") return nullptr;
    return ViewServer::DoVerb(verb, info);
  }
  int SetSize(int l, int t, int r, int b, int) override { return SetRect(l, t, r, b); }
  int PointerEvt(MvPointerEvent& e) override {
    cell_.pointerKinds.push_back(e.kind);
    return cell_.pointerAnswer;
  }
  int TextEvt(MvTextEvent&) override { return ++cell_.keys, 0; }
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  bool CanShowData(ViewInfo*) override { return true; }
  MenuItemInfoBuf* EnumMenuItems() override { return nullptr; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override { return buffer; }
  const char* GetModuleIconID() override { return "CELL"; }
  const char* GetModuleSmallIconID() override { return "CELL"; }
  MvNames* GetPlotInfo() override {
    MvNames* lines = new MvNames(static_cast<ULONG>(cell_.info.size()), 0u);
    for (ULONG k = 0; k < cell_.info.size(); ++k) lines->Set(k, cell_.info[k].c_str());
    return lines;
  }
  ULONG GetViewID() override { return 4; }
  const char* GetViewName() override { return "Cell"; }
  void SetMvPlot(MvPlot* plot) override { SetVSPlot(plot); }
  void Draw(MvDC*) override { ++cell_.draws; }
  DataType* DoCommand(ULONG, const char*, ViewVerbInfo*) override { return new TryBaseClass; }
  void Print(ViewVerbInfo*) override {}
  void PrintPreview(ViewVerbInfo*) override {}
  void Hide() override { ++cell_.hides; }
  void Show() override { ++cell_.shows; }

 private:
  Cell& cell_;
};

inline NewViewServer cellFactory(ULONG viewID, MvPlot* plot) {
  NewViewServer made;
  static Cell prototypes;  // what the catalogue's own views hear
  if (viewID == 3) made.server = new ArrayPlot(plot);
  else made.server = new CellView(plot && g_cells ? (*g_cells)[plot] : prototypes, plot);
  return made;
}

class ArrayPlotFixture : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    LibraryState& s = qemLibraryState();
    s.prefs = new UserPref;
    s.prefs->AddRef();
    g_cells = &cells;
    kept_ = qemVSMSetViewFactory(cellFactory);
  }
  void TearDown() override {
    delete plot;
    plot = nullptr;
    qemVSMSetViewFactory(kept_);
    g_cells = nullptr;
    LibraryState& s = qemLibraryState();
    s.prefs->Release();
    s.prefs = nullptr;
    ChartFixture::TearDown();
  }
  static Datum* node(ULONG viewID, ULONG viewClass, ULONG xcl = kNoHandle, ViewInfo** settings = nullptr) {
    PlotDescriptor* pd = new PlotDescriptor(xcl);
    ViewInfo* view = new ViewInfo(viewClass);
    view->AddRef();
    pd->SetViewInfo(view);
    if (settings) *settings = view;
    view->Release();
    pd->SetViewID(viewID);
    return new Datum(pd, "plot");
  }
  // An array of n cells laid out by the display mode, over the rectangle.
  ArrayPlot* makeArray(ULONG n, ULONG mode, _IRC r = _IRC{0, 0, 640, 480}) {
    ViewInfo* view = nullptr;
    plot = new MvPlot(kPlotGroup, node(3, 1, kNoHandle, &view));
    view->DspModeArrySet(mode);
    for (ULONG k = 0; k < n; ++k) {
      MvPlot* sub = new MvPlot(kPlotSingle, node(4, 2));
      plot->AddSubPlot(sub);
      sub->SetNewViewObject(4, 2);
    }
    plot->SetNewViewObject(3, 1);
    ArrayPlot* a = server();
    if (a) a->SetSize(r.left, r.top, r.right, r.bottom, 0);
    return a;
  }
  ArrayPlot* server() const { return plot ? dynamic_cast<ArrayPlot*>(plot->GetViewObjectPtrForThisPlot()) : nullptr; }
  Cell& cell(ULONG k) { return cells[plot->GetSubPlot(k)]; }
  // The number a verb answers, -1 for none; the answer is dropped.
  long long ask(const char* verb, ViewVerbInfo* info = nullptr) {
    DataType* answer = server()->DoVerb(verb, info);
    Ulong* n = dynamic_cast<Ulong*>(answer);
    long long out = n ? static_cast<long long>(n->Get()) : -1;
    if (answer) answer->Shake();
    return out;
  }

  std::map<const MvPlot*, Cell> cells;
  MvPlot* plot = nullptr;

 private:
  ViewFactory kept_ = nullptr;
};

// A scatter matrix over a table of ten variables, with the default five shown.
class ScatterMatrixFixture : public ArrayPlotFixture {
 protected:
  void SetUp() override {
    ArrayPlotFixture::SetUp();
    makeTable(10, 0, 0, 4);
    set_ = makeSet("S1", {}, {});
  }
  // The matrix, built by its first drawing.
  ArrayPlot* makeMatrix(MvDC* dc) {
    plot = new MvPlot(kPlotSingle, node(3, 2, set_, &view));
    view->OriginalDataMark();
    plot->SetNewViewObject(3, 2);
    server()->SetSize(0, 0, 640, 480, 0);
    server()->Draw(dc);
    return server();
  }
  ViewInfo* view = nullptr;
  ULONG set_ = 0;
};

}  // namespace arraytest
