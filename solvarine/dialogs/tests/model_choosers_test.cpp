/*
 * Tests two dialogs that choose models: ConfigPredictDlg, which pairs data sets with models into a
 * queue of runs, and FSaveSetupDlg, which gives the position of one model. The fixture builds a
 * table, three sets and the library's managers, and each test adds its models before it opens a
 * dialog. Scripts then select, queue and remove by control id: 200 holds sets, 201 models, 202 the
 * queued runs and 205 the model information. In FSaveSetupDlg the models are in 200 and the
 * information is in 202.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/owl/list_box.h"
#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_box.h"
#include "platform/user/sys_color.h"
#include "platform/user/tests/dialog_test_template.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/library/library_functions.h"
#include "qem/models/model_set_manager.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/exclude.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/char_buff.h"
#include "shared/model_pca.h"
#include "solvarine/dialogs/config_predict_dlg.h"
#include "solvarine/dialogs/fsave_setup_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/dialogs/tests/module_dialog_fixture.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "solvarine/resources/solvarine_resources.h"

namespace {

using platform::DialogStep;
constexpr const char* kPredict = "CFGPDT_DLG";
constexpr const char* kSave = "FSAVE_SETUP_DLG";
constexpr ULONG kPcaType = 2;

// A PCA model whose variable count and version the test chooses, with an information text of its
// own.
class ChooserModel : public MvModel {
 public:
  // The variable count and the version decide whether the dialog accepts the model, so both are
  // set from outside. The record gets the same type as the model and is handed over with
  // AdoptRecord().
  ChooserModel(const char* name, ULONG xVars, ULONG version) : MvModel(name, kPcaType) {
    auto* record = new ModelPCA(name);
    record->m_uModelType = kPcaType;
    AdoptRecord(record);
    SetXVarsTotal(xVars);
    SetModelVersion(version);
  }
  CharBuff* GenInfo() override {
    auto* text = new CharBuff;
    const std::string info = Info();
    text->Append(info.c_str(), ULONG(info.size()));
    return text;
  }
  // The name is part of the text, so a test can tell whose information is shown. GenInfo() returns
  // the same text, which lets the tests compare the control directly with Info().
  std::string Info() { return std::string("Model ") + GetName() + "\r\n"; }
};

std::vector<std::string> lines(HWND list) {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// The colours inside an item's line, its outermost pixels (where a focus rectangle goes) and
// the fill left out.
std::set<COLORREF> textColours(HWND list, int item, COLORREF fill) {
  RECT r{};
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  // Pending painting has to finish first, or GetPixel would read what was on the screen before the
  // last change.
  UpdateWindow(list);
  HDC dc = GetDC(list);
  std::set<COLORREF> out;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x)
      if (COLORREF c = GetPixel(dc, x, y); c != fill) out.insert(c);
  ReleaseDC(list, dc);
  return out;
}

std::string text(HWND control) {
  char buffer[512] = {};
  GetWindowText(control, buffer, sizeof buffer);
  return buffer;
}

class ModelChoosersTest : public slvtest::ModuleDialogFixture {
 protected:
  void SetUp() override {
    ModuleDialogFixture::SetUp();
    if (HasFatalFailure()) return;
    makeTable(4, 0, 0, 40);
    // An existing "Full Data" set is reused, and one is made only if none is found. The tests rely
    // on the order Full Data, S2, V3 as items 0, 1 and 2 of list 200. Full Data and S2 go with the
    // models of 4 variables, while V3 fits none of the test models.
    full_ = qemXSMFind("Full Data") ? qemXSMFind("Full Data")->GetHandle() : makeSet("Full Data", {}, {});
    s2_ = makeSet("S2", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    v3_ = makeSet("V3", {3}, {});
    ASSERT_TRUE(qemASMCreate());
    LibraryState& s = qemLibraryState();
    // The library state is global, so the manager placed here is released and its pointer cleared
    // in TearDown().
    s.modelSet = new ModelSetManager;
    s.modelSet->AddRef();
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    // The manager goes first, then the test's own references in made_, which keep the models alive
    // up to that point. Both library pointers are set to null before the base TearDown() runs, so
    // it cannot meet a released manager.
    s.modelSet->Release();
    s.modelSet = nullptr;
    for (MvModel* m : made_) m->Release();
    if (s.algorithms) s.algorithms->Release();
    s.algorithms = nullptr;
    ModuleDialogFixture::TearDown();
  }
  // Takes a reference of its own before the model is registered, so a_, b_ and the others stay
  // valid until TearDown(). Models appear in the list in the order of these calls, which is what
  // the item numbers in the scripts count on.
  ChooserModel* model(const char* name, ULONG xVars, ULONG version) {
    auto* m = new ChooserModel(name, xVars, version);
    m->AddRef();
    made_.push_back(m);
    EXPECT_TRUE(qemMSMAdd(m));
    return m;
  }
  // A, A2 and B fit 4 variables, 4 and 13; C is of the first stored version and not linked.
  void models() {
    a_ = model("A", 4, kModelVersionCurrent);
    a2_ = model("A2", 4, kModelVersionCurrent);
    b_ = model("B", 13, kModelVersionCurrent);
    c_ = model("C", 4, kModelVersionInitial);
  }
  int predict(std::vector<DialogStep> steps, RunElemBuffer& runs) {
    ConfigPredictDlg dialog(&runs, &owner_, module_);
    // Inspect steps run inside Execute() and reach the dialog through this pointer. It is cleared
    // before returning, since the dialog is a local object.
    dialog_ = &dialog;
    platform::QueueDialogScript(kPredict, steps);
    const int closing = dialog.Execute();
    const platform::DialogRun last = platform::DialogRuns().back();
    // A step that finds no control would otherwise pass unnoticed, and a test could succeed
    // without having done what its script says.
    for (size_t f : last.failedSteps) ADD_FAILURE() << "step " << f << " found no target";
    dialog_ = nullptr;
    return closing;
  }
  // Turns a position counted from 0 into the buffer's own index, which starts at GetBaseIndex().
  static RunElem* at(RunElemBuffer& runs, int k) { return runs[runs.GetBaseIndex() + k]; }

  ConfigPredictDlg* dialog_ = nullptr;
  std::vector<MvModel*> made_;
  ChooserModel *a_ = nullptr, *a2_ = nullptr, *b_ = nullptr, *c_ = nullptr;
  ULONG full_ = 0, s2_ = 0, v3_ = 0;
};

TEST_F(ModelChoosersTest, RunPairsEverySelectedSetWithEverySelectedModelSetsOutermost) {
  models();
  RunElemBuffer runs;
  // The first SelectItems of each list replaces the selection, and the one with kStepControl adds
  // to it, as a click with Ctrl does. The Add button 203 is not used here: with an empty queue, OK
  // itself queues the selected pairs. Two sets and two models give 2 * 2 = 4 runs.
  const int closing = predict({DialogStep::SelectItems(200, {0}), DialogStep::SelectItems(200, {1}, platform::kStepControl),
                               DialogStep::SelectItems(201, {0}), DialogStep::SelectItems(201, {1}, platform::kStepControl),
                               DialogStep::Click(IDOK)},
                              runs);
  EXPECT_EQ(closing, IDOK);
  EXPECT_EQ(platform::DialogRuns().back().Control(202)->items,
            (std::vector<std::string>{"Full Data using A", "Full Data using A2", "S2 using A", "S2 using A2"}));
  ASSERT_EQ(runs.Size(), 4u);
  const std::pair<ULONG, MvModel*> want[] = {{full_, a_}, {full_, a2_}, {s2_, a_}, {s2_, a2_}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(at(runs, k)->GetXcl(), want[k].first) << k;
    EXPECT_EQ(at(runs, k)->GetModel(), want[k].second) << k;
    EXPECT_EQ(at(runs, k)->GetXfmOpts(), nullptr);
  }
  // Each run holds its own copy: changing one leaves the others and the registry's as they were.
  auto* first = dynamic_cast<PCAOptions*>(at(runs, 0)->GetOpts());
  ASSERT_NE(first, nullptr);
  const ULONG before = first->GetComponents();
  // Changing the first copy by 3 exposes any sharing: another run or the registry holding the same
  // object would no longer show the earlier count.
  first->SetComponents(before + 3);
  for (int k = 1; k < 4; ++k) {
    ASSERT_NE(at(runs, k)->GetOpts(), at(runs, 0)->GetOpts());
    EXPECT_EQ(dynamic_cast<PCAOptions*>(at(runs, k)->GetOpts())->GetComponents(), before) << k;
  }
  // A further copy from the registry shows whether its own options were changed. AddRef() and
  // Release() around the check free that copy again.
  Options* registry = qemAlgOptGenCopy("PCA", true);
  registry->AddRef();
  EXPECT_EQ(dynamic_cast<PCAOptions*>(registry)->GetComponents(), before);
  registry->Release();
}

TEST_F(ModelChoosersTest, SetsAndModelsThatDoNotFitAreGreyAndNeverQueued) {
  models();
  RunElemBuffer runs;
  // All 3 sets and 4 models are selected, which would make 12 pairs. V3, B and C do not fit, so 2
  // sets by 2 models leave 4. OK after the Add button hands over these 4 and does not queue the
  // selection a second time.
  predict({DialogStep::SelectItems(200, {0}), DialogStep::SelectItems(200, {1, 2}, platform::kStepControl),
           DialogStep::SelectItems(201, {0}), DialogStep::SelectItems(201, {1, 2, 3}, platform::kStepControl),
           DialogStep::Inspect([&](HWND h) {
             const COLORREF grey = GetSysColor(COLOR_GRAYTEXT), window = GetSysColor(COLOR_WINDOW);
             // The fill passed to textColours() is part of the check. A permitted selected line is
             // filled with the highlight colour, but one that does not fit keeps the window colour
             // even when selected. A wrong fill would turn up as a second colour, and a blank line
             // would give an empty set.
             const COLORREF lit = GetSysColor(COLOR_HIGHLIGHT);
             HWND sets = GetDlgItem(h, 200), list = GetDlgItem(h, 201);
             // V3 and the models B and C, all selected, in grey on the window colour.
             EXPECT_EQ(textColours(sets, 2, window), std::set<COLORREF>{grey});
             EXPECT_EQ(textColours(list, 2, window), std::set<COLORREF>{grey});
             EXPECT_EQ(textColours(list, 3, window), std::set<COLORREF>{grey});
             EXPECT_EQ(textColours(sets, 0, lit), std::set<COLORREF>{GetSysColor(COLOR_HIGHLIGHTTEXT)});
             // And unselected: still grey; a permitted one in the window text colour.
             SendMessage(list, LB_SETSEL, FALSE, 2);
             SendMessage(sets, LB_SETSEL, FALSE, 0);
             EXPECT_EQ(textColours(list, 2, window), std::set<COLORREF>{grey});
             EXPECT_EQ(textColours(sets, 0, window), std::set<COLORREF>{GetSysColor(COLOR_WINDOWTEXT)});
             // Puts the selection back as it was, because the click on 203 that follows works from
             // it.
             SendMessage(list, LB_SETSEL, TRUE, 2);
             SendMessage(sets, LB_SETSEL, TRUE, 0);
           }),
           DialogStep::Click(203), DialogStep::Click(IDOK)},
          runs);
  EXPECT_EQ(platform::DialogRuns().back().Control(202)->items,
            (std::vector<std::string>{"Full Data using A", "Full Data using A2", "S2 using A", "S2 using A2"}));
  EXPECT_EQ(runs.Size(), 4u);
}

TEST_F(ModelChoosersTest, RemoveTakesExactlyTheSelectedLinesWithTheirRuns) {
  models();
  RunElemBuffer runs;
  std::vector<RunElem*> queued;
  predict({DialogStep::SelectItems(200, {0}), DialogStep::SelectItems(200, {1}, platform::kStepControl),
           DialogStep::SelectItems(201, {0}), DialogStep::SelectItems(201, {1}, platform::kStepControl),
           DialogStep::Click(203), DialogStep::Inspect([&](HWND) {
             // Notes the run pointers while the dialog is open, before anything is removed. End()
             // is the last valid index, hence the <= in the loop.
             RunElemBuffer& w = const_cast<RunElemBuffer&>(dialog_->WorkingRuns());
             for (INT k = w.Begin(); k <= w.End(); ++k) queued.push_back(w[k]);
           }),
           DialogStep::SelectItems(202, {0}), DialogStep::SelectItems(202, {2}, platform::kStepControl),
           DialogStep::Click(204), DialogStep::Click(IDOK)},
          runs);
  ASSERT_EQ(queued.size(), 4u);
  ASSERT_EQ(runs.Size(), 2u);
  EXPECT_EQ(at(runs, 0), queued[1]);
  EXPECT_EQ(at(runs, 1), queued[3]);
  EXPECT_EQ(platform::DialogRuns().back().Control(202)->items,
            (std::vector<std::string>{"Full Data using A2", "S2 using A2"}));
}

TEST_F(ModelChoosersTest, RunWithNothingToQueueWarnsAndStaysOpen) {
  models();
  RunElemBuffer runs;
  const ULONG boxes = platform::MessageBoxCount();
  bool stillOpen = false;
  // Item 2 is V3 in one list and B in the other, so the selection is not empty but holds no pair
  // that fits. OK must then show one warning and leave the dialog open for the next step.
  const int closing = predict({DialogStep::SelectItems(200, {2}), DialogStep::SelectItems(201, {2}),
                               DialogStep::Click(IDOK), DialogStep::Inspect([&](HWND h) {
                                 stillOpen = IsWindow(h) != FALSE;
                                 EXPECT_EQ(platform::MessageBoxCount(), boxes + 1);
                                 EXPECT_EQ(platform::LastMessageBoxRequest().text, SlvGetStr(10022));
                                 EXPECT_EQ(platform::LastMessageBoxRequest().caption, SlvGetStr(10009));
                                 EXPECT_TRUE(lines(GetDlgItem(h, 202)).empty());
                               }),
                               DialogStep::Click(IDCANCEL)},
                              runs);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(closing, IDCANCEL);
  EXPECT_EQ(runs.Size(), 0u);
}

TEST_F(ModelChoosersTest, TheModelUnderTheCaretShowsItsInformation) {
  models();
  RunElemBuffer runs;
  std::string atB, atC;
  // B does not fit but still shows its information. For C, of the first stored version, a message
  // about the version takes the place of the model's own text.
  predict({DialogStep::SelectItems(201, {2}), DialogStep::Inspect([&](HWND h) { atB = text(GetDlgItem(h, 205)); }),
           DialogStep::SelectItems(201, {3}), DialogStep::Inspect([&](HWND h) { atC = text(GetDlgItem(h, 205)); })},
          runs);
  EXPECT_EQ(atB, b_->Info());
  EXPECT_EQ(atC, "This model version (2.03) is no longer supported.\r\n");
}

TEST_F(ModelChoosersTest, TheSaveChooserGivesTheSelectedModelsPosition) {
  a_ = model("A", 4, kModelVersionCurrent);
  b_ = model("B", 13, kModelVersionCurrent);
  c_ = model("C", 4, kModelVersionInitial);
  {
    FSaveSetupDlg dialog(0, &owner_, module_);
    platform::QueueDialogScript(kSave, {DialogStep::Inspect([&](HWND h) {
                                          // The first model is selected from the start, yet its
                                          // information stays empty until a selection is made. OK
                                          // at this point answers position 0.
                                          EXPECT_EQ(SendMessage(GetDlgItem(h, 200), LB_GETCURSEL, 0, 0), 0);
                                          EXPECT_EQ(text(GetDlgItem(h, 202)), "");
                                          EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, 201)));
                                          EXPECT_TRUE(IsWindowVisible(GetDlgItem(h, 202)));
                                        }),
                                        DialogStep::Click(IDOK)});
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(dialog.GetLBSelIdx(), 0);
    EXPECT_EQ(platform::DialogRuns().back().caption, SlvGetStr(15250));
  }
  {
    FSaveSetupDlg dialog(0, &owner_, module_);
    std::string info;
    platform::QueueDialogScript(kSave, {DialogStep::SelectItems(200, {1}),
                                        DialogStep::Inspect([&](HWND h) { info = text(GetDlgItem(h, 202)); }),
                                        DialogStep::Click(IDOK)});
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(dialog.GetLBSelIdx(), 1);  // B, grey, is chosen as any other
    EXPECT_EQ(info, b_->Info());
  }
}

TEST_F(ModelChoosersTest, TheSaveChooserWithoutModelsClosesOnlyWithCancel) {
  FSaveSetupDlg dialog(0, &owner_, module_);
  bool stillOpen = false;
  // With no model there is nothing to select, so OK has no effect and the position stays -1. The
  // Cancel step is what ends Execute().
  platform::QueueDialogScript(kSave, {DialogStep::Click(IDOK),
                                      DialogStep::Inspect([&](HWND h) { stillOpen = IsWindow(h) != FALSE; }),
                                      DialogStep::Click(IDCANCEL)});
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dialog.GetLBSelIdx(), -1);
}

TEST_F(ModelChoosersTest, WithoutAScriptBothDialogsEndAtOnceWithCancel) {
  models();
  RunElemBuffer runs;
  ConfigPredictDlg predictDlg(&runs, &owner_, module_);
  // No script is queued for either dialog, so Execute() must come back by itself with IDCANCEL and
  // leave the caller's runs empty.
  EXPECT_EQ(predictDlg.Execute(), IDCANCEL);
  EXPECT_EQ(runs.Size(), 0u);
  FSaveSetupDlg save(0, &owner_, module_);
  EXPECT_EQ(save.Execute(), IDCANCEL);
}

}  // namespace
