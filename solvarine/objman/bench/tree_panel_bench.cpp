/*
 * Times a tree panel's painting, scrolling and refresh at three tree sizes, with two baselines to
 * compare against. Workspace fills the library's global state with sets and results, and Bench
 * puts a host window and a panel over it, scrolled towards the middle. The panel benchmarks build
 * a Bench before their loop, so the set-up stays out of the timing. The enumeration baseline uses
 * the same Bench but leaves its panel idle, while the Cairo baseline needs neither the workspace
 * nor a window. As the library state is global, only one Bench may exist at a time.
 */
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/module.h"
#include "qem/algorithms/base_res.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "solvarine/objman/objman_resources.h"
#include "solvarine/objman/tree_panel.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"

// A 40-line tree panel over 100, 1,000 and 10,000 visible nodes (open exclusion sets holding
// result sets): a full paint, a line and a page scroll with the repaint they cause, and a refresh
// that keeps the marks; beside Cairo drawing the same 40 lines' texts and pictures alone.
namespace {

constexpr int kLines = 40;
constexpr int kWidth = 300;
constexpr int kHeight = (kLines - 1) * 18;  // 40 lines a page of 18 pixels

// Owns one reference to each of the three managers it puts into the library's global state.
struct Workspace {
  explicit Workspace(int visible) {
    LibraryState& s = qemLibraryState();
    s.centralData = new CentralData;
    s.centralData->AddRef();
    s.dataSets = new DataSetManager;
    s.dataSets->AddRef();
    s.xclSets = new XclSetManager;
    s.xclSets->AddRef();
    // 1 + sets + sets x results nodes, close to the count asked for.
    const int sets = static_cast<int>(std::sqrt(static_cast<double>(visible)));
    // For 1000 nodes the root of 1000 gives 31 sets, and (1000 - 1 - 31) / 31 gives 31 results in
    // each: 1 + 31 + 961 = 993 nodes. The count must be at least 1, or this divides by zero.
    const int results = (visible - 1 - sets) / sets;
    for (int k = 0; k < sets; ++k) {
      ULONG set = s.xclSets->CreateExclude(("set " + std::to_string(k)).c_str(), nullptr, nullptr);
      // A closed set would hide its results, and they would not count as visible lines.
      qemXSMGet(set)->SetOpenMark(true);
      for (int r = 0; r < results; ++r) {
        BaseRes* res = new BaseRes(new PCAResTR);
        res->SetHXcl(set);
        MvName* folder = new MvName(("result " + std::to_string(r)).c_str(), 0);
        folder->AddRef();
        res->OMFolderName_Share(folder);  // the set keeps its results under distinct names
        folder->Release();
        qemXSMGet(set)->AddAlgResRoot(qemCreateDatum("PCA", res));
      }
    }
  }
  ~Workspace() {
    LibraryState& s = qemLibraryState();
    // Released in the reverse of the order they were made. Clearing each pointer keeps the global
    // state from naming a released object between two benchmarks.
    s.xclSets->Release();
    s.xclSets = nullptr;
    s.dataSets->Release();
    s.dataSets = nullptr;
    s.centralData->Release();
    s.centralData = nullptr;
  }
};

class Host : public TWindow {
 public:
  Host() : TWindow(nullptr, "host") {
    Attr.Style = WS_VISIBLE;
    // 40 pixels larger each way than the panel's area, so the host does not clip it.
    Attr.W = kWidth + 40;
    Attr.H = kHeight + 40;
  }
  const char* GetClassName() override { return "ObjmanBenchHost"; }
};

// The members' order matters: the workspace is built first, so the tree's data is there before the
// panel, and it goes last, after the destructor has removed the panel and the host.
struct Bench {
  explicit Bench(int visible) : workspace(visible), module("solvarine", qemHInstance()) {
    RegisterObjmanResources(module.GetInstance());
    host.Create();
    panel = new TreePanel(&host, &module, RECT{0, 0, kWidth - 1, kHeight - 2});
    panel->Create();
    panel->InitializePanel();
    // The panel is laid out from the client area its window really got, not from the rectangle
    // asked for.
    RECT client;
    GetClientRect(panel->GetHandle(), &client);
    panel->SetDimensions(client);
    paintAll();
    paintAll();  // the bars took their strips
    // A few marks for the refresh to carry (one node in a hundred), and a position in the middle.
    int line = 0;
    // Marks nodes 50, 150, 250 and so on: ten of them in a list of 993.
    for (OmObject* n = panel->GetRoot(); n; n = n->GetNext(), ++line)
      if (line % 100 == 50) n->SetSelect();
    // Pages down until the position reaches half the count asked for. Should the position stop
    // short of that, k catches up with the bound and the loop still ends.
    for (int k = 0; k < panel->GetVScrollPos() + visible / 2 && k < 30000; ++k) {
      if (panel->GetVScrollPos() >= visible / 2) break;
      SendMessage(panel->GetHandle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    }
    paintAll();
  }
  ~Bench() {
    delete panel;
    host.Destroy();
  }
  // UpdateWindow paints at once instead of leaving it to a message loop, so the whole paint falls
  // inside the timed iteration.
  void paintAll() {
    InvalidateRect(panel->GetHandle(), nullptr, TRUE);
    UpdateWindow(panel->GetHandle());
  }
  void scroll(WORD code) {
    SendMessage(panel->GetHandle(), WM_VSCROLL, code, 0);
    // Repaints only what the scroll has invalidated, which is the cost to be measured.
    UpdateWindow(panel->GetHandle());
  }
  Workspace workspace;
  TModule module;
  Host host;
  TreePanel* panel = nullptr;
};

void BM_TreeFullPaint(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  for (auto _ : state) b.paintAll();
  // Reports the panel's own count, since the tree is a little smaller than the argument.
  state.counters["nodes"] = static_cast<double>(b.panel->GetOpenCount());
}
BENCHMARK(BM_TreeFullPaint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TreeLineScroll(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Each step down is undone by a step up, so the position does not drift to an end of the tree.
    // The pair counts as two items.
    b.scroll(SB_LINEDOWN);
    b.scroll(SB_LINEUP);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TreeLineScroll)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TreePageScroll(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Up first and then back down, so each iteration starts from the same place.
    b.scroll(SB_PAGEUP);
    b.scroll(SB_PAGEDOWN);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TreePageScroll)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TreeRefreshKeepingMarks(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  AppUpdateInfo refresh{2, nullptr};
  for (auto _ : state) b.panel->Update(&refresh);
  state.counters["nodes"] = static_cast<double>(b.panel->GetOpenCount());
}
BENCHMARK(BM_TreeRefreshKeepingMarks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// qem's share of a refresh: the enumeration of the same tree, which the panel cannot avoid.
void enumerate(DtObject* node) {
  // The caller owns the enumeration and deletes it after the walk. It may be null, which the loop
  // checks, and its items count from 1.
  DtObjectEnum* children = qemEnumerateObject(node);
  for (ULONG k = 1; children && k <= children->GetTotal(); ++k)
    if (!(*children)[k]->IsTerminal()) enumerate((*children)[k]);
  delete children;
}

void BM_QemEnumerationAlone(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DtObjectEnum* top = qemEnumerateObject();
    // The walk starts at the first top item; top is deleted only afterwards, as the node was taken
    // from it.
    enumerate((*top)[1]);
    delete top;
  }
}
BENCHMARK(BM_QemEnumerationAlone)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What any drawing of the page must at least do: 40 pictures and 40 names onto a surface.
void BM_CairoFortyLines(benchmark::State& state) {
  // Surfaces, picture, font and names are prepared once, so the loop times the drawing alone.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
  cairo_t* p = cairo_create(picture);
  cairo_set_source_rgb(p, 0.5, 0.5, 1.0);
  cairo_paint(p);
  cairo_destroy(p);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  std::vector<std::string> names;
  for (int i = 0; i < kLines; ++i) names.push_back("result " + std::to_string(i));
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int i = 0; i < kLines; ++i) {
      const double x = 16 + (i % 3) * 13, y = 3 + i * 18;
      // The offset puts the picture's corner on the rectangle's; without it the fill would sample
      // outside the picture.
      cairo_set_source_surface(cr, picture, x, y);
      cairo_rectangle(cr, x, y, 16, 16);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, x + 18, y + 13);
      cairo_show_text(cr, names[static_cast<size_t>(i)].c_str());
    }
    // Finishes any pending drawing within the iteration that asked for it.
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(picture);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFortyLines)->Unit(benchmark::kMicrosecond);

}  // namespace
