/*
 * Drives ConfigRunDlg with scripted steps and checks what it shows, queues and stores. Each test
 * hands `run` a list of steps and a run buffer; checks on the open dialog sit in Inspect lambdas,
 * because `dialog_` is null outside that span, while the caller's buffer is checked after `run`
 * returns. Options are compared as strings made by `snapshot`, so a change in an archived field
 * shows up without naming the field. The table, the two exclusion sets and the algorithm list
 * built in SetUp are the state that the dialog and the tests' own qem calls both work on.
 */
#include "solvarine/dialogs/config_run_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/owl/control.h"
#include "platform/owl/list_box.h"
#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog_script.h"
#include "platform/user/tests/dialog_test_template.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/ctrl_req_node.h"
#include "qem/drivers/knn/knn_options.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/driver_makers.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_string.h"
#include "solvarine/dialogs/tests/module_dialog_fixture.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "solvarine/resources/solvarine_resources.h"
#include "testing/declared_errors.h"
#include "velmar/containers/list.h"
#include "velmar/memory/heap_manager.h"

namespace {

using platform::DialogStep;
constexpr const char* kName = "CFGRN_DLG";
// These are the dialog's own controls; the ids from 300 up used in the tests belong to the
// algorithm panels.
constexpr int kAlgList = 201, kXclList = 203, kRunList = 205, kAdd = 206, kRemove = 207, kRun = 208, kCancel = 209;
constexpr int kBaseX = dialog_test::kBaseX, kBaseY = dialog_test::kBaseY;
// The registry's display order (menu order 1 to 12).
const std::vector<std::string> kDisplayOrder = {"HCA", "PCA", "KNN",    "SIMCA", "PLS", "PCR",
                                                "CLS", "MCR", "ALS", "PLS-DA", "LWR", "XFORM"};

// A null list gives an empty vector, so a failed cast in `listOf` or `xfm` shows up as a mismatch
// in the compared lines and not as a crash.
std::vector<std::string> lines(TListBox* list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < list->GetCount(); ++i) out.push_back(list->GetString(i));
  return out;
}

// The cast gives null when the control's object is not a TListBox. `lines` accepts that, but
// callers that use the pointer directly must pass the id of a list.
TListBox* listOf(HWND dialog, int id) { return dynamic_cast<TListBox*>(TWindow::FromHandle(GetDlgItem(dialog, id))); }

// Every field as the options write them out, and their log line.
std::string snapshot(Options* options) {
  // The fixed text keeps a missing options object apart from one whose archive is empty.
  if (!options) return "(none)";
  ULONG size = 0;
  unsigned char* block = options->Archive(size);
  // The block is taken by the length Archive reports, so zero bytes inside it stay part of the
  // comparison. A null block counts as length zero.
  std::string out(reinterpret_cast<const char*>(block), block ? size : 0);
  if (block) options->FreeArchive(block);
  // The caller owns the log text and gives it back with i_free, whereas the archive block goes
  // back through FreeArchive.
  if (char* log = options->GetLogText()) {
    out += "|";
    out += log;
    i_free(log);
  }
  return out;
}

// Describes the options now in force for one algorithm, read from a fresh copy held between AddRef
// and Release. Calling it before and after an edit tells whether the edit reached the current
// options.
std::string current(const char* alg) {
  Options* o = qemAlgOptGenCopy(alg, false);
  if (o) o->AddRef();
  std::string s = snapshot(o);
  if (o) o->Release();
  return s;
}

// Typed into the control as a user types after selecting its whole text.
void typeInto(TControl* control, const std::string& text) {
  HWND h = control->GetHandle();
  SetFocus(h);
  // The range 0 to -1 covers the whole text, so the first character typed replaces the old value:
  // 7 typed over 12 gives 7 and not 127.
  SendMessage(h, EM_SETSEL, 0, -1);
  // The cast keeps characters above 127 from being sign-extended into the message parameter.
  for (char c : text) SendMessage(h, WM_CHAR, static_cast<unsigned char>(c), 0);
}

std::string textOf(TControl* control) {
  char text[256] = {};
  GetWindowText(control->GetHandle(), text, sizeof text);
  return text;
}

