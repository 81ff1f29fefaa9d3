/*
 * Holds the display state of one view in two parts: a struct of plain values, m_s, and a set of
 * slots that hold other records. Plain values have a getter and a setter that store without
 * checking. For slots, a Ref getter returns what is held, a Share call replaces it, and a GenRef
 * getter first creates the record if the slot is empty. The line plot's orientation steers several
 * of these calls, since it selects the index maps and the zoom stack. CopyClassItems carries
 * settings and most shared records from one view to another.
 */
#pragma once
// Every per-view setting of the plot kinds (line plot, component selection, array plot,
// scatter plot, 3-D plot; the data table and the dendrogram use a few too), shared by tag
// between the chart framework and the view servers. Member records are shared by tag with
// whoever handed them over; the record itself is not archived beyond its version.
#include "shared/held_record.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/n_vector_int.h"
#include "shared/zoom_stack_tr.h"

// The plain settings, copied as a whole between views of one class.
struct ViewDataSettings {
  // 0 means no class yet. ClassSet fills it once, and CopyClassItems restores it after copying the
  // other fields.
  ULONG viewClass = 0;
  // The BYTE fields are flags: their getters turn any nonzero value into true.
  BYTE compSData = 0;
  BYTE axisLabelsDisplay = 1;
  BYTE editPermitted = 1;
  BYTE integerDisplay = 0;
  BYTE namesXModAllowed = 0;
  // OriginalDataMark can only raise this, and CopyClassItems combines it with the other view's
  // mark instead of overwriting it.
  BYTE originalData = 0;
  BYTE orientRowAllowed = 1;
  // Goes along with CopyClassItems, so a view that copies from another also takes over that view's
  // pending-change state.
  BYTE selectionsChanged = 0;
  // Separate from the three values below: storing them does not raise the flag, and raising it
  // does not fill them.
  BYTE perClassFlag = 0;
  ULONG perClassAlgRunCVarIdx = 0;
  ULONG perClassName = 0;
  LONG perClassNum = 0;
  ULONG namesTypeX = 0;
  ULONG namesTypeY = 0;
  ULONG axisLabelTypeMultiP = 1;
  ULONG dspModeArry = 4;
  ULONG cursorModeCompS = 0;
  // Four numbers read and written as one block, starting at 1 rather than 0.
  ULONG cellsShownDtbl[4] = {1, 1, 1, 1};
  // Element 0 is the row, element 1 the column.
  ULONG cursorCellDtbl[2] = {1, 1};
  ULONG cursorModeDend = 0;
  ULONG linkageMethod = 0;
  float simCursor = 1.0f;
  ULONG axisLabelTypeLineP = 1;
  // 1 draws rows as curves, 0 columns. It also picks which index map serves traces or vertices and
  // which line plot zoom stack is in use.
  ULONG displayOrientLineP = 1;
  ULONG cursorModeLineP = 0;
  ULONG cursorModeScat = 0;
  ULONG blankStateScat = 0;
  ULONG ptLabelTypeScat = 3;
  BYTE ptLabelingScat = 1;
  ULONG axisLabelTypeScat = 1;
  ULONG scalingTypeScat = 1;
  ULONG scalingPointsScat = 0;
  // Signed, because -1 is the start value until an index is stored; the other axis indexes below
  // do the same.
  LONG idxAxisXScat = -1;
  LONG idxAxisYScat = -1;
  ULONG axisLabelTypeSpnr = 1;
  // Starts at 2, where the cursor modes of the other plots start at 0.
  ULONG cursorModeSpnr = 2;
  ULONG ptBlankingStateSpnr = 0;
  BYTE ptLabelingSpnr = 0;
  ULONG ptLabelTypeSpnr = 3;
  double rotsSpnr[3] = {0, 0, 0};
  ULONG scalingPointsSpnr = 0;
  ULONG scalingTypeSpnr = 1;
  // The axis and updateThetaSpnr have separate setters, so a caller that changes both must make
  // two calls.
  double updateRotationAxisSpnr[3] = {0, 0, 0};
  double updateThetaSpnr = 0.0;
  LONG idxAxisXSpnr = -1;
  LONG idxAxisYSpnr = -1;
  LONG idxAxisZSpnr = -1;
};

