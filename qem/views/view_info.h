#pragma once
// The settings of one view of a plot: a counted handle holding one tag on a view-settings record,
// which every getter and setter reads or writes. A record shared with another holder outlives
// this handle. Without a record (it could not be made) every getter answers its "no record" value
// and every setter does nothing.
//
// Objects the record holds are shared by tag: a Share operation puts the given object in (null
// clears), a Ref operation answers the held object itself, a GenRef operation a new wrapper over
// it with one reference for the caller (null when nothing is held), and a ShareContents operation
// shares the data of a wrapper.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class DataBitmap;
class Matrix;
class MvNames;
class NMark;
class NStringChar;
class NVectorInt;
class ViewDataTR;
struct RPOINT;

// Names along an axis: the view's own, the sample names or the variable names.
enum LabelNamesType : ULONG { LNT_Own = 0, LNT_Samples = 1, LNT_Variables = 2, LNT_NoRecord = 3 };

// The data table's cursor cell.
struct Cell {
  ULONG row;
  ULONG column;
};

class QEM_API ViewInfo : public RefClass {
 public:
  // Label types come from the preferences.
  explicit ViewInfo(ULONG viewClass);
  // The other's class and class settings; label types from the preferences, not from the other.
  explicit ViewInfo(ViewInfo& other);
  ~ViewInfo() override;
  ViewInfo& operator=(const ViewInfo&) = delete;

  // The record itself, for those that share it (the plot window, the multi-curve component).
  ViewDataTR* VDTRFetch() const { return record_; }
  bool GatherRegistrySettings();
  bool ClassMatches(const ViewInfo* other) const;
  bool CopyClassItems(ViewInfo* other);

  // General settings.
  ULONG ClassGet() const;
  bool OriginalData() const;
  void OriginalDataMark();
  bool CompSData() const;
  void CompSData_Set();
  bool EditFlagged() const;
  void EditPermitted(bool on);
  bool IntegerDisplay() const;
  void IntegerDisplayMark(bool on);
  bool NamesXModAllowed() const;
  void NamesXModPermit(bool on);
  bool OrientRowAllowed() const;
  void OrientRowPermit(bool on);
  bool SelectionsChanged() const;
  void SelectionsChangedMark(bool on);
  bool AxisLabelsDisplayFlag() const;
  void AxisLabelsDisplay(bool on);
  ULONG NamesTypeX() const;
  void NamesTypeXSet(ULONG type);
  ULONG NamesTypeY() const;
  void NamesTypeYSet(ULONG type);

  NStringChar* AxisNamesXRef() const;
  bool AxisNamesXShare(NStringChar* names);
  bool AxisNamesXShareContents(MvNames* names);
  // Index base 1.
  MvNames* AxisNamesXGenRef() const;
  NStringChar* AxisNamesYRef() const;
  bool AxisNamesYShare(NStringChar* names);
  bool AxisNamesYShareContents(MvNames* names);
  MvNames* AxisNamesYGenRef() const;

  // The columns an exclusion set shows, for a view of the original data; else position k maps to
  // k + 1 for each of the view's own x names. False without a record.
  bool ColumnIndexMapShowable_Make(ULONG xclHandle);
  NVectorInt* ColumnIndexMapShowable_Ref() const;

  const char* AxisLabelXBaseLineP_Ref() const;
  bool AxisLabelXBaseLineP_Set(const char* text);
  const char* AxisLabelXCompS_Ref() const;
  bool AxisLabelXCompS_Set(const char* text);
  const char* AxisLabelXOther_Ref() const;
  bool AxisLabelXOther_Set(const char* text);
  const char* AxisLabelYOther_Ref() const;
  bool AxisLabelYOther_Set(const char* text);

  // Per-class display: the class column of the run, the class value shown and the class number.
  bool PerClassFlag() const;
  void PerClassFlag_Set();
  void PerClassInfoSet(ULONG algRunCVarIdx, ULONG name, LONG num);
  ULONG PerClassAlgRunCVarIdx() const;
  ULONG PerClassName() const;
  LONG PerClassNum() const;

  // Exclusion and selection bitmaps. The curve exclusions take only bitmaps of index base 1.
  NMark* ExclusionsCurveColRef() const;
  bool ExclusionsCurveColShare(NMark* marks);
  bool ExclusionsCurveColShareContents(DataBitmap* bits);
  DataBitmap* ExclusionsCurveColGenRef() const;
  NMark* ExclusionsCurveRowRef() const;
  bool ExclusionsCurveRowShare(NMark* marks);
  bool ExclusionsCurveRowShareContents(DataBitmap* bits);
  DataBitmap* ExclusionsCurveRowGenRef() const;
  // The model's left-out X variables, kept with a number: ShareContents stores the bitmap's index
  // base (none clears the marks and stores 1); GenRef shares the marks when the number is not 0
  // and copies them when it is 0.
  NMark* ExclusionsModelXVarRef(ULONG& number) const;
  bool ExclusionsModelXVarShare(NMark* marks, ULONG number);
  bool ExclusionsModelXVarShareContents(DataBitmap* bits);
  DataBitmap* ExclusionsModelXVarGenRef() const;
  DataBitmap* PointsShownScat_GenRef() const;
  bool PointsShownScat_ShareContents(DataBitmap* bits);
  DataBitmap* PointsShownSpnr_GenRef() const;
  bool PointsShownSpnr_ShareContents(DataBitmap* bits);
  DataBitmap* TracesShownCompS_GenRef() const;
  bool TracesShownCompS_ShareContents(DataBitmap* bits);
  NMark* CurvesSelectedColLineP_Ref() const;
  bool CurvesSelectedColLineP_Share(NMark* marks);
  DataBitmap* CurvesSelectedColLineP_GenRef() const;
  NMark* CurvesSelectedRowLineP_Ref() const;
  bool CurvesSelectedRowLineP_Share(NMark* marks);
  DataBitmap* CurvesSelectedRowLineP_GenRef() const;
  NMark* VertexExclBitmapLineP() const;
  bool VertexExclBitmapLineP_Set(NMark* marks);
  Matrix* RefPointsGenRef() const;
  bool RefPointsShareContents(Matrix* points);

