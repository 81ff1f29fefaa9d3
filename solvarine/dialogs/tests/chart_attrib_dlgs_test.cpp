/*
 * Drives the two chart attribute dialogs by script and compares their controls with the stored
 * preferences. Edits are confirmed or cancelled in one run, then read back from the preferences or
 * from a second dialog opened on them. The cases cover defaults, cancelling, a stored placement,
 * input that is out of range, and point labels.
 */
#include <gtest/gtest.h>

#include <string>

#include "solvarine/dialogs/dlg_chart_lbl_attrib.h"
#include "solvarine/dialogs/dlg_chart_win_attrib.h"
#include "solvarine/dialogs/tests/pref_dialog_fixture.h"
#include "testing/declared_errors.h"

namespace {

using platform::DialogStep;

class ChartAttribDlgsTest : public slvtest::PrefDialogFixture {
 protected:
  // Each call builds a new dialog, so what a second run shows comes from the preferences and not
  // from members of the first dialog. The recorded runs are cleared first so that exactly one is
  // expected.
  template <class Dialog>
  platform::DialogRun run(const char* name, std::vector<DialogStep> steps, int closing) {
    Dialog dialog(&owner, &module);
    platform::ClearDialogRuns();
    platform::QueueDialogScript(name, std::move(steps));
    EXPECT_EQ(dialog.Execute(), closing);
    std::vector<platform::DialogRun> runs = platform::DialogRuns();
    EXPECT_EQ(runs.size(), 1u);
    // A failed EXPECT does not stop the function, so the empty case is handled here before the
    // first run is read.
    return runs.empty() ? platform::DialogRun{} : runs[0];
  }
  // The texts hold value/lowest/highest. The fallback value 99 is one that no test here expects.
  ULONG number(const char* key) { return qemUserPrefUIntGet("Charts", key, "99/0/99"); }
  bool upperLeft() { return qemUserPrefBoolGet("Charts", "PositioningOnDrop", false); }
  // "<missing>" stands for an entry that was never stored.
  bool placed(const char* key) { return storedText("Solvarine", key) != "<missing>"; }
};

TEST_F(ChartAttribDlgsTest, WindowAttributesOpenOnTheDefaultsAndOkStoresTheEdits) {
  platform::DialogRun r = run<DlgChartWinAttrib>(
      kChartWinTemplate,
      {setText(101, "2"), setText(102, "600"), setText(103, "400"), DialogStep::Click(106), DialogStep::Click(IDOK)},
      IDOK);
  EXPECT_EQ(r.caption, SlvGetStr(15077));
  EXPECT_EQ(number("MaxNumPlotsShownAfterRun"), 2u);
  EXPECT_EQ(number("PlotWidthOnDrop"), 600u);
  EXPECT_EQ(number("PlotHeightOnDrop"), 400u);
  EXPECT_TRUE(upperLeft());
  // The whole text is compared to show that storing 2 keeps the limits 0 and 20 beside it.
  EXPECT_EQ(storedText("Charts", "MaxNumPlotsShownAfterRun"), "2/0/20");
  EXPECT_EQ(storedText("Charts", "PlotWidthOnDrop"), "600/240/960");
  EXPECT_EQ(storedText("Charts", "PlotHeightOnDrop"), "400/180/720");
  EXPECT_TRUE(placed("Chart Window Attrib Dialog Position"));
  // Reopening and cancelling reads the stored edits back through the dialog's own controls.
  r = run<DlgChartWinAttrib>(kChartWinTemplate, {DialogStep::Click(IDCANCEL)}, IDCANCEL);
  EXPECT_EQ(r.Control(102)->text, "600");
  EXPECT_EQ(r.Control(106)->check, static_cast<int>(BST_CHECKED));
}

TEST_F(ChartAttribDlgsTest, AFreshSetShowsTheDefaultsAndCancelStoresNothing) {
  UINT cascading = BST_UNCHECKED;
  // The look must be the first step, because the later click on 106 changes which radio button is
  // checked.
  DialogStep look = DialogStep::Inspect([&](HWND hwnd) { cascading = IsDlgButtonChecked(hwnd, 105); });
  platform::DialogRun r = run<DlgChartWinAttrib>(
      kChartWinTemplate, {look, setText(102, "700"), DialogStep::Click(106), DialogStep::Click(IDCANCEL)}, IDCANCEL);
  EXPECT_EQ(cascading, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(r.Control(101)->text, "0");
  // The typed 700 reached the control, while the preference below still gives 480: the edit was
  // made but not stored.
  EXPECT_EQ(r.Control(102)->text, "700");
  EXPECT_EQ(r.Control(103)->text, "360");
  EXPECT_EQ(number("PlotWidthOnDrop"), 480u);
  EXPECT_FALSE(upperLeft());
  EXPECT_FALSE(placed("Chart Window Attrib Dialog Position"));
  r = run<DlgChartLblAttrib>(kChartLblTemplate, {DialogStep::Click(IDCANCEL)}, IDCANCEL);
  EXPECT_EQ(r.Control(201)->text, "Sample");
  EXPECT_EQ(r.Control(202)->text, "Variable");
  EXPECT_EQ(r.Control(204)->check, static_cast<int>(BST_CHECKED));
  EXPECT_EQ(r.Control(207)->check, static_cast<int>(BST_CHECKED));
  EXPECT_FALSE(placed("Chart Label Attrib Dialog Position"));
}

TEST_F(ChartAttribDlgsTest, AStoredPlacementIsWhereTheDialogOpens) {
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  p.showCmd = SW_SHOWNORMAL;
  // Left and top are 40 and 30, the two values the opened window is compared with.
  p.rcNormalPosition = {40, 30, 340, 230};
  ASSERT_TRUE(qemUserPrefWindPlaceSet("Solvarine", "Chart Window Attrib Dialog Position", p));
  RECT shown{};
  DlgChartWinAttrib dialog(&owner, &module);
  platform::QueueDialogScript(kChartWinTemplate, {DialogStep::Inspect([&](HWND hwnd) { GetWindowRect(hwnd, &shown); })});
  dialog.Execute();
  EXPECT_EQ(shown.left, 40);
  EXPECT_EQ(shown.top, 30);
}

TEST_F(ChartAttribDlgsTest, AWidthOutOfRangeIsDeclaredAndTheDialogCloses) {
  // 100 is below the lower limit of 240 and "x" is no number. The dialog still closes with IDOK,
  // and the next one shows 480 and 360 again.
  run<DlgChartWinAttrib>(kChartWinTemplate, {setText(102, "100"), setText(103, "x"), DialogStep::Click(IDOK)}, IDOK);
  EXPECT_TRUE(Posted("UserPref::ParseDefStrUInt value out of specified range."));
  platform::DialogRun r = run<DlgChartWinAttrib>(kChartWinTemplate, {DialogStep::Click(IDCANCEL)}, IDCANCEL);
  EXPECT_EQ(r.Control(102)->text, "480");
  EXPECT_EQ(r.Control(103)->text, "360");
  while (void* e = err_IsError()) err_Clear(e);
}

TEST_F(ChartAttribDlgsTest, PointLabelsSwitchedOffRememberWhatWasShown) {
  // The start value 4 differs from both results expected later, 1 and 5, so each must come from a
  // click.
  qemUserPrefUIntSet("Charts", "PointLabelTypeOnDrop", "4/0/5");
  platform::DialogRun r =
      run<DlgChartLblAttrib>(kChartLblTemplate, {DialogStep::Click(207), DialogStep::Click(IDOK)}, IDOK);
  EXPECT_EQ(r.Control(209)->check, static_cast<int>(BST_UNCHECKED));
  EXPECT_EQ(number("PointLabelTypeOnDrop"), 1u);
  // OK without an edit must leave the stored 1 alone.
  r = run<DlgChartLblAttrib>(kChartLblTemplate, {DialogStep::Click(IDOK)}, IDOK);
  EXPECT_EQ(r.Control(207)->check, static_cast<int>(BST_CHECKED));
  EXPECT_EQ(number("PointLabelTypeOnDrop"), 1u);
  run<DlgChartLblAttrib>(kChartLblTemplate,
                         {setText(201, "Object"), DialogStep::Click(205), DialogStep::Click(210), DialogStep::Click(IDOK)},
                         IDOK);
  // Button 210 stores 5, and button 205 stores 2 as the axis label type.
  EXPECT_EQ(number("PointLabelTypeOnDrop"), 5u);
  EXPECT_EQ(storedText("Charts", "AxisLabelTypeOnDrop"), "2/1/2");
  EXPECT_EQ(storedText("Charts", "PointLabelTypeOnDrop"), "5/0/5");
  EXPECT_EQ(Took(qemUserPrefStrGen("Charts", "AxisLabelForSmpOrientPlots", "")), "Object");
  EXPECT_TRUE(placed("Chart Label Attrib Dialog Position"));
}

}  // namespace