// One view's settings record. Charts and view servers reach it by tag, and its pointers to held
// records are borrowed: a later Share on the same slot may end the life of a record returned
// earlier, so fetch it again after a change. Values come with working defaults, while the slots
// start empty and their Ref getters have nothing to return until a Share or, where offered, a
// GenRef call.
class VELMAR_API ViewDataTR : public TagRef {
 public:
  // Plot kinds (view ids) that have a zoom stack.
  enum PlotKind : ULONG { kLinePlot = 1, kCompSelection = 2, kArrayPlot = 3, kScatterPlot = 4, kRotatingPlot = 5 };
  // Strings of the axis label texts record.
  enum AxisLabel : ULONG { kLabelXCompS = 3, kLabelXOther = 4, kLabelYOther = 5, kLabelXBaseLineP = 6, kLabelCount = 7 };

  // Kept as one struct so that CopyClassItems can copy it by a single assignment; anything that
  // needs tag handling belongs in a slot instead.
  ViewDataSettings m_s;
  // An indexed slot keeps a number, m_uBase, next to the record. The two belong together and must
  // be shared together, as CopyClassItems does.
  HeldIndexedRecord m_LabelNames;
  HeldIndexedRecord m_ExclusionsModelXVar;
  HeldRecord m_ExclusionsCurveCol;
  HeldRecord m_ExclusionsCurveRow;
  // Created by the first AxisLabelSet with kLabelCount = 7 strings, so valid indexes are 0..6; the
  // accessors use 3 to 6.
  HeldRecord m_AxisLabels;
  HeldRecord m_AxisNamesX;
  HeldRecord m_AxisNamesY;
  // Not passed on by CopyClassItems: each view keeps the map it was given.
  HeldRecord m_ColumnIndexMapShowable;
  // The two reserved slots have no accessors in this class, yet they are released with the others.
  HeldRecord m_Reserved1;
  HeldRecord m_Reserved2;
  HeldRecord m_SubplotsMultiP;
  HeldRecord m_SubplotsShowableIdxMultiP;
  // Filled either by the first GenRef call or by a share, whichever comes first.
  HeldRecord m_TracesShownCompS;
  HeldRecord m_ZoomCompS;
  HeldRecord m_CurvesSelectedColLineP;
  HeldRecord m_CurvesSelectedRowLineP;
  HeldRecord m_TraceNamesLineP;
  // Both maps can be held at once; the orientation decides on each request which one serves the
  // traces and which the vertices.
  HeldRecord m_TracesMapColLineP;
  HeldRecord m_TracesMapRowLineP;
  HeldRecord m_VertexExclBitmapLineP;
  HeldRecord m_VertexNamesLineP;
  // One stack per orientation, so switching from 1 to 0 and back finds the earlier zooms of
  // orientation 1 again.
  HeldRecord m_ZoomLineP0;
  HeldRecord m_ZoomLineP1;
  HeldRecord m_PointsShownScat;
  HeldRecord m_ScatMember;
  // Also returned by ZoomStack_GenRef for the line plot when the orientation is neither 0 nor 1.
  HeldRecord m_ZoomScat;
  HeldRecord m_PointsShownSpnr;
  HeldRecord m_RefPoints;
  HeldRecord m_ZoomSpnr;

  ViewDataTR();

