/*
 * Checks the verb vocabulary that views answer to: which text stands at which number, how a text
 * translates back, and what a view answers to a verb it lacks. The expected tables are typed out
 * here, so a verb that moves, appears or disappears fails a test. expectTable compares a view's
 * table with such a map in both directions, and the single tests add the edge cases: gaps, letter
 * case, null and a larger table.
 */
#include "qem/views/view_verbs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "qem/views/tests/test_views.h"

namespace {

using viewtest::Calls;
using viewtest::TestView;
using viewtest::TestViewMS;
using viewtest::ulongOf;

// The vocabulary as the views' command switches number it; places not listed are empty.
const std::map<ULONG, std::string> kBase = {
    {0, "Activate"}, {1, "ActivateClass"}, {2, "CanDataScale"}, {3, "CanRangeScale"}, {4, "CanScaleAllPts"},
    {5, "CanScaleIncPts"}, {6, "CanShowData"}, {7, "ColumnClassVar"}, {8, "ColumnDependentVar"},
    {9, "ColumnIndependentVar"}, {10, "CreateExclude"}, {11, "CreateInclude"}, {12, "Destroy"},
    {13, "ColumnWidthDlg"}, {14, "CreateClass"}, {15, "ClassChange"}, {16, "DataChange"}, {17, "DataScaling"},
    {18, "Deactivate"}, {19, "DeletePlot"}, {20, "DisableSubFocus"}, {21, "Draw"}, {22, "EditClear"},
    {23, "EditCopy"}, {24, "EditCut"}, {25, "DeleteSel"}, {26, "EditGoto"}, {27, "EditInsert"}, {28, "EditPaste"},
    {29, "EditSort"}, {30, "EnableSubFocus"}, {31, "EndEdit"}, {32, "Exclude"}, {33, "Expand"},
    {34, "ExpandSubPlot"}, {35, "ExpandMiscPlot"}, {36, "FillInterpolated"}, {37, "FillMean"}, {38, "FillZero"},
    {39, "GetBestSize"}, {40, "GetColumnNames"}, {41, "GetColumnNumbers"}, {42, "GetColumnWidth"},
    {43, "GetDataColExcludes"}, {44, "GetDataRowExcludes"}, {45, "GetEnabled"}, {46, "GetRowNames"},
    {47, "GetRowNumbers"}, {48, "GetShowingPlot"}, {49, "GetSorts"}, {50, "GotoDlg"}, {51, "GrabObjectCursor"},
    {52, "Help"}, {53, "Include"}, {54, "InitPlot"}, {56, "NameLabel"}, {57, "NamePtLabel"}, {58, "NoClass"},
    {59, "NoPtLabel"}, {60, "NumLabel"}, {61, "NumPtLabel"}, {62, "Print"}, {63, "PrintDraw"},
    {64, "RangeScaling"}, {65, "ReloadColorSequence"}, {66, "ReloadPrefs"}, {67, "RenameExclude"},
    {68, "ScaleAllPts"}, {69, "ScaleIncPts"}, {70, "Select2AxisDlg"}, {71, "Select3AxisDlg"},
    {72, "SelectClassDlg"}, {73, "SelectMultiDlg"}, {74, "SetColumnWidth"}, {75, "SetDataColExcludes"},
    {76, "SetDataRowExcludes"}, {77, "SetDisplaySize"}, {78, "SetNumberFormat"}, {79, "SetPlot"},
    {80, "SetPlotData"}, {81, "SetRect"}, {82, "SetFocus"}, {83, "SelChange"}, {84, "Shrink"},
    {85, "ShrinkSubPlot"}, {86, "ShrinkToThis"}, {87, "SortDlg"}, {88, "StatusMessage"}, {89, "Timer"},
    {90, "EnableRibbonItem"}, {91, "PrintPreview"}, {92, "GetPrintSize"}, {93, "GetPrintPages"},
    {94, "GetDisplaySize"}, {97, "EditCopyEMFFile"}, {98, "EditCopyEMF"}, {99, "GetDataType"},
    {100, "FillAsMask"}, {101, "FillMedian"}, {104, "FillWithValue"}, {105, "FillValueDlg"}, {106, "FillSVD"},
    {111, "FindMissingValsDlg"}, {112, "ClassPtLabel"}};

// Starts from a copy of kBase. 102, 103, 107 and 108 are gaps there, so the assignments add
// entries instead of replacing any: 104 - 1 + 4 = 107.
std::map<ULONG, std::string> msTable() {
  std::map<ULONG, std::string> t = kBase;
  t.erase(111);
  t[102] = "SetLimits";
  t[103] = "ModifyPlotSettings";
  t[107] = "Undo";
  t[108] = "Redo";
  return t;
}

// Every place holds its verb or the empty text, and every verb translates to its place.
template <class View>
void expectTable(View& view, const std::map<ULONG, std::string>& expected) {
  MvNames* names = view.VerbNames();
  // A fatal assertion leaves only this function, not the test that called it; here it keeps the
  // loop from reading past a shorter table.
  ASSERT_EQ(names->Size(), kViewVerbCount);
  EXPECT_EQ(names->GetBaseIndex(), 0u);
  for (ULONG k = 0; k < kViewVerbCount; ++k) {
    auto it = expected.find(k);
    EXPECT_STREQ(names->Ref(k), it == expected.end() ? "" : it->second.c_str()) << k;
    // Gaps are not translated back, because the same empty text stands at several places and can
    // give only one number.
    if (it != expected.end()) {
      EXPECT_EQ(view.TranslateVerb(it->second.c_str()), k) << it->second;
    }
  }
}

TEST(ViewVerbs, TheBaseTableHolds104VerbsAtTheirPlaces) {
  Calls calls;
  TestView view(calls);
  // Guards the expected map itself: two entries typed with the same number would collapse into one
  // and leave fewer than 104. With the 9 gaps below, 104 verbs account for all 113 places.
  ASSERT_EQ(kBase.size(), 104u);
  expectTable(view, kBase);
  for (ULONG empty : {55, 95, 96, 102, 103, 107, 108, 109, 110}) EXPECT_STREQ(view.VerbNames()->Ref(empty), "");
}

TEST(ViewVerbs, LookupIgnoresCaseAndAnUnknownVerbGivesTheTableSize) {
  Calls calls;
  TestView view(calls);
  struct Case {
    const char* verb;
    // The empty text matches the first empty place, 55. A trailing blank is not trimmed and null
    // counts as unknown, so both give 113.
    ULONG n;
  } cases[] = {{"Draw", 21}, {"draw", 21}, {"DRAW", 21}, {"", 55}, {"Nope", 113}, {"Draw ", 113},
               {nullptr, 113}, {"classptlabel", 112}};
  for (const Case& c : cases) EXPECT_EQ(view.TranslateVerb(c.verb), c.n) << (c.verb ? c.verb : "null");
}

TEST(ViewVerbs, AGrownTableAnswersAnUnknownVerbWithItsSizeAndUlongZero) {
  Calls calls;
  // 121 places are the base 113 plus 8 more, so the view's own verbs run from 113 to 120.
  TestView view(calls, nullptr, 121);
  EXPECT_EQ(view.TranslateVerb("Nope"), 121u);
  EXPECT_EQ(view.TranslateVerb("own0"), 113u);
  EXPECT_EQ(view.TranslateVerb("Own7"), 120u);
  EXPECT_EQ(ulongOf(view.DoVerb("Nope", nullptr)), 0);
  // 121 is one past the last place, so it cannot be confused with a verb in the table.
  EXPECT_EQ(view.handled.back(), 121u) << "the view saw the number first";
  EXPECT_EQ(ulongOf(view.DoVerb("Own0", nullptr)), 7) << "the view's own answer comes back unchanged";
}

TEST(ViewVerbs, TheMultiSeriesTableTrades111ForFourVerbsOfItsOwn) {
  Calls calls;
  TestViewMS view(calls);
  std::map<ULONG, std::string> expected = msTable();
  ASSERT_EQ(expected.size(), 107u);
  expectTable(view, expected);
  // Place 111 is empty in this table, so the text is unknown and gives the size.
  EXPECT_EQ(view.TranslateVerb("FindMissingValsDlg"), 113u);
  EXPECT_EQ(ulongOf(view.DoVerb("FindMissingValsDlg", nullptr)), 0);
  EXPECT_EQ(view.TranslateVerb(""), 55u);
  EXPECT_EQ(view.EnumVerbs(), nullptr);
}

TEST(ViewVerbs, VerbNumbersNameTheirPlaces) {
  EXPECT_STREQ(BaseVerbName(VV_Draw), "Draw");
  EXPECT_STREQ(BaseVerbName(VV_ClassPtLabel), "ClassPtLabel");
  EXPECT_STREQ(BaseVerbName(VV_SetLimits), "");
  // The first number past the table gives the empty text, the same answer as a gap.
  EXPECT_STREQ(BaseVerbName(kViewVerbCount), "");
  EXPECT_STREQ(MSVerbName(VV_Undo), "Undo");
  EXPECT_STREQ(MSVerbName(VV_FindMissingValsDlg), "");
}

}  // namespace