RECT clientRect(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // ScreenToClient converts one point at a time, so the two corners of the rectangle go through it
  // separately.
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  return {a.x, a.y, b.x, b.y};
}

// Searches column 0 of the Solvarine preference entries for the dialog's row. No entries at all,
// or a null cell, counts as not stored.
bool placementStored() {
  NStringChar* rows = qemUserPrefGenEntries("Solvarine");
  bool found = false;
  for (ULONG r = 0; rows && r < rows->DimensionSize(0); ++r)
    found = found || (rows->Ref(r, 0) && std::strcmp(rows->Ref(r, 0), "ConfigRun Dialog") == 0);
  if (rows) rows->ShakeTag();
  return found;
}

class ConfigRunDlgTest : public slvtest::ModuleDialogFixture {
 protected:
  void SetUp() override {
    ModuleDialogFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be tested
    // for here before the library is used.
    if (HasFatalFailure()) return;
    makeTable(12, 0, 0, 30);
    all_ = makeSet("All", {}, {});
    std::vector<ULONG> rows;
    for (ULONG r = 11; r <= 30; ++r) rows.push_back(r);
    ten_ = makeSet("Ten", {}, rows);
    ASSERT_TRUE(qemASMCreate());
  }
  // The algorithm server is released and its pointer cleared first, so the base teardown does not
  // meet a pointer to a released server.
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    if (s.algorithms) s.algorithms->Release();
    s.algorithms = nullptr;
    ModuleDialogFixture::TearDown();
  }
  // Opens the dialog on the steps; the checks run inside Inspect steps while it is open.
  int run(std::vector<DialogStep> steps, RunElemBuffer& runs) {
    // The script is queued under the dialog's name before Execute, which returns the closing code
    // once the dialog is done. The step lambdas can therefore capture the caller's locals by
    // reference.
    ConfigRunDlg dialog(&runs, &owner_, module_);
    dialog_ = &dialog;
    platform::QueueDialogScript(kName, steps);
    int closing = dialog.Execute();
    const platform::DialogRun last = platform::DialogRuns().back();
    // The step numbers count from 0 in the list given to `run`. The failure is not fatal, so the
    // closing code still reaches the caller.
    for (size_t f : last.failedSteps) ADD_FAILURE() << "step " << f << " found no target";
    // The dialog is destroyed on return, so the pointer must not outlast it. `entryOf`, `control`
    // and `xfm` work only inside Inspect steps for this reason.
    dialog_ = nullptr;
    return closing;
  }
  // The result is a position in the dialog's entries, the same numbering that ShownEntry uses, or
  // -1 when no entry has the name.
  int entryOf(const char* name) const {
    const auto& e = dialog_->Entries();
    for (size_t k = 0; k < e.size(); ++k)
      if (e[k].name == name) return static_cast<int>(k);
    return -1;
  }
  TControl* control(const char* alg, ULONG id) const { return dialog_->Control(entryOf(alg), id); }
  TListBox* xfm(ULONG id) const { return dynamic_cast<TListBox*>(dialog_->Control(dialog_->TransformEntry(), id)); }

  ConfigRunDlg* dialog_ = nullptr;
  // The ids of the sets made in SetUp, compared with GetXcl of the queued runs.
  ULONG all_ = 0, ten_ = 0;
};

// Maps a control kind to the window class expected for it. Kinds 3, 4, 5 and 9 share the default
// because push buttons, check boxes, radio buttons and group boxes are all BUTTON windows, told
// apart only by style.
const char* classOfKind(ULONG kind) {
  switch (kind) {
    case 1: return "STATIC";
    case 2: return "EDIT";
    case 6: case 7: return "LISTBOX";
    case 8: return "COMBOBOX";
    default: return "BUTTON";
  }
}

