/*
 * Lets a test build a tree, drive it with injected input and read back node names or pixels. A
 * test calls the make functions first and makePanel next; only then do the helpers that use panel_
 * work. Injected mouse input has been handled by the time its helper returns. The tick source, key
 * state and current application live outside the fixture, so teardown puts them back for the next
 * test.
 */
#pragma once
// A tree panel in a test window over a workspace built through qem: exclusion sets, result sets
// under them and plots under those, with a recording application that passes the selection
// clearing back to the panel as the host does.
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "platform/owl/module.h"
#include "platform/user/input.h"
#include "platform/user/message.h"
#include "qem/algorithms/base_res.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/objman/objman_resources.h"
#include "solvarine/objman/tree_panel.h"
#include "solvarine/resources/solvarine_resources.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"

namespace omtest {

class RecordingApp : public MvApplication {
 public:
  RecordingApp() : MvApplication(nullptr, nullptr, nullptr, 0) {}
  void Update(char* topic, AppUpdateInfo*) override {
    topics.push_back(topic ? topic : "");
    // panel stays null until makePanel is done, so topics sent before that are recorded without
    // being acted on.
    if (panel && topic && std::strcmp(topic, kClearAllSelections) == 0) panel->ClearSelections(panel->GetRoot());
  }
  std::vector<std::string> topics;
  TreePanel* panel = nullptr;
};

class HostWindow : public TWindow {
 public:
  HostWindow() : TWindow(nullptr, "host") {
    Attr.Style = WS_VISIBLE;
    Attr.W = 400;
    Attr.H = 300;
  }
  const char* GetClassName() override { return "OmTestHost"; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) keys.push_back(message);
    return TWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> keys;  // key messages that reached the host
};

// A second passes between any two readings, so no two presses make a double click.
inline DWORD slowTicks() {
  // One counter serves every file that includes this header and is not set back between tests: the
  // readings run 1000, 2000, 3000 and so on.
  static DWORD now = 0;
  return now += 1000;
}

class TreeFixture : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    platform::SetTickSource(slowTicks);
    module_ = new TModule("solvarine", qemHInstance());
    RegisterSolvarineResources(module_);
    RegisterObjmanResources(qemAppHInstance());
    app_ = new RecordingApp;
    qemSetApplication(app_);
    host_ = new HostWindow;
    host_->Create();
  }
  void TearDown() override {
    ReleaseCapture();
    for (int k : {VK_SHIFT, VK_CONTROL}) platform::SetKeyDown(k, false);
    // The panel goes before the host it was created in; panel_ is null if a test made none, which
    // delete accepts. The application is unregistered before it is deleted, so that no one can
    // fetch a dead pointer.
    delete panel_;
    delete host_;
    qemSetApplication(nullptr);
    delete app_;
    delete module_;
    while (testkit::TakeError()) {
    }
    platform::SetTickSource(nullptr);
    WorkspaceFixture::TearDown();
  }
  // The panel over the workspace as it is now, its client width x height, not yet painted.
  TreePanel& makePanel(int width = 200, int height = 100) {
    // Call this once per test, since TearDown deletes just the panel held in panel_. The
    // dimensions are read from the real window, so they have to wait for Create.
    panel_ = new TreePanel(host_, module_, RECT{0, 0, width - 1, height - 2});
    panel_->Create();
    panel_->InitializePanel();
    RECT client;
    GetClientRect(panel_->GetHandle(), &client);
    panel_->SetDimensions(client);
    app_->panel = panel_;
    return *panel_;
  }
  HWND hwnd() const { return panel_->GetHandle(); }
  // UpdateWindow paints only if some area is invalid, which is why repaintAll invalidates the
  // whole client area first.
  void paint() { UpdateWindow(hwnd()); }
  void repaintAll() {
    InvalidateRect(hwnd(), nullptr, TRUE);
    paint();
  }
  COLORREF at(int x, int y) {
    HDC dc = GetDC(hwnd());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd(), dc);
    return c;
  }
  void drain() {
    MSG m;
    // A null window takes messages for every window of the thread, the host included.
    // TranslateMessage may post a WM_CHAR, which the same loop then picks up.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  POINT screen(POINT client) {
    ClientToScreen(hwnd(), &client);
    return client;
  }
  // Injected at the client point, with the keys held that are given.
  void mouse(POINT client, UINT button, platform::MouseKind kind) {
    platform::InjectMouse(screen(client), button, kind);
    drain();
  }
  void click(POINT client, std::vector<int> held = {}) {
    // The keys stay down through both press and release, because a selection can change at either
    // one.
    for (int k : held) platform::SetKeyDown(k, true);
    mouse(client, MK_LBUTTON, platform::MouseKind::Press);
    mouse(client, MK_LBUTTON, platform::MouseKind::Release);
    for (int k : held) platform::SetKeyDown(k, false);
  }
  POINT centre(OmObject* node) {
    RECT r = panel_->LineRect(node);
    // Only the height is centred: x lies 4 pixels in from the left edge of the line. A line from
    // 20 to 40 gives y 30.
    return POINT{r.left + 4, (r.top + r.bottom) / 2};
  }
  OmObject* nodeNamed(const char* name) {
    OmObjectEnum* all = panel_->EnumObjects();
    OmObject* found = nullptr;
    // Positions count from 1 and the first match wins. Nodes under closed parents are found too,
    // unlike in thread(). The list is deleted here but the nodes are not, so found outlives it.
    for (ULONG k = 1; k <= all->GetTotal() && !found; ++k)
      if (std::strcmp((*all)[k]->GetDisplayName(), name) == 0) found = (*all)[k];
    delete all;
    return found;
  }
  std::vector<std::string> thread() {
    std::vector<std::string> names;
    for (OmObject* n = panel_->GetRoot(); n; n = n->GetNext()) names.push_back(n->GetDisplayName());
    return names;
  }
  std::vector<std::string> selected() {
    std::vector<std::string> names;
    OmObjectEnum* all = panel_->EnumSelected();
    for (ULONG k = 1; k <= all->GetTotal(); ++k) names.push_back((*all)[k]->GetDisplayName());
    delete all;
    return names;
  }

  ULONG makeSet(const char* name, bool open) {
    ULONG h = sets()->CreateExclude(name, nullptr, nullptr);
    qemXSMGet(h)->SetOpenMark(open);
    return h;
  }
  ULONG makeResult(ULONG set, const char* name, bool open) {
    Datum* d = new Datum(new BaseRes, name);
    MvName* n = new MvName(name, 0);
    // This reference keeps n alive through qemDSMAdd, and the Release below gives up just this
    // one.
    n->AddRef();
    qemDSMAdd(d, d->GetData(), n);
    n->Release();
    qemXSMAddAlgResultRoot(set, d->GetHandle());
    d->SetOpenMark(open);
    return d->GetHandle();
  }
  void makePlot(ULONG result, ULONG set, const char* name) {
    // The descriptor is given the set's handle, yet the plot is added to the result and so appears
    // under that.
    PlotDescriptor* p = new PlotDescriptor(set);
    p->SetPlotDisplayName(name);
    p->SetBitmapID(kBitmapChart);
    qemDSMGet(result)->Add(p, name);
  }
  // Sets A (open: a1, and a2 closed over a21), B (closed over b1) and a leaf C.
  void makeFile() {
    A = makeSet("A", true);
    makeResult(A, "a1", false);
    ULONG a2 = makeResult(A, "a2", false);
    makePlot(a2, A, "a21");
    B = makeSet("B", false);
    makeResult(B, "b1", false);
    C = makeSet("C", false);
  }

  TModule* module_ = nullptr;
  RecordingApp* app_ = nullptr;
  HostWindow* host_ = nullptr;
  TreePanel* panel_ = nullptr;
  // Handles of the sets, for qemXSMGet, and 0 until the sets are made. Tree nodes are looked up by
  // name instead.
  ULONG A = 0, B = 0, C = 0;
};

}  // namespace omtest
