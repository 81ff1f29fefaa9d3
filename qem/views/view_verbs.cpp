/*
 * Turns verb texts into numbers and back. A verb's number is its place in the name table, and the
 * multi-series names are the base names with a few places replaced. GenVerbNames copies either set
 * into a list, and TranslateVerbIn searches such a list for a text. A number from one set must not
 * be read with the other set's names, as the replaced places differ.
 */
#include "qem/views/view_verbs.h"

#include <strings.h>

#include "velmar/data/mv_names.h"

namespace {

// The order is the numbering: "Activate" is 0, "ActivateClass" 1, "CanDataScale" 2. Inserting or
// removing a name shifts every later number away from its VV_ constant. A name too many does not
// compile, while a missing one leaves a null at the end.
const char* const kBaseVerbs[kViewVerbCount] = {
    "Activate", "ActivateClass", "CanDataScale", "CanRangeScale", "CanScaleAllPts", "CanScaleIncPts",
    "CanShowData", "ColumnClassVar", "ColumnDependentVar", "ColumnIndependentVar", "CreateExclude",
    "CreateInclude", "Destroy", "ColumnWidthDlg", "CreateClass", "ClassChange", "DataChange", "DataScaling",
    "Deactivate", "DeletePlot", "DisableSubFocus", "Draw", "EditClear", "EditCopy", "EditCut", "DeleteSel",
    "EditGoto", "EditInsert", "EditPaste", "EditSort", "EnableSubFocus", "EndEdit", "Exclude", "Expand",
    "ExpandSubPlot", "ExpandMiscPlot", "FillInterpolated", "FillMean", "FillZero", "GetBestSize",
    "GetColumnNames", "GetColumnNumbers", "GetColumnWidth", "GetDataColExcludes", "GetDataRowExcludes",
    "GetEnabled", "GetRowNames", "GetRowNumbers", "GetShowingPlot", "GetSorts", "GotoDlg",
    "GrabObjectCursor", "Help", "Include", "InitPlot", "", "NameLabel", "NamePtLabel", "NoClass",
    "NoPtLabel", "NumLabel", "NumPtLabel", "Print", "PrintDraw", "RangeScaling", "ReloadColorSequence",
    "ReloadPrefs", "RenameExclude", "ScaleAllPts", "ScaleIncPts", "Select2AxisDlg", "Select3AxisDlg",
    "SelectClassDlg", "SelectMultiDlg", "SetColumnWidth", "SetDataColExcludes", "SetDataRowExcludes",
    "SetDisplaySize", "SetNumberFormat", "SetPlot", "SetPlotData", "SetRect", "SetFocus", "SelChange",
    "Shrink", "ShrinkSubPlot", "ShrinkToThis", "SortDlg", "StatusMessage", "Timer", "EnableRibbonItem",
    "PrintPreview", "GetPrintSize", "GetPrintPages", "GetDisplaySize", "", "", "EditCopyEMFFile",
    "EditCopyEMF", "GetDataType", "FillAsMask", "FillMedian", "", "", "FillWithValue", "FillValueDlg",
    "FillSVD", "", "", "", "", "FindMissingValsDlg", "ClassPtLabel",
};

}  // namespace

// A place past the table gets a text too, so the array is not read beyond its end.
const char* BaseVerbName(ULONG place) { return place < kViewVerbCount ? kBaseVerbs[place] : ""; }

const char* MSVerbName(ULONG place) {
  switch (place) {
    case VV_SetLimits: return "SetLimits";
    case VV_ModifyPlotSettings: return "ModifyPlotSettings";
    case VV_Undo: return "Undo";
    case VV_Redo: return "Redo";
    case VV_FindMissingValsDlg: return "";
    default: return BaseVerbName(place);
  }
}

MvNames* GenVerbNames(bool multiSeries) {
  MvNames* names = new MvNames(kViewVerbCount, 0u);
  if (!names) return nullptr;
  for (ULONG k = 0; k < kViewVerbCount; ++k) names->Set(k, multiSeries ? MSVerbName(k) : BaseVerbName(k));
  return names;
}

// Without a table no verb is known, so the answer is a number no view handles.
ULONG TranslateVerbIn(MvNames* names, const char* text) {
  if (!names) return kViewVerbCount;
  // The answer is a place counted from 0, and the base index is added only to read the list. A
  // text not found, or a null one, gives the list's size, one past the last place.
  ULONG size = names->Size(), base = names->GetBaseIndex();
  if (!text) return size;
  for (ULONG k = 0; k < size; ++k) {
    const char* place = names->Ref(base + k);
    // Case is ignored, so "activateclass" gives 1, and the first match wins. A null name is read
    // as empty because strcasecmp needs two strings.
    if (strcasecmp(place ? place : "", text) == 0) return k;
  }
  return size;
}