// Takes each algorithm's list of control ids and kinds and holds every window built from it
// against the template item with the same id: class, style, caption, place, size and visibility.
TEST_F(ConfigRunDlgTest, EveryAlgorithmsPanelHoldsItsListedControlsWhereItsTemplatePutsThem) {
  RunElemBuffer runs;
  int checked = 0;
  run({DialogStep::Inspect([&](HWND h) {
        EXPECT_EQ(lines(listOf(h, kAlgList)), kDisplayOrder);
        ASSERT_EQ(dialog_->Entries().size(), kDisplayOrder.size());
        EXPECT_EQ(dialog_->Entries()[static_cast<size_t>(dialog_->TransformEntry())].name, "XFORM");
        EXPECT_EQ(dialog_->ShownEntry(), 0);
        for (size_t e = 0; e < kDisplayOrder.size(); ++e) {
          const char* name = kDisplayOrder[e].c_str();
          const bool transform = static_cast<int>(e) == dialog_->TransformEntry();
          const DialogTemplate* panel = FindDialogTemplate(module_->GetInstance(), qemAlgOptGetDlgName(name));
          ASSERT_NE(panel, nullptr) << name;
          // Template coordinates are relative to a frame control on the dialog: 211 for the
          // transform panel and 213 for the other panels.
          RECT frame = clientRect(h, GetDlgItem(h, transform ? 211 : 213));
          const ULONG* pairs = qemAlgOptGenDlgCtrlList(name);
          const ULONG count = qemAlgOptGetDlgNumCtrls(name);
          EXPECT_EQ(panel->items.size(), count) << name;
          for (ULONG k = 0; k < count; ++k) {
            // The list is flat, id then kind, so pair k sits at 2k and 2k + 1; the third pair is
            // at 4 and 5.
            const ULONG id = pairs[2 * k], kind = pairs[2 * k + 1];
            SCOPED_TRACE(std::string(name) + " " + std::to_string(id));
            TControl* c = dialog_->Control(static_cast<int>(e), id);
            ASSERT_NE(c, nullptr);
            const DialogItem* item = nullptr;
            for (const DialogItem& i : panel->items)
              if (i.id == static_cast<int>(id)) item = &i;
            ASSERT_NE(item, nullptr);
            HWND w = c->GetHandle();
            EXPECT_STREQ(c->GetControlClass(), classOfKind(kind));
            EXPECT_EQ(item->className, classOfKind(kind));
            const LONG style = GetWindowLong(w, GWL_STYLE);
            if (kind == 2) { EXPECT_TRUE(style & WS_BORDER); }
            if (kind == 3) { EXPECT_EQ(style & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON)); }
            if (kind == 4) { EXPECT_EQ(style & BS_TYPEMASK, static_cast<LONG>(BS_AUTOCHECKBOX)); }
            // Radio buttons are held against the template's own style, WS_GROUP included, because
            // that bit decides where one set of mutually exclusive buttons ends and the next
            // begins.
            if (kind == 5) { EXPECT_EQ(style & (BS_TYPEMASK | WS_GROUP), static_cast<LONG>(item->style & (BS_TYPEMASK | WS_GROUP))); }
            if (kind == 8) { EXPECT_TRUE(style & WS_VSCROLL); }
            if (kind == 9) { EXPECT_EQ(style & BS_TYPEMASK, static_cast<LONG>(BS_GROUPBOX)); }
            // Of the kinds from 3 up, only the lists and the combo box have no caption to compare.
            if (kind >= 3 && kind != 6 && kind != 7 && kind != 8) { EXPECT_EQ(textOf(c), item->text); }
            // Dialog units by the test face: 6 pixels to 4 units across, 12 to 8 down.
            const int left = frame.left + item->x * kBaseX / 4, top = frame.top + item->y * kBaseY / 8;
            // Both edges are scaled and then subtracted, because scaling the width alone rounds
            // differently. With 6 pixels to 4 units, x = 5 and cx = 5 give 15 - 7 = 8, while 5 * 6
            // / 4 gives 7.
            const int width = (item->x + item->cx) * kBaseX / 4 - item->x * kBaseX / 4;
            const int height = (item->y + item->cy) * kBaseY / 8 - item->y * kBaseY / 8;
            RECT r = clientRect(h, w);
            EXPECT_EQ(r.left, left);
            EXPECT_EQ(r.top, top);
            EXPECT_EQ(r.right - r.left, width);
            if (kind == 8) {
              RECT dropped{};
              SendMessage(w, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
              // The face and the list below it open to the template's height.
              EXPECT_EQ((r.bottom - r.top) + (dropped.bottom - dropped.top), height);
            } else {
              EXPECT_EQ(r.bottom - r.top, height);
            }
            // The panel shown at opening is the first; the transform panel shows its lists and buttons.
            const bool shown = e == 0 || (transform && id <= 356);
            // The transform controls from 357 up depend on the chosen method, and none is chosen
            // when the dialog opens.
            EXPECT_EQ(IsWindowVisible(w) != FALSE, shown);
            if (!shown) { EXPECT_FALSE(IsWindowEnabled(w)); }
            ++checked;
          }
        }
      })},
      runs);
  // An assertion inside the lambda leaves only the lambda, and empty control lists would pass
  // unnoticed; the count proves that the loops did their work.
  EXPECT_GT(checked, 150);
}