  // Per-view settings.
  ULONG AxisLabelTypeLineP() const;
  void AxisLabelTypeLinePSet(ULONG type);
  ULONG AxisLabelTypeScat() const;
  void AxisLabelTypeScat_Set(ULONG type);
  ULONG AxisLabelTypeSpnr() const;
  void AxisLabelTypeSpnr_Set(ULONG type);
  ULONG AxisLabelTypeMultiP() const;
  void AxisLabelTypeMultiP_Set(ULONG type);
  ULONG PtLabelTypeScat() const;
  void PtLabelTypeScat_Set(ULONG type);
  ULONG PtLabelTypeSpnr() const;
  void PtLabelTypeSpnr_Set(ULONG type);
  ULONG CursorModeLineP() const;
  void CursorModeLineP_Set(ULONG mode);
  ULONG CursorModeScat() const;
  void CursorModeScat_Set(ULONG mode);
  ULONG CursorModeCompS() const;
  void CursorModeCompSSet(ULONG mode);
  ULONG CursorModeDend() const;
  void CursorModeDendSet(ULONG mode);
  ULONG CursorModeSpnr() const;
  void CursorModeSpnr_Set(ULONG mode);
  // 1: each row is a curve; 0: each column is.
  ULONG DisplayOrientLineP() const;
  void DisplayOrientLinePSet(ULONG orientation);
  ULONG DspModeArry() const;
  void DspModeArrySet(ULONG mode);
  ULONG BlankStateScat() const;
  void BlankStateScat_Set(ULONG state);
  ULONG PtBlankingStateSpnr() const;
  void PtBlankingStateSpnr_Set(ULONG state);
  bool PtLabelingSpnr() const;
  void PtLabelingSpnr_Enable(bool on);
  ULONG ScalingTypeScat() const;
  void ScalingTypeScat_Set(ULONG type);
  ULONG ScalingTypeSpnr() const;
  void ScalingTypeSpnr_Set(ULONG type);
  ULONG ScalingPointsScat() const;
  void ScalingPointsScat_Set(ULONG mode);
  ULONG ScalingPointsSpnr() const;
  void ScalingPointsSpnr_Set(ULONG mode);
  // 1-based column positions on the axes; 0xFFFFFFFF until set.
  ULONG IdxAxisXScat() const;
  void IdxAxisXScat_Set(ULONG idx);
  ULONG IdxAxisYScat() const;
  void IdxAxisYScat_Set(ULONG idx);
  ULONG IdxAxisXSpnr() const;
  void IdxAxisXSpnr_Set(ULONG idx);
  ULONG IdxAxisYSpnr() const;
  void IdxAxisYSpnr_Set(ULONG idx);
  ULONG IdxAxisZSpnr() const;
  void IdxAxisZSpnr_Set(ULONG idx);
  RPOINT RotsSpnr() const;
  void RotsSpnr_Set(const RPOINT& rotations);
  RPOINT UpdateRotationAxisSpnr() const;
  void UpdateRotationAxisSpnr_Set(const RPOINT& axis);
  double UpdateThetaSpnr() const;
  void UpdateThetaSpnr_Set(double theta);
  float SimCursor() const;
  void SimCursorSet(float value);
  ULONG LinkageMethod() const;
  void LinkageMethodSet(ULONG method);
  RECT CellsShownDtbl() const;
  void CellsShownDtblSet(const RECT& cells);
  Cell CursorCellDtbl() const;
  void CursorCellDtblSet(const Cell& cell);

  NVectorInt* SubplotsShowableIdxMultiP_Ref() const;
  bool SubplotsShowableIdxMultiP_Share(NVectorInt* map);
  NStringChar* TraceNamesLineP_Ref() const;
  bool TraceNamesLineP_Share(NStringChar* names);
  NStringChar* VertexNamesLineP_Ref() const;
  bool VertexNamesLineP_Share(NStringChar* names);
  NVectorInt* TracesMapColLineP_Ref() const;
  bool TracesMapColLineP_Share(NVectorInt* map);
  NVectorInt* TracesMapRowLineP_Ref() const;
  bool TracesMapRowLineP_Share(NVectorInt* map);
  // Orientation 1: the row map for the curves, the column map for the points along them;
  // orientation 0 the other way round.
  NVectorInt* TracesMap_ForTraces_Ref() const;
  NVectorInt* TracesMap_ForVertices_Ref() const;

 private:
  void Init(ULONG viewClass);
  ViewDataTR* record_;
  ULONG tag_;
};
