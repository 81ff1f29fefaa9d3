#pragma once
// The view preferences dialog in a test: the preference fixture, a view catalogue of two kinds
// whose prototype servers note every sample picture asked of them, and a section of each type.
#include <string>
#include <vector>

#include "grafon/drawing/mv_dc.h"
#include "qem/library/library_state.h"
#include "qem/views/view_server.h"
#include "qem/views/view_set_manager.h"
#include "shared/n_vector_integer.h"
#include "solvarine/dialogs/tests/pref_dialog_fixture.h"

namespace slvtest {

struct PreviewCall {
  ULONG view;
  HWND window;
  RECT extent;
};

// Only ShowOptionPlot, the id and the names carry anything for the tests; the other methods give
// neutral answers because the interface demands them.
class PreviewView : public ViewServer {
 public:
  PreviewView(ULONG id, const char* name, std::vector<PreviewCall>& calls) : id_(id), name_(name), calls_(calls) {}
  void ShowOptionPlot(MvDC& dc) override { calls_.push_back({id_, dc.GetHWND(), dc.GetExtent()}); }
  int SetSize(int, int, int, int, int) override { return 0; }
  int PointerEvt(MvPointerEvent&) override { return 0; }
  int TextEvt(MvTextEvent&) override { return 0; }
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  bool CanShowData(ViewInfo*) override { return true; }
  MenuItemInfoBuf* EnumMenuItems() override { return nullptr; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override { return buffer; }
  const char* GetModuleIconID() override { return "TEST_ICON"; }
  const char* GetModuleSmallIconID() override { return "TEST_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return nullptr; }
  ULONG GetViewID() override { return id_; }
  const char* GetViewName() override { return name_.c_str(); }
  void SetMvPlot(MvPlot*) override {}
  DataType* DoCommand(ULONG, const char*, ViewVerbInfo*) override { return nullptr; }
  void Print(ViewVerbInfo*) override {}
  void PrintPreview(ViewVerbInfo*) override {}

 private:
  ULONG id_;
  std::string name_;
  // Refers to the fixture's own list, so the fixture has to outlive the views it creates.
  std::vector<PreviewCall>& calls_;
};

// Serves both as the view's name and as its preference section, so the two must stay equal.
constexpr char kPlot[] = "2D Plot";
constexpr char kStartSet[] = "Start";
constexpr char kFontText[] = "0, 0, 128, -16, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial";

class ViewPrefFixture : public PrefDialogFixture {
 protected:
  void SetUp() override {
    // Must come first, as the code below goes through library.prefs.
    PrefDialogFixture::SetUp();
    LibraryState& library = qemLibraryState();
    library.views = new ViewSetManager;
    library.views->AddRef();
    library.views->Create(4, new PreviewView(4, kPlot, previews));
    library.views->Create(6, new PreviewView(6, "Table", previews));
    qemUserPrefBoolSet(kPlot, "Grid On/Off", true);
    qemUserPrefColRefSet(kPlot, "Border Color", RGB(128, 128, 128));
    qemUserPrefUIntSet(kPlot, "Point Size", "9/2/201");
    qemUserPrefFloatSet(kPlot, "Line Width", "1.000000/0.100000/100.000000");
    qemUserPrefFontSet(kPlot, "Axis Labels", kFontText);
    library.prefs->SetPrefInt(kPlot, "Offset", "3/-5/5");
    setSequence({0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF});
    qemUserPrefUIntSet("Table", "Column Width", "5/1/16");
    ASSERT_TRUE(qemUserPrefCreate(kStartSet));
  }
  void TearDown() override {
    LibraryState& library = qemLibraryState();
    // Checked because TearDown also runs when SetUp has stopped early. The views go before the
    // base fixture takes down the rest.
    if (library.views) library.views->Release();
    library.views = nullptr;
    PrefDialogFixture::TearDown();
  }
  static void setSequence(const std::vector<unsigned>& colours) {
    auto* v = new NVectorUInt(1, static_cast<ULONG>(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i) v->Set(colours[i], static_cast<ULONG>(i));
    // The vector stays tagged across the preference call, and the same tag is handed back after
    // it.
    ULONG tag = v->Tag();
    qemUserPrefColSeqSet(kPlot, "Class Colors", v);
    v->UnTag(tag);
  }
  std::string active() { return Took(qemUserPrefGenActiveName()); }
  static std::string stored(const char* key) { return storedText(kPlot, key); }

  // Double-clicks the attribute line of the entry, wherever the sorted list put it.
  static platform::DialogStep editEntry(const std::string& name) {
    return platform::DialogStep::Inspect([name](HWND dialog) {
      HWND list = GetDlgItem(dialog, 102);
      // The search matches beginnings and starts at the top with -1. The added tab makes the whole
      // name count, so "Point" would not find "Point Size".
      LRESULT at = SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>((name + "\t").c_str()));
      ASSERT_GE(at, 0) << name;
      // The line number is known only once the dialog is open, so the double click runs from
      // inside this step and is not queued beforehand.
      platform::RunDialogStep(dialog, platform::DialogStep::DoubleClick(102, static_cast<int>(at)));
    });
  }
  static std::vector<std::string> lines(HWND list) {
    std::vector<std::string> out;
    for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
      // Sized from the entry itself plus one for the terminator, so long lines are not cut.
      std::vector<char> text(static_cast<size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1);
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      out.push_back(text.data());
    }
    return out;
  }
  // The closing id of the last run of the template.
  static intptr_t closedWith(const std::string& templateName) {
    // Stays -100 if the template never ran; otherwise later runs overwrite earlier ones.
    intptr_t id = -100;
    for (const platform::DialogRun& run : platform::DialogRuns())
      if (run.templateName == templateName) id = run.closingId;
    return id;
  }

  // Filled in the order the pictures are asked for, by both views.
  std::vector<PreviewCall> previews;
};

}  // namespace slvtest