// A driver whose control list is too long, names an unknown kind and an id beyond its panel.
class BadListDriver : public AlgorithmServer {
 public:
  const char* GetOptionsDlgName() override { return "CRES_OPTIONS_DLG"; }
  ULONG GetOptionsDlgNumCtrls() override { return 80; }
  // The caller gets a bare pointer, so the vector is static and outlives the call. Four pairs
  // written out and 76 from the loop make the 80 that GetOptionsDlgNumCtrls reports; the loop's
  // ids run from 307 to 382.
  const ULONG* GetOptionsDlgCtrlList() override {
    static std::vector<ULONG> pairs = [] {
      std::vector<ULONG> p = {300, 1, 301, 12, 376, 2, 302, 2};
      for (ULONG k = 4; k < 80; ++k) p.insert(p.end(), {303 + k, 1});
      return p;
    }();
    return pairs.data();
  }
};

TEST_F(ConfigRunDlgTest, ABadControlListIsLoggedAndSkippedWithinThePanelTable) {
  qemtest::ScopedDriverMakers makers([]() -> AlgorithmServer* { return new BadListDriver; });
  // SetUp has already created the algorithm list with the usual drivers, so it is created again
  // with these makers in place.
  ASSERT_TRUE(qemASMCreate());
  RunElemBuffer runs;
  run({DialogStep::Inspect([&](HWND) {
        const auto& entries = dialog_->Entries();
        ASSERT_FALSE(entries.empty());
        const ConfigRunDlg::AlgEntry& e = entries.front();
        // An unknown kind keeps its slot with a null control, while the pair with id 376 takes no
        // slot. Control 302, fourth in the list, is therefore expected at index 2.
        EXPECT_NE(e.controls[0].control, nullptr);
        EXPECT_EQ(e.controls[1].control, nullptr);  // kind 12
        EXPECT_NE(e.controls[2].control, nullptr);  // 302
        EXPECT_LE(e.count, ConfigRunDlg::kMaxPanelControls);
        EXPECT_EQ(dialog_->TransformEntry(), -1);
      })},
      runs);
  const std::string log = logText();
  // The search accepts a line anywhere in the log, so neither order nor other messages matter.
  auto seen = [&](const char* line) { return log.find(line) != std::string::npos; };
  EXPECT_TRUE(seen("ConfigRunDlg :: BuildControl  Type=12  dct_GroupBox=9"));
  EXPECT_TRUE(seen("ConfigRunDlg :: BuildAlgOpts  Controls=80  Max=75"));
  EXPECT_TRUE(seen("ConfigRunDlg :: BuildAlgOpts  Id=376"));
}