  // General.
  ULONG ClassGet() const { return m_s.viewClass; }
  // Sets the class only while it is 0.
  bool ClassSet(ULONG viewClass);
  // index is an output: it receives the number stored with the names record.
  NStringChar* LabelNamesRef(ULONG& index) const { return static_cast<NStringChar*>(m_LabelNames.Ref(index)); }
  // Uses the stored base as the string index, so a share with index 2 makes this return string 2
  // of the record.
  char* LabelName() const { return NameInSet(m_LabelNames.m_pRecord, static_cast<LONG>(m_LabelNames.m_uBase)); }
  bool LabelNamesShare(NStringChar* names, ULONG index) { return m_LabelNames.Share(names, index); }
  // base is an output, as in LabelNamesRef, and must be read together with the marks.
  NMark* ExclusionsModelXVarRef(ULONG& base) const { return static_cast<NMark*>(m_ExclusionsModelXVar.Ref(base)); }
  bool ExclusionsModelXVarShare(NMark* marks, ULONG base) { return m_ExclusionsModelXVar.Share(marks, base); }
  NMark* ExclusionsCurveColRef() const { return m_ExclusionsCurveCol.As<NMark>(); }
  bool ExclusionsCurveColShare(NMark* marks) { return m_ExclusionsCurveCol.Share(marks); }
  NMark* ExclusionsCurveRowRef() const { return m_ExclusionsCurveRow.As<NMark>(); }
  bool ExclusionsCurveRowShare(NMark* marks) { return m_ExclusionsCurveRow.Share(marks); }
  bool CompSData() const { return m_s.compSData; }
  // Sets only; there is no call to clear it, though CopyClassItems overwrites it with the other
  // view's value.
  void CompSData_Set() { m_s.compSData = 1; }
  bool AxisLabelsDisplayFlag() const { return m_s.axisLabelsDisplay; }
  void AxisLabelsDisplay(bool on) { m_s.axisLabelsDisplay = on; }
  bool EditFlagged() const { return m_s.editPermitted; }
  void EditPermitted(bool on) { m_s.editPermitted = on; }
  bool IntegerDisplay() const { return m_s.integerDisplay; }
  void IntegerDisplayMark(bool on) { m_s.integerDisplay = on; }
  bool NamesXModAllowed() const { return m_s.namesXModAllowed; }
  void NamesXModPermit(bool on) { m_s.namesXModAllowed = on; }
  bool OriginalData() const { return m_s.originalData; }
  void OriginalDataMark() { m_s.originalData = 1; }
  bool OrientRowAllowed() const { return m_s.orientRowAllowed; }
  void OrientRowPermit(bool on) { m_s.orientRowAllowed = on; }
  bool SelectionsChanged() const { return m_s.selectionsChanged; }
  void SelectionsChangedMark(bool on) { m_s.selectionsChanged = on; }
  bool PerClassFlag() const { return m_s.perClassFlag; }
  void PerClassFlag_Set() { m_s.perClassFlag = 1; }
  // Stores the three values together so that they always describe the same class.
  void PerClassInfoSet(ULONG algRunCVarIdx, ULONG name, LONG num);
  ULONG PerClassAlgRunCVarIdx() const { return m_s.perClassAlgRunCVarIdx; }
  ULONG PerClassName() const { return m_s.perClassName; }
  LONG PerClassNum() const { return m_s.perClassNum; }

  // Axis label texts (null until set).
  char* AxisLabelXCompS_Ref() const { return AxisLabelRef(kLabelXCompS); }
  // The four label setters differ only in the string index they pass on. The first one called
  // creates the record for all of them, and false means that it could not be created or the text
  // was not stored.
  bool AxisLabelXCompS_Set(const char* text) { return AxisLabelSet(kLabelXCompS, text); }
  char* AxisLabelXOther_Ref() const { return AxisLabelRef(kLabelXOther); }
  bool AxisLabelXOther_Set(const char* text) { return AxisLabelSet(kLabelXOther, text); }
  char* AxisLabelYOther_Ref() const { return AxisLabelRef(kLabelYOther); }
  bool AxisLabelYOther_Set(const char* text) { return AxisLabelSet(kLabelYOther, text); }
  char* AxisLabelXBaseLineP_Ref() const { return AxisLabelRef(kLabelXBaseLineP); }
  bool AxisLabelXBaseLineP_Set(const char* text) { return AxisLabelSet(kLabelXBaseLineP, text); }

  NStringChar* AxisNamesXRef() const { return m_AxisNamesX.As<NStringChar>(); }
  bool AxisNamesXShare(NStringChar* names) { return m_AxisNamesX.Share(names); }
  NStringChar* AxisNamesYRef() const { return m_AxisNamesY.As<NStringChar>(); }
  bool AxisNamesYShare(NStringChar* names) { return m_AxisNamesY.Share(names); }
  NVectorInt* ColumnIndexMapShowable_Ref() const { return m_ColumnIndexMapShowable.As<NVectorInt>(); }
  // The map the view built replaces the previous one.
  bool ColumnIndexMapShowable_Make(NVectorInt* map) { return m_ColumnIndexMapShowable.Share(map); }
  ULONG NamesTypeX() const { return m_s.namesTypeX; }
  void NamesTypeXSet(ULONG type) { m_s.namesTypeX = type; }
  ULONG NamesTypeY() const { return m_s.namesTypeY; }
  void NamesTypeYSet(ULONG type) { m_s.namesTypeY = type; }

