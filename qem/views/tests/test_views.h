/*
 * A test owns a Calls and lends it by reference to the stub views, so the Calls must outlive them.
 * Drawing, printing and plot setup leave a count or the last pointer there, and the destructors
 * count too, which lets a test check a view after it is gone. Verbs reach DoCommand, which logs
 * the number and either answers with an object or hands the verb back. ulongOf turns such an
 * answer into a plain number and disposes of it.
 */
#pragma once
// Views over both bases that answer a few verbs of their own and leave every other one to the
// base, counting what the base asks of them.
#include <string>
#include <vector>

#include "qem/views/try_base_class.h"
#include "qem/views/view_server.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace viewtest {

// Kept outside the views so the numbers stay readable after a view is deleted. The two pointers
// are for comparing with what a test passed in, and nothing here owns them.
struct Calls {
  int draws = 0;
  int prints = 0;
  int previews = 0;
  int initPlots = 0;
  int destroyed = 0;
  int expands = 0;
  int shrinks = 0;
  int selChanges = 0;
  MvDC* lastDC = nullptr;
  MvPlot* setPlot = nullptr;
};

// A view that grew its table to places: its own verbs from place 113 are "Own0", "Own1", ...
class TestView : public ViewServer {
 public:
  TestView(Calls& calls, MvPlot* plot = nullptr, ULONG places = kViewVerbCount) : ViewServer(plot), calls_(calls) {
    // The table has to grow before the names go in. With the default places the loop does not run
    // and the view has no verb of its own; with kViewVerbCount + 2 it gets "Own0" and "Own1".
    VerbNames()->Resize(places);
    for (ULONG k = kViewVerbCount; k < places; ++k)
      VerbNames()->Set(k, ("Own" + std::to_string(k - kViewVerbCount)).c_str());
  }
  ~TestView() override { ++calls_.destroyed; }

  int SetSize(int, int, int, int, int) override { return 0; }
  int PointerEvt(MvPointerEvent&) override { return 0; }
  int TextEvt(MvTextEvent&) override { return 0; }
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  bool CanShowData(ViewInfo*) override { return true; }
  MenuItemInfoBuf* EnumMenuItems() override { return nullptr; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override { return buffer; }
  const char* GetModuleIconID() override { return "TEST_ICON"; }
  const char* GetModuleSmallIconID() override { return "TEST_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return GetBasicPlotInfo("Test", 0); }
  ULONG GetViewID() override { return 4; }
  const char* GetViewName() override { return "Test"; }
  // The answer tells which call it was: 41 for the first, 42 for the second with the same Calls.
  int InitPlot(ViewVerbInfo*) override { return ++calls_.initPlots + 40; }
  void SetMvPlot(MvPlot* plot) override { calls_.setPlot = plot; }
  bool SetPlotData() override { return plotDataAnswer; }
  void Draw(MvDC* dc) override {
    ++calls_.draws;
    calls_.lastDC = dc;
  }
  // "Own0" is the view's own and answers Ulong 7; everything else goes back to the base.
  DataType* DoCommand(ULONG n, const char*, ViewVerbInfo*) override {
    // Logged before the choice below, so the list also holds the verbs that are handed back.
    handled.push_back(n);
    // The size check matters: in a table that was not grown, this number is no verb of the view
    // and must go back like the others.
    if (n == kViewVerbCount && n < VerbNames()->Size()) return new Ulong(7);
    return new TryBaseClass;
  }
  void Print(ViewVerbInfo*) override { ++calls_.prints; }
  void PrintPreview(ViewVerbInfo*) override { ++calls_.previews; }

  void Printing(bool on) { SetPrinting(on); }

  // A test may set this to false to see how a failed data setup is handled.
  bool plotDataAnswer = true;
  std::vector<ULONG> handled;

 private:
  Calls& calls_;
};

class TestViewMS : public ViewServerMS {
 public:
  explicit TestViewMS(Calls& calls, MvPlot* plot = nullptr) : ViewServerMS(plot), calls_(calls) {}
  ~TestViewMS() override { ++calls_.destroyed; }

  int SelChange(ViewVerbInfo*) override { return ++calls_.selChanges; }
  bool CanShowData(ViewInfo*) override { return true; }
  int SetSize(int, int, int, int, int) override { return 0; }
  int PointerEvt(MvPointerEvent&) override { return 0; }
  int TextEvt(MvTextEvent&) override { return 0; }
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override { return buffer; }
  MenuItemInfoBuf* EnumMenuItems() override { return nullptr; }
  const char* GetModuleIconID() override { return "TEST_ICON"; }
  const char* GetModuleSmallIconID() override { return "TEST_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return nullptr; }
  ULONG GetViewID() override { return 1; }
  const char* GetViewName() override { return "TestMS"; }
  int InitPlot(ViewVerbInfo*) override { return ++calls_.initPlots + 40; }
  void SetMvPlot(MvPlot* plot) override { calls_.setPlot = plot; }
  void SetPlotData() override {}
  void Draw(MvDC* dc) override {
    ++calls_.draws;
    calls_.lastDC = dc;
  }
  void Expand(MvDC*) override { ++calls_.expands; }
  void Shrink(MvDC*) override { ++calls_.shrinks; }
  void Print(ViewVerbInfo*) override { ++calls_.prints; }

  void Printing(bool on) { SetPrinting(on); }

 private:
  Calls& calls_;
};

// The number an answer holds, -1 when it is no Ulong; the answer is dropped.
inline long long ulongOf(DataType* answer) {
  // A null answer also gives -1. The value is read before the Shake, because the answer must not
  // be touched after it.
  long long value = answer && answer->IsType(DT_Ulong) ? static_cast<Ulong*>(answer)->Get() : -1;
  if (answer) answer->Shake();
  return value;
}

}  // namespace viewtest
