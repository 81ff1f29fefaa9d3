#pragma once
// Notes views in charts of the recording host: a text object registered as a result's "INFO"
// item, a notes descriptor over it, and a chart that shows it. The notes view of view 8 records
// each page it is asked to print; the multiplot (view 3) and recording cells make up arrays.
#include <cstring>
#include <string>
#include <vector>

#include "grafon/drawing/mv_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"
#include "qem/views/info_gram_plot.h"
#include "qem/views/info_pane.h"
#include "qem/views/tests/array_plot_fixture.h"
#include "grafon/windows/mv_window.h"
#include "qem/charts/charts_functions.h"
#include "qem/views/view_verbs.h"
#include "qem/workspace/workspace_functions.h"

namespace notestest {

// Arial at 8 points, as the notes are shown by default.
inline LOGFONTA notesFace() {
  LOGFONTA f{};
  f.lfHeight = -11;
  f.lfWeight = 400;
  f.lfOutPrecision = 3;
  f.lfClipPrecision = 2;
  f.lfQuality = 1;
  f.lfPitchAndFamily = 34;
  std::strcpy(f.lfFaceName, "Arial");
  return f;
}

// The size of the text in that face on the DC.
inline SIZE measured(HDC hdc, const char* text) {
  LOGFONTA face = notesFace();
  HFONT font = CreateFontIndirectA(&face);
  HGDIOBJ kept = SelectObject(hdc, font);
  SIZE s{0, 0};
  GetTextExtentPoint32A(hdc, text, static_cast<int>(std::strlen(text)), &s);
  SelectObject(hdc, kept);
  DeleteObject(font);
  return s;
}

struct Printed {
  ULONG page;
  RECT box;
  int lineHeight;
  MvMorePages more;
};
inline std::vector<Printed>* g_printed = nullptr;

class WatchedNotes : public InfoGramPlot {
 public:
  using InfoGramPlot::InfoGramPlot;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override {
    DataType* answer = InfoGramPlot::DoCommand(n, verb, info);
    if (n == VV_PrintDraw && g_printed && info && info->GetMvDC()) {
      HDC hdc = info->GetMvDC()->GetHDC();
      RECT box{};
      GetClipBox(hdc, &box);
      g_printed->push_back({info->GetPage(), box, measured(hdc, "A").cy, info->GetMvDC()->GetMorePages()});
    }
    return answer;
  }
};

inline NewViewServer notesFactory(ULONG viewID, MvPlot* plot) {
  if (viewID != 8) return arraytest::cellFactory(viewID, plot);
  NewViewServer made;
  made.server = new WatchedNotes(plot);
  return made;
}

class NotesFixture : public arraytest::ArrayPlotFixture {
 protected:
  void SetUp() override {
    ArrayPlotFixture::SetUp();
    makeTable(2, 0, 1, 3);
    qemVSMSetViewFactory(notesFactory);
    g_printed = &printed;
  }
  void TearDown() override {
    g_printed = nullptr;
    ArrayPlotFixture::TearDown();
  }
  // Registered under the name, which the workspace holds once.
  Datum* registered(Datum* node, const char* name) {
    MvName* n = new MvName(name, 0);
    n->AddRef();
    EXPECT_NE(qemDSMAdd(node, node->GetData(), n), kNoHandle);
    n->Release();
    return node;
  }
  // A registered text object; the workspace holds it.
  MvName* addText(const std::string& text, ULONG& handle) {
    MvName* name = new MvName(text.c_str(), 0);
    Datum* node = registered(new Datum(name, "INFO"), ("INFO" + std::to_string(++texts_)).c_str());
    handle = node->GetHandle();
    return name;
  }
  // A registered descriptor of that view over the data handle.
  Datum* descriptor(ULONG viewID, ULONG viewClass, ULONG dataHandle, const char* title) {
    Datum* d = node(viewID, viewClass);
    auto* pd = static_cast<PlotDescriptor*>(d->GetData());
    pd->SetUserChartTitle(title);
    pd->SetDataHandle(dataHandle);
    return registered(d, title);
  }
  // A chart of the notes of that text, its view and its text object.
  MvChart* openNotes(const std::string& text) {
    ULONG handle = kNoHandle;
    textObject = addText(text, handle);
    INT h = qemOpenPlotDatum(descriptor(8, 5, handle, "Notes")->GetHandle());
    pump();
    MvChart* chart = h >= 0 ? charts()->GetChart(h) : nullptr;
    notes = chart ? dynamic_cast<InfoGramPlot*>(chart->GetRootPlot()->GetViewObjectPtrForThisPlot()) : nullptr;
    return chart;
  }
  HWND edit() const { return notes && notes->GetPane() ? notes->GetPane()->GetWnd() : 0; }
  // A key injected at the edit control, as the focus, typing the text; its messages run.
  static void typeKey(HWND edit, int key, const char* text) {
    SetFocus(edit);
    ASSERT_TRUE(platform::InjectKey(key, true, text));
    pump();
    ASSERT_TRUE(platform::InjectKey(key, false));
    pump();
  }
  std::string stored() const { return textObject && textObject->Text() ? textObject->Text() : ""; }
  // The number a verb answers, -1 for none; the answer is dropped.
  static long long answer(InfoGramPlot* view, const char* verb, ViewVerbInfo* info = nullptr) {
    DataType* a = view->DoVerb(verb, info);
    Ulong* n = dynamic_cast<Ulong*>(a);
    long long out = n ? static_cast<long long>(n->Get()) : -1;
    if (a) a->Shake();
    return out;
  }
  static std::string clipboardText() {
    if (!OpenClipboard(0)) return "<not open>";
    HANDLE block = GetClipboardData(CF_TEXT);
    const char* data = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    std::string out = data ? data : "<none>";
    if (data) GlobalUnlock(block);
    CloseClipboard();
    return out;
  }
  static void putOnClipboard(const char* text) {
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    if (text) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
      std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
      GlobalUnlock(block);
      SetClipboardData(CF_TEXT, block);
    } else {
      SetClipboardData(CF_BITMAP, CreateBitmap(2, 2, 1, 32, nullptr));
    }
    CloseClipboard();
  }

  MvName* textObject = nullptr;
  InfoGramPlot* notes = nullptr;
  std::vector<Printed> printed;

 private:
  int texts_ = 0;
};

}  // namespace notestest