  // Multiplot and array plot.
  ULONG AxisLabelTypeMultiP() const { return m_s.axisLabelTypeMultiP; }
  void AxisLabelTypeMultiP_Set(ULONG type) { m_s.axisLabelTypeMultiP = type; }
  ULONG DspModeArry() const { return m_s.dspModeArry; }
  void DspModeArrySet(ULONG mode) { m_s.dspModeArry = mode; }
  // Returned as a plain TagRef because the slot does not fix a type; the caller must know what was
  // shared before casting.
  TagRef* SubplotsMultiP_Ref() const { return m_SubplotsMultiP.m_pRecord; }
  bool SubplotsMultiP_Share(TagRef* record) { return m_SubplotsMultiP.Share(record); }
  NVectorInt* SubplotsShowableIdxMultiP_Ref() const { return m_SubplotsShowableIdxMultiP.As<NVectorInt>(); }
  bool SubplotsShowableIdxMultiP_Share(NVectorInt* map) { return m_SubplotsShowableIdxMultiP.Share(map); }

  // Component selection.
  ULONG CursorModeCompS() const { return m_s.cursorModeCompS; }
  void CursorModeCompSSet(ULONG mode) { m_s.cursorModeCompS = mode; }
  // Not const, unlike the Ref getters, because the first call may create the record and fill the
  // slot.
  NMark* TracesShownCompS_GenRef() { return MarksGenRef(m_TracesShownCompS); }
  // Replaces the record in the slot rather than copying marks into the existing one, so a pointer
  // from an earlier GenRef call no longer refers to what the view uses.
  bool TracesShownCompS_ShareContents(NMark* marks) { return m_TracesShownCompS.Share(marks); }

  // Data table and dendrogram.
  void CellsShownDtbl(ULONG cells[4]) const;
  void CellsShownDtblSet(const ULONG cells[4]);
  void CursorCellDtbl(ULONG& row, ULONG& column) const;
  void CursorCellDtblSet(ULONG row, ULONG column);
  ULONG CursorModeDend() const { return m_s.cursorModeDend; }
  void CursorModeDendSet(ULONG mode) { m_s.cursorModeDend = mode; }
  ULONG LinkageMethod() const { return m_s.linkageMethod; }
  void LinkageMethodSet(ULONG method) { m_s.linkageMethod = method; }
  float SimCursor() const { return m_s.simCursor; }
  void SimCursorSet(float value) { m_s.simCursor = value; }