// Three selected algorithms give three runs in display order. Each run holds private copies of its
// algorithm's options and of the transform options, so typing in a panel after Add must leave the
// queued runs alone.
TEST_F(ConfigRunDlgTest, AddQueuesOneRunPerSelectedAlgorithmEachWithItsOwnOptions) {
  RunElemBuffer runs;
  std::string knnAtAdd;
  int closing = run(
      {DialogStep::SelectItems(kAlgList, {0}), DialogStep::SelectItems(kAlgList, {1, 2}, platform::kStepControl), DialogStep::Click(kAdd),
       DialogStep::Inspect([&](HWND h) {
         EXPECT_EQ(lines(listOf(h, kRunList)), (std::vector<std::string>{"All HCA", "All PCA", "All KNN"}));
         // Add leaves the newest line as the only one selected.
         EXPECT_EQ(listOf(h, kRunList)->GetSelIndexes(), std::vector<int>{2});
         const RunElemBuffer& w = dialog_->WorkingRuns();
         ASSERT_EQ(w.Size(), 3u);
         std::vector<Options*> seen;
         for (UINT k = 0; k < 3; ++k) {
           // Positions are counted from GetBaseIndex, since the buffer's first index need not be
           // 0.
           RunElem* r = const_cast<RunElemBuffer&>(w)[w.GetBaseIndex() + static_cast<INT>(k)];
           EXPECT_EQ(r->GetAlg(), kDisplayOrder[k]);
           EXPECT_EQ(r->GetXcl(), all_);
           ASSERT_NE(r->GetOpts(), nullptr);
           ASSERT_NE(r->GetXfmOpts(), nullptr);
           seen.push_back(r->GetOpts());
           seen.push_back(r->GetXfmOpts());
         }
         // Sorting puts equal pointers next to each other, which is the only place std::unique
         // finds them; it returns the old end only if there were none.
         std::sort(seen.begin(), seen.end());
         EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());  // six distinct copies
         knnAtAdd = snapshot(const_cast<RunElemBuffer&>(w)[w.GetBaseIndex() + 2]->GetOpts());
         EXPECT_EQ(knnAtAdd, current("KNN"));
         // The caret is on KNN, so its panel shows; an edit reaches the current options only.
         ASSERT_EQ(dialog_->ShownEntry(), entryOf("KNN"));
         typeInto(control("KNN", 304), "7");
         EXPECT_EQ(textOf(control("KNN", 304)), "7");
         EXPECT_TRUE(IsWindowEnabled(control("KNN", 304)->GetHandle()));
         auto* now = dynamic_cast<KNNOptions*>(qemAlgOptGenCopy("KNN", false));
         ASSERT_NE(now, nullptr);
         now->AddRef();
         EXPECT_EQ(now->GetComponents(), 7u);
         now->Release();
         auto* queued = dynamic_cast<KNNOptions*>(const_cast<RunElemBuffer&>(w)[w.GetBaseIndex() + 2]->GetOpts());
         ASSERT_NE(queued, nullptr);
         // This depends on KNN not starting with 7 components; the typed value has to differ from
         // the starting one for the check to tell the two objects apart.
         EXPECT_NE(queued->GetComponents(), 7u);
         EXPECT_EQ(snapshot(queued), knnAtAdd);
       }),
       DialogStep::Click(kRun)},
      runs);
  EXPECT_EQ(closing, IDOK);
  ASSERT_EQ(runs.Size(), 3u);
  EXPECT_STREQ(runs[runs.GetBaseIndex() + 1]->GetAlg(), "PCA");
  // The options handed to the caller by Run are still those from the moment of Add, without the
  // typed 7.
  EXPECT_EQ(snapshot(runs[runs.GetBaseIndex() + 2]->GetOpts()), knnAtAdd);
}

// With no line queued, Run makes the run from the current choice and closes with IDOK. The
// placement is stored on this path; the Cancel test checks that it is not stored there.
TEST_F(ConfigRunDlgTest, RunWithoutALineQueuesTheChoiceAndStoresThePlacement) {
  RunElemBuffer runs;
  EXPECT_FALSE(placementStored());
  EXPECT_EQ(run({DialogStep::SelectItems(kAlgList, {1}), DialogStep::SelectItems(kXclList, {1}), DialogStep::Click(kRun)},
                runs),
            IDOK);
  ASSERT_EQ(runs.Size(), 1u);
  EXPECT_STREQ(runs[runs.GetBaseIndex()]->GetAlg(), "PCA");
  EXPECT_EQ(runs[runs.GetBaseIndex()]->GetXcl(), ten_);
  EXPECT_TRUE(placementStored());

  // With no algorithm selected the caret one runs.
  RunElemBuffer caret;
  EXPECT_EQ(run({DialogStep::Inspect([&](HWND h) {
                   TListBox* algs = listOf(h, kAlgList);
                   // Index -1 addresses every line, so no algorithm stays selected, and caret 3 is
                   // SIMCA in `kDisplayOrder`. No set is chosen either, and the new dialog starts
                   // from All and not from the Ten used just before.
                   algs->SetSel(-1, false);
                   algs->SetCaretIndex(3);
                 }),
                 DialogStep::Click(kRun)},
                caret),
            IDOK);
  ASSERT_EQ(caret.Size(), 1u);
  EXPECT_STREQ(caret[caret.GetBaseIndex()]->GetAlg(), "SIMCA");
  EXPECT_EQ(caret[caret.GetBaseIndex()]->GetXcl(), all_);
}

