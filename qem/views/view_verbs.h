#pragma once
// The view verbs: the numbered vocabulary of view commands. A verb arrives as text and a view
// executes it by number; views number their own verbs from kViewVerbCount upward.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class MvNames;

enum ViewVerb : ULONG {
  VV_Activate = 0,
  VV_ActivateClass = 1,
  VV_CanDataScale = 2,
  VV_CanRangeScale = 3,
  VV_CanScaleAllPts = 4,
  VV_CanScaleIncPts = 5,
  VV_CanShowData = 6,
  VV_ColumnClassVar = 7,
  VV_ColumnDependentVar = 8,
  VV_ColumnIndependentVar = 9,
  VV_CreateExclude = 10,
  VV_CreateInclude = 11,
  VV_Destroy = 12,
  VV_ColumnWidthDlg = 13,
  VV_CreateClass = 14,
  VV_ClassChange = 15,
  VV_DataChange = 16,
  VV_DataScaling = 17,
  VV_Deactivate = 18,
  VV_DeletePlot = 19,
  VV_DisableSubFocus = 20,
  VV_Draw = 21,
  VV_EditClear = 22,
  VV_EditCopy = 23,
  VV_EditCut = 24,
  VV_DeleteSel = 25,
  VV_EditGoto = 26,
  VV_EditInsert = 27,
  VV_EditPaste = 28,
  VV_EditSort = 29,
  VV_EnableSubFocus = 30,
  VV_EndEdit = 31,
  VV_Exclude = 32,
  VV_Expand = 33,
  VV_ExpandSubPlot = 34,
  VV_ExpandMiscPlot = 35,
  VV_FillInterpolated = 36,
  VV_FillMean = 37,
  VV_FillZero = 38,
  VV_GetBestSize = 39,
  VV_GetColumnNames = 40,
  VV_GetColumnNumbers = 41,
  VV_GetColumnWidth = 42,
  VV_GetDataColExcludes = 43,
  VV_GetDataRowExcludes = 44,
  VV_GetEnabled = 45,
  VV_GetRowNames = 46,
  VV_GetRowNumbers = 47,
  VV_GetShowingPlot = 48,
  VV_GetSorts = 49,
  VV_GotoDlg = 50,
  VV_GrabObjectCursor = 51,
  VV_Help = 52,
  VV_Include = 53,
  VV_InitPlot = 54,
  VV_Empty55 = 55,
  VV_NameLabel = 56,
  VV_NamePtLabel = 57,
  VV_NoClass = 58,
  VV_NoPtLabel = 59,
  VV_NumLabel = 60,
  VV_NumPtLabel = 61,
  VV_Print = 62,
  VV_PrintDraw = 63,
  VV_RangeScaling = 64,
  VV_ReloadColorSequence = 65,
  VV_ReloadPrefs = 66,
  VV_RenameExclude = 67,
  VV_ScaleAllPts = 68,
  VV_ScaleIncPts = 69,
  VV_Select2AxisDlg = 70,
  VV_Select3AxisDlg = 71,
  VV_SelectClassDlg = 72,
  VV_SelectMultiDlg = 73,
  VV_SetColumnWidth = 74,
  VV_SetDataColExcludes = 75,
  VV_SetDataRowExcludes = 76,
  VV_SetDisplaySize = 77,
  VV_SetNumberFormat = 78,
  VV_SetPlot = 79,
  VV_SetPlotData = 80,
  VV_SetRect = 81,
  VV_SetFocus = 82,
  VV_SelChange = 83,
  VV_Shrink = 84,
  VV_ShrinkSubPlot = 85,
  VV_ShrinkToThis = 86,
  VV_SortDlg = 87,
  VV_StatusMessage = 88,
  VV_Timer = 89,
  VV_EnableRibbonItem = 90,
  VV_PrintPreview = 91,
  VV_GetPrintSize = 92,
  VV_GetPrintPages = 93,
  VV_GetDisplaySize = 94,
  VV_EditCopyEMFFile = 97,
  VV_EditCopyEMF = 98,
  VV_GetDataType = 99,
  VV_FillAsMask = 100,
  VV_FillMedian = 101,
  VV_SetLimits = 102,           // the multi-series table only
  VV_ModifyPlotSettings = 103,  // the multi-series table only
  VV_FillWithValue = 104,
  VV_FillValueDlg = 105,
  VV_FillSVD = 106,
  VV_Undo = 107,  // the multi-series table only
  VV_Redo = 108,  // the multi-series table only
  VV_FindMissingValsDlg = 111,  // the base table only
  VV_ClassPtLabel = 112,
};

// Places of both tables; a view's own verbs start here.
constexpr ULONG kViewVerbCount = 113;

// The text of a place of the base table ("" for an empty place or one past the table).
QEM_API const char* BaseVerbName(ULONG place);
// The text of a place of the multi-series table.
QEM_API const char* MSVerbName(ULONG place);
// A new list of kViewVerbCount places, index base 0, filled from one of the tables.
MvNames* GenVerbNames(bool multiSeries);
// The first place equal to the text, ignoring case; the list's size when none is (or no text).
ULONG TranslateVerbIn(MvNames* names, const char* text);