  // Line plot.
  ULONG AxisLabelTypeLineP() const { return m_s.axisLabelTypeLineP; }
  void AxisLabelTypeLinePSet(ULONG type) { m_s.axisLabelTypeLineP = type; }
  ULONG DisplayOrientLineP() const { return m_s.displayOrientLineP; }
  // Takes effect on the next request for a map or zoom stack; nothing is cleared or converted
  // here. Values other than 0 and 1 are stored as they come: the trace maps treat them as 0,
  // ZoomStack_GenRef falls back to the scatter stack and ZoomStack_Share takes nothing.
  void DisplayOrientLinePSet(ULONG orientation) { m_s.displayOrientLineP = orientation; }
  ULONG CursorModeLineP() const { return m_s.cursorModeLineP; }
  void CursorModeLineP_Set(ULONG mode) { m_s.cursorModeLineP = mode; }
  NMark* CurvesSelectedColLineP_Ref() const { return m_CurvesSelectedColLineP.As<NMark>(); }
  bool CurvesSelectedColLineP_Share(NMark* marks) { return m_CurvesSelectedColLineP.Share(marks); }
  NMark* CurvesSelectedRowLineP_Ref() const { return m_CurvesSelectedRowLineP.As<NMark>(); }
  bool CurvesSelectedRowLineP_Share(NMark* marks) { return m_CurvesSelectedRowLineP.Share(marks); }
  NStringChar* TraceNamesLineP_Ref() const { return m_TraceNamesLineP.As<NStringChar>(); }
  bool TraceNamesLineP_Share(NStringChar* names) { return m_TraceNamesLineP.Share(names); }
  NVectorInt* TracesMapColLineP_Ref() const { return m_TracesMapColLineP.As<NVectorInt>(); }
  bool TracesMapColLineP_Share(NVectorInt* map) { return m_TracesMapColLineP.Share(map); }
  NVectorInt* TracesMapRowLineP_Ref() const { return m_TracesMapRowLineP.As<NVectorInt>(); }
  bool TracesMapRowLineP_Share(NVectorInt* map) { return m_TracesMapRowLineP.Share(map); }
  // Orientation 1 draws rows as curves: the row map serves the traces, the column map the
  // vertices along them; orientation 0 the other way round.
  NVectorInt* TracesMap_ForTraces_Ref() const;
  // Always the map TracesMap_ForTraces_Ref does not return, so the two calls together cover both
  // maps as long as the orientation stays unchanged between them.
  NVectorInt* TracesMap_ForVertices_Ref() const;
  NMark* VertexExclBitmapLineP() const { return m_VertexExclBitmapLineP.As<NMark>(); }
  bool VertexExclBitmapLineP_Set(NMark* marks) { return m_VertexExclBitmapLineP.Share(marks); }
  NStringChar* VertexNamesLineP_Ref() const { return m_VertexNamesLineP.As<NStringChar>(); }
  bool VertexNamesLineP_Share(NStringChar* names) { return m_VertexNamesLineP.Share(names); }

  // Scatter plot.
  ULONG CursorModeScat() const { return m_s.cursorModeScat; }
  void CursorModeScat_Set(ULONG mode) { m_s.cursorModeScat = mode; }
  ULONG BlankStateScat() const { return m_s.blankStateScat; }
  void BlankStateScat_Set(ULONG state) { m_s.blankStateScat = state; }
  ULONG PtLabelTypeScat() const { return m_s.ptLabelTypeScat; }
  void PtLabelTypeScat_Set(ULONG type) { m_s.ptLabelTypeScat = type; }
  bool PtLabelingScat() const { return m_s.ptLabelingScat; }
  void PtLabelingScat_Enable(bool on) { m_s.ptLabelingScat = on; }
  ULONG AxisLabelTypeScat() const { return m_s.axisLabelTypeScat; }
  void AxisLabelTypeScat_Set(ULONG type) { m_s.axisLabelTypeScat = type; }
  NMark* PointsShownScat_GenRef() { return MarksGenRef(m_PointsShownScat); }
  bool PointsShownScat_ShareContents(NMark* marks) { return m_PointsShownScat.Share(marks); }
  ULONG ScalingTypeScat() const { return m_s.scalingTypeScat; }
  void ScalingTypeScat_Set(ULONG type) { m_s.scalingTypeScat = type; }
  ULONG ScalingPointsScat() const { return m_s.scalingPointsScat; }
  void ScalingPointsScat_Set(ULONG mode) { m_s.scalingPointsScat = mode; }
  LONG IdxAxisXScat() const { return m_s.idxAxisXScat; }
  void IdxAxisXScat_Set(LONG idx) { m_s.idxAxisXScat = idx; }
  LONG IdxAxisYScat() const { return m_s.idxAxisYScat; }
  void IdxAxisYScat_Set(LONG idx) { m_s.idxAxisYScat = idx; }
  // Untyped like SubplotsMultiP_Ref: the cast is up to the caller.
  TagRef* ScatMember_Ref() const { return m_ScatMember.m_pRecord; }
  bool ScatMember_Share(TagRef* record) { return m_ScatMember.Share(record); }