// Edits reach the current options while the dialog is still open, so Cancel has to put the opening
// values back. PCA is changed by typing and by a combo box, XFORM by moving a method, and all
// twelve algorithms are compared afterwards.
TEST_F(ConfigRunDlgTest, CancelAfterEditsGivesEveryAlgorithmItsOpeningOptions) {
  std::map<std::string, std::string> before;
  for (const std::string& name : kDisplayOrder) before[name] = current(name.c_str());
  RunElemBuffer runs;
  int closing = run({DialogStep::SelectItems(kAlgList, {1}), DialogStep::Inspect([&](HWND) {
                       typeInto(control("PCA", 304), "2");
                       TControl* scaling = control("PCA", 302);
                       SendMessage(scaling->GetHandle(), CB_SETCURSEL, 0, 0);
                       // Setting a combo box's line by message does not notify its parent, so the
                       // WM_COMMAND that a user's choice would cause is sent by hand.
                       SendMessage(dialog_->GetHandle(), WM_COMMAND, MAKEWPARAM(302, CBN_SELCHANGE),
                                   static_cast<LPARAM>(scaling->GetHandle()));
                       EXPECT_NE(current("PCA"), before["PCA"]);
                     }),
                     DialogStep::SelectItems(352, {0}), DialogStep::Click(355), DialogStep::Click(kAdd),
                     DialogStep::Inspect([&](HWND) { EXPECT_NE(current("XFORM"), before["XFORM"]); }),
                     DialogStep::Click(kCancel)},
                    runs);
  EXPECT_EQ(closing, IDCANCEL);
  for (const std::string& name : kDisplayOrder) EXPECT_EQ(current(name.c_str()), before[name]) << name;
  // Add did queue a run, but in the dialog's working buffer; on Cancel nothing passes to the
  // caller's.
  EXPECT_EQ(runs.Size(), 0u);
  EXPECT_FALSE(placementStored());
}

// List 352 holds the available methods and 354 the chosen ones; button 355 moves a method to the
// chosen list and 356 moves it back.
TEST_F(ConfigRunDlgTest, TransformMethodsMoveBetweenTheTwoListsAndTheFirstChosenShowsItsControls) {
  RunElemBuffer runs;
  std::vector<std::string> available;
  std::string moved;
  // Scans the ids that depend on the chosen method and keeps those that have a visible control.
  // The result is in rising order because the scan is.
  auto shownTransient = [&] {
    std::vector<ULONG> ids;
    for (ULONG id = 357; id <= 409; ++id)
      if (TControl* c = dialog_->Control(dialog_->TransformEntry(), id); c && IsWindowVisible(c->GetHandle()))
        ids.push_back(id);
    return ids;
  };
  // No chosen method may still be available, and the two lists together, once sorted, must equal
  // the opening list. A lost or doubled method fails, while the order is left free.
  auto disjoint = [&] {
    std::vector<std::string> a = lines(xfm(352)), b = lines(xfm(354));
    for (const std::string& s : b) EXPECT_EQ(std::count(a.begin(), a.end(), s), 0) << s;
    std::vector<std::string> both = a;
    both.insert(both.end(), b.begin(), b.end());
    std::sort(both.begin(), both.end());
    std::vector<std::string> sorted = available;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(both, sorted);
  };
  run({DialogStep::Inspect([&](HWND) {
         available = lines(xfm(352));
         // The script moves three methods in all, the last by double click, so fewer would leave a
         // step without a line.
         ASSERT_GE(available.size(), 3u);
         EXPECT_TRUE(lines(xfm(354)).empty());
         EXPECT_TRUE(shownTransient().empty());
         moved = available[1];
       }),
       DialogStep::SelectItems(352, {1}), DialogStep::Click(355), DialogStep::Inspect([&](HWND) {
         EXPECT_EQ(lines(xfm(354)), std::vector<std::string>{moved});
         EXPECT_EQ(xfm(354)->GetSelIndex(), 0);
         EXPECT_EQ(xfm(352)->GetSelIndex(), -1);
         disjoint();
       }),
       DialogStep::SelectItems(352, {0}), DialogStep::Click(355), DialogStep::Inspect([&](HWND) {
         EXPECT_EQ(lines(xfm(354)), (std::vector<std::string>{moved, available[0]}));
         EXPECT_EQ(xfm(354)->GetSelIndex(), 1);  // the last, alone
         disjoint();
       }),
       // A double click moves a method as the button does.
       DialogStep::DoubleClick(352, 0), DialogStep::Inspect([&](HWND) {
         EXPECT_EQ(lines(xfm(354)).size(), 3u);
         EXPECT_EQ(xfm(354)->GetSelIndex(), 2);
         disjoint();
       }),
       DialogStep::SelectItems(354, {2}), DialogStep::Click(356),
       // A selection in the available list clears the chosen list's.
       DialogStep::SelectItems(352, {0}), DialogStep::Inspect([&](HWND) {
         EXPECT_EQ(xfm(354)->GetSelIndex(), -1);
         EXPECT_GE(xfm(352)->GetSelIndex(), 0);
       }),
       // Back with 356: the first chosen method is highlighted and shows what qem lists for it.
       DialogStep::SelectItems(354, {1}), DialogStep::Click(356), DialogStep::Inspect([&](HWND) {
         EXPECT_EQ(lines(xfm(354)), std::vector<std::string>{moved});
         EXPECT_EQ(xfm(354)->GetSelIndex(), 0);
         disjoint();
         // The expected ids are asked of qem and not written out, so the check holds for whichever
         // method stands second in the list.
         List* wanted = qemGenAlgCtrlSelectAction("XFORM", 354, 1, moved.c_str());
         ASSERT_NE(FirstCtrlReq(wanted), nullptr);
         std::vector<ULONG> ids = FirstCtrlReq(wanted)->ids;
         wanted->Release();
         // Sorted to match `shownTransient`, which collects from low to high.
         std::sort(ids.begin(), ids.end());
         EXPECT_FALSE(ids.empty());
         EXPECT_EQ(shownTransient(), ids);
       })},
      runs);
}