  // 3-D rotating plot.
  ULONG AxisLabelTypeSpnr() const { return m_s.axisLabelTypeSpnr; }
  void AxisLabelTypeSpnr_Set(ULONG type) { m_s.axisLabelTypeSpnr = type; }
  ULONG CursorModeSpnr() const { return m_s.cursorModeSpnr; }
  void CursorModeSpnr_Set(ULONG mode) { m_s.cursorModeSpnr = mode; }
  ULONG PtBlankingStateSpnr() const { return m_s.ptBlankingStateSpnr; }
  void PtBlankingStateSpnr_Set(ULONG state) { m_s.ptBlankingStateSpnr = state; }
  bool PtLabelingSpnr() const { return m_s.ptLabelingSpnr; }
  void PtLabelingSpnr_Enable(bool on) { m_s.ptLabelingSpnr = on; }
  ULONG PtLabelTypeSpnr() const { return m_s.ptLabelTypeSpnr; }
  void PtLabelTypeSpnr_Set(ULONG type) { m_s.ptLabelTypeSpnr = type; }
  // Independent of the scatter plot's marks: each plot has its own slot, so points hidden in one
  // stay visible in the other unless the same record is shared into both.
  NMark* PointsShownSpnr_GenRef() { return MarksGenRef(m_PointsShownSpnr); }
  bool PointsShownSpnr_ShareContents(NMark* marks) { return m_PointsShownSpnr.Share(marks); }
  void RotsSpnr(double rotations[3]) const;
  void RotsSpnr_Set(const double rotations[3]);
  ULONG ScalingPointsSpnr() const { return m_s.scalingPointsSpnr; }
  void ScalingPointsSpnr_Set(ULONG mode) { m_s.scalingPointsSpnr = mode; }
  ULONG ScalingTypeSpnr() const { return m_s.scalingTypeSpnr; }
  void ScalingTypeSpnr_Set(ULONG type) { m_s.scalingTypeSpnr = type; }
  void UpdateRotationAxisSpnr(double axis[3]) const;
  void UpdateRotationAxisSpnr_Set(const double axis[3]);
  double UpdateThetaSpnr() const { return m_s.updateThetaSpnr; }
  void UpdateThetaSpnr_Set(double theta) { m_s.updateThetaSpnr = theta; }
  // Creates an empty vector on first use, so a caller can fill it without sharing one in
  // beforehand.
  NVectorFloat* RefPointsGenRef();
  bool RefPointsShareContents(NVectorFloat* points) { return m_RefPoints.Share(points); }
  LONG IdxAxisXSpnr() const { return m_s.idxAxisXSpnr; }
  void IdxAxisXSpnr_Set(LONG idx) { m_s.idxAxisXSpnr = idx; }
  LONG IdxAxisYSpnr() const { return m_s.idxAxisYSpnr; }
  void IdxAxisYSpnr_Set(LONG idx) { m_s.idxAxisYSpnr = idx; }
  LONG IdxAxisZSpnr() const { return m_s.idxAxisZSpnr; }
  void IdxAxisZSpnr_Set(LONG idx) { m_s.idxAxisZSpnr = idx; }

  // Zoom stacks: one per plot kind, the line plot's one per orientation.
  ZoomStackTR* ZoomStack_GenRef(ULONG kind);
  // The old stack's UnTag result.
  bool ZoomStack_Share(ULONG kind, ZoomStackTR* stack);

  // Takes over the class-dependent settings of other and empties the zoom stacks.
  bool CopyClassItems(ViewDataTR* other);

  // Reached through VDTDestructor. It returns false, with the slots still held, when the base part
  // declines.
  bool ViewDataTRDestructor();

 private:
  // Gives a pointer into the shared label record, not a copy, so it must not be kept across a
  // later label change.
  char* AxisLabelRef(ULONG which) const;
  bool AxisLabelSet(ULONG which, const char* text);
  // Serves the slots of shown traces and shown points, which differ only in the slot passed in.
  NMark* MarksGenRef(HeldRecord& held);
  // The zoom stack slot of a kind; kind 1 by the current orientation. forGenRef: an orientation
  // other than 0 and 1 takes the scatter stack, where a share takes none.
  HeldRecord* ZoomSlot(ULONG kind, bool forGenRef);
  // Defined in the .cpp file, so it can be used only there; callers elsewhere would find no body
  // to instantiate.
  template <class F>
  void ForEachHeld(F f);
};

// Casts without checking the type, so it may be called only on a ViewDataTR; its signature is the
// one the Destructor hook needs.
VELMAR_API bool VDTDestructor(TagRef* record);