// For all 30 samples the limit is min(30, 12) = 12, with nothing taken off because 12 < 30. For
// Ten it is min(10, 12) = 10, less 1 because 12 >= 10, so 9. The range label and the component
// count must both follow the change.
TEST_F(ConfigRunDlgTest, ChangingTheExclusionSetRecomputesThePcaRange) {
  auto* pca = new PCAOptions;
  pca->AddRef();
  pca->Copy(dynamic_cast<PCAOptions*>(qemAlgOptGenCopy("PCA", false)));
  pca->SetScaling(static_cast<SCALING>(2));  // mean-centred
  pca->SetValidation(VALIDATING_NONE);
  // 12 is the top of the range for 30 samples, so it stays at opening and has to drop once only 10
  // samples are left.
  pca->SetComponents(12);
  // Set before the dialog opens, so that the PCA panel starts from these values.
  ASSERT_TRUE(qemAlgOptSet("PCA", pca));
  pca->Release();
  // Closed form of the PCA limit: the smaller of the samples and the 12 variables, one less
  // for centring when the variables are as many as the samples or more.
  auto limit = [](int samples) { return std::min(samples, 12) - (12 >= samples ? 1 : 0); };
  RunElemBuffer runs;
  run({DialogStep::SelectItems(kAlgList, {1}), DialogStep::Inspect([&](HWND) {
         EXPECT_EQ(textOf(control("PCA", 305)), "(1-" + std::to_string(limit(30)) + ")");
         EXPECT_EQ(textOf(control("PCA", 304)), "12");
       }),
       DialogStep::SelectItems(kXclList, {1}), DialogStep::Inspect([&](HWND) {
         EXPECT_EQ(textOf(control("PCA", 305)), "(1-" + std::to_string(limit(10)) + ")");
         EXPECT_EQ(textOf(control("PCA", 304)), std::to_string(limit(10)));
       })},
      runs);
}

TEST_F(ConfigRunDlgTest, SelectingARunRestoresItsAlgorithmSetOptionsAndTransforms) {
  // "Set 2" is listed before "Set": the run on "Set" must find its own set.
  makeSet("Set 2", {}, {1});
  const ULONG set = makeSet("Set", {}, {2});
  RunElemBuffer runs;
  std::vector<std::string> chosenAtAdd;
  run({DialogStep::SelectItems(kAlgList, {1}), DialogStep::SelectItems(kXclList, {3}),
       DialogStep::Inspect([&](HWND) { typeInto(control("PCA", 304), "3"); }), DialogStep::SelectItems(352, {0}),
       DialogStep::Click(355), DialogStep::Inspect([&](HWND) { chosenAtAdd = lines(xfm(354)); }),
       DialogStep::Click(kAdd),
       // Everything changes after Add.
       DialogStep::Inspect([&](HWND) { typeInto(control("PCA", 304), "5"); }), DialogStep::SelectItems(352, {0}),
       DialogStep::Click(355), DialogStep::SelectItems(kXclList, {2}), DialogStep::SelectItems(kAlgList, {0}),
       DialogStep::Inspect([&](HWND h) { listOf(h, kRunList)->SetSel(-1, false); }),
       DialogStep::SelectItems(kRunList, {0}), DialogStep::Inspect([&](HWND h) {
         // Just before the line was selected the dialog stood on HCA and Set 2, with 5 PCA
         // components and one more chosen method. Selecting the run has to undo all four changes.
         EXPECT_EQ(listOf(h, kAlgList)->GetSelIndexes(), std::vector<int>{1});
         EXPECT_EQ(dialog_->ShownEntry(), entryOf("PCA"));
         EXPECT_EQ(listOf(h, kXclList)->GetString(listOf(h, kXclList)->GetSelIndex()), "Set");
         EXPECT_EQ(textOf(control("PCA", 304)), "3");
         EXPECT_TRUE(IsWindowVisible(control("PCA", 304)->GetHandle()));
         EXPECT_EQ(lines(xfm(354)), chosenAtAdd);
         // Filling the other controls must not take the focus, so that the keyboard can go on
         // moving through the runs.
         EXPECT_EQ(GetFocus(), GetDlgItem(h, kRunList));
       }),
       DialogStep::Click(kAdd), DialogStep::Click(kRun)},
      runs);
  // The two Adds account for both runs; Run adds none of its own when lines are queued.
  ASSERT_EQ(runs.Size(), 2u);
  // The second Add worked from the restored state, so its run carries the restored set and 3
  // components, not the 5 typed later.
  EXPECT_EQ(runs[runs.GetBaseIndex() + 1]->GetXcl(), set);
  EXPECT_EQ(dynamic_cast<PCAOptions*>(runs[runs.GetBaseIndex() + 1]->GetOpts())->GetComponents(), 3u);
}

TEST_F(ConfigRunDlgTest, RemoveDeletesEachSelectedLineWithItsOwnRun) {
  RunElemBuffer runs;
  std::vector<RunElem*> queued;
  run({DialogStep::SelectItems(kAlgList, {0}), DialogStep::SelectItems(kAlgList, {1, 2, 3}, platform::kStepControl), DialogStep::Click(kAdd),
       DialogStep::Inspect([&](HWND) {
         const RunElemBuffer& w = dialog_->WorkingRuns();
         // End is the index of the last run, hence `<=`. The pointers are kept only to compare
         // identity and are not followed after Remove.
         for (INT k = w.Begin(); k <= w.End(); ++k) queued.push_back(const_cast<RunElemBuffer&>(w)[k]);
       }),
       DialogStep::SelectItems(kRunList, {0}), DialogStep::SelectItems(kRunList, {2}, platform::kStepControl),
       DialogStep::Click(kRemove), DialogStep::Inspect([&](HWND h) {
         EXPECT_EQ(lines(listOf(h, kRunList)), (std::vector<std::string>{"All PCA", "All SIMCA"}));
         const RunElemBuffer& w = dialog_->WorkingRuns();
         ASSERT_EQ(w.Size(), 2u);
         ASSERT_EQ(queued.size(), 4u);
         // The same pointers as before show that the remaining runs were kept and not rebuilt.
         EXPECT_EQ(const_cast<RunElemBuffer&>(w)[w.Begin()], queued[1]);
         EXPECT_EQ(const_cast<RunElemBuffer&>(w)[w.Begin() + 1], queued[3]);
       })},
      runs);
}

}  // namespace
