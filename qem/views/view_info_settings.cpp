// The plain settings of the view-settings handle: each reads or writes one member of the record,
// and answers its "no record" value when there is none.
#include "grafon/plot/point_graph.h"
#include "qem/views/view_info.h"
#include "shared/view_data_tr.h"

// The same name is used for the handle's method and for the record's, so a row works only when
// both classes spell the member alike. The cast turns whatever type the record keeps into the
// handle's public type.
#define VI_GETTER(type, name, none) \
  type ViewInfo::name() const { return record_ ? static_cast<type>(record_->name()) : (none); }
// The last argument is the type the record's setter is given, which may differ from the public
// one. Without a record the value is dropped and the caller gets no sign of it, so a read straight
// afterwards gives the "no record" value, not the one just set.
#define VI_SETTER(name, type, stored) \
  void ViewInfo::name(type value) {   \
    if (record_) record_->name(static_cast<stored>(value)); \
  }
// A pair passes its one type both as the public and as the stored type, so the setter's cast
// changes nothing. A member the record takes in another type has to be written as a separate
// getter and setter, as the axis positions are.
#define VI_PAIR(type, getter, none, setter) \
  VI_GETTER(type, getter, none)             \
  VI_SETTER(setter, type, type)
// The share method answers false both without a record and when the record itself answers false,
// so a caller cannot tell the two cases apart. The pointers pass through as they are: no reference
// is added or released on this side.
#define VI_HELD(type, ref, share)                                                    \
  type* ViewInfo::ref() const { return record_ ? record_->ref() : nullptr; }         \
  bool ViewInfo::share(type* held) { return record_ && record_->share(held); }

// OriginalData, CompSData and PerClassFlag appear as getters alone because their setters take no
// value, which VI_SETTER cannot express; those are written out after the table.
VI_GETTER(ULONG, ClassGet, 0)
VI_GETTER(bool, OriginalData, false)
VI_GETTER(bool, CompSData, false)
VI_PAIR(bool, EditFlagged, false, EditPermitted)
VI_PAIR(bool, IntegerDisplay, false, IntegerDisplayMark)
VI_PAIR(bool, NamesXModAllowed, false, NamesXModPermit)
VI_PAIR(bool, OrientRowAllowed, false, OrientRowPermit)
VI_PAIR(bool, SelectionsChanged, false, SelectionsChangedMark)
VI_PAIR(bool, AxisLabelsDisplayFlag, false, AxisLabelsDisplay)
VI_PAIR(ULONG, NamesTypeX, LNT_NoRecord, NamesTypeXSet)
VI_PAIR(ULONG, NamesTypeY, LNT_NoRecord, NamesTypeYSet)
VI_GETTER(bool, PerClassFlag, false)
VI_GETTER(ULONG, PerClassAlgRunCVarIdx, 0)
VI_GETTER(ULONG, PerClassName, 0)
VI_GETTER(LONG, PerClassNum, 0)

void ViewInfo::OriginalDataMark() {
  if (record_) record_->OriginalDataMark();
}

void ViewInfo::CompSData_Set() {
  if (record_) record_->CompSData_Set();
}

void ViewInfo::PerClassFlag_Set() {
  if (record_) record_->PerClassFlag_Set();
}

// The three values travel to the record in one call but are read back one at a time, through
// PerClassAlgRunCVarIdx, PerClassName and PerClassNum. The flag has its own call,
// PerClassFlag_Set.
void ViewInfo::PerClassInfoSet(ULONG algRunCVarIdx, ULONG name, LONG num) {
  if (record_) record_->PerClassInfoSet(algRunCVarIdx, name, num);
}

// The text is handed on without a copy and is null without a record, so a caller tests it before
// reading. namesLabel does this for AxisLabelYOther_Ref and falls back to "Other".
const char* ViewInfo::AxisLabelXBaseLineP_Ref() const { return record_ ? record_->AxisLabelXBaseLineP_Ref() : nullptr; }
bool ViewInfo::AxisLabelXBaseLineP_Set(const char* text) { return record_ && record_->AxisLabelXBaseLineP_Set(text); }
const char* ViewInfo::AxisLabelXCompS_Ref() const { return record_ ? record_->AxisLabelXCompS_Ref() : nullptr; }
bool ViewInfo::AxisLabelXCompS_Set(const char* text) { return record_ && record_->AxisLabelXCompS_Set(text); }
const char* ViewInfo::AxisLabelXOther_Ref() const { return record_ ? record_->AxisLabelXOther_Ref() : nullptr; }
bool ViewInfo::AxisLabelXOther_Set(const char* text) { return record_ && record_->AxisLabelXOther_Set(text); }
const char* ViewInfo::AxisLabelYOther_Ref() const { return record_ ? record_->AxisLabelYOther_Ref() : nullptr; }
bool ViewInfo::AxisLabelYOther_Set(const char* text) { return record_ && record_->AxisLabelYOther_Set(text); }

// The "no record" values are chosen member by member and are not uniform: AxisLabelTypeSpnr gives
// 0 where the other axis label types give 2, and CursorModeSpnr gives 2 where the other cursor
// modes give 0. Do not level them when adding a row.
VI_PAIR(ULONG, AxisLabelTypeLineP, 2, AxisLabelTypeLinePSet)
VI_PAIR(ULONG, AxisLabelTypeScat, 2, AxisLabelTypeScat_Set)
VI_PAIR(ULONG, AxisLabelTypeSpnr, 0, AxisLabelTypeSpnr_Set)
VI_PAIR(ULONG, AxisLabelTypeMultiP, 2, AxisLabelTypeMultiP_Set)
VI_PAIR(ULONG, PtLabelTypeScat, 3, PtLabelTypeScat_Set)
VI_PAIR(ULONG, PtLabelTypeSpnr, 3, PtLabelTypeSpnr_Set)
VI_PAIR(ULONG, CursorModeLineP, 0, CursorModeLineP_Set)
VI_PAIR(ULONG, CursorModeScat, 0, CursorModeScat_Set)
VI_PAIR(ULONG, CursorModeCompS, 0, CursorModeCompSSet)
VI_PAIR(ULONG, CursorModeDend, 0, CursorModeDendSet)
VI_PAIR(ULONG, CursorModeSpnr, 2, CursorModeSpnr_Set)
VI_PAIR(ULONG, DisplayOrientLineP, 1, DisplayOrientLinePSet)
VI_PAIR(ULONG, DspModeArry, 4, DspModeArrySet)
VI_PAIR(ULONG, BlankStateScat, 0, BlankStateScat_Set)
VI_PAIR(ULONG, PtBlankingStateSpnr, 0, PtBlankingStateSpnr_Set)
VI_PAIR(bool, PtLabelingSpnr, false, PtLabelingSpnr_Enable)
VI_PAIR(ULONG, ScalingTypeScat, 1, ScalingTypeScat_Set)
VI_PAIR(ULONG, ScalingTypeSpnr, 1, ScalingTypeSpnr_Set)
VI_PAIR(ULONG, ScalingPointsScat, 0, ScalingPointsScat_Set)
VI_PAIR(ULONG, ScalingPointsSpnr, 0, ScalingPointsSpnr_Set)
VI_PAIR(double, UpdateThetaSpnr, 0.0, UpdateThetaSpnr_Set)
VI_PAIR(float, SimCursor, 0.0f, SimCursorSet)
VI_PAIR(ULONG, LinkageMethod, 0, LinkageMethodSet)

// The record keeps the positions signed; 0xFFFFFFFF is its -1.
VI_GETTER(ULONG, IdxAxisXScat, 0xFFFFFFFFu)
VI_SETTER(IdxAxisXScat_Set, ULONG, LONG)
VI_GETTER(ULONG, IdxAxisYScat, 0xFFFFFFFFu)
VI_SETTER(IdxAxisYScat_Set, ULONG, LONG)
VI_GETTER(ULONG, IdxAxisXSpnr, 0xFFFFFFFFu)
VI_SETTER(IdxAxisXSpnr_Set, ULONG, LONG)
VI_GETTER(ULONG, IdxAxisYSpnr, 0xFFFFFFFFu)
VI_SETTER(IdxAxisYSpnr_Set, ULONG, LONG)
VI_GETTER(ULONG, IdxAxisZSpnr, 0xFFFFFFFFu)
VI_SETTER(IdxAxisZSpnr_Set, ULONG, LONG)

RPOINT ViewInfo::RotsSpnr() const {
  // The record exchanges the rotations as a plain array, and the zeros stand when there is no
  // record. The element order here has to match the x, y, z packing in RotsSpnr_Set, or a value
  // read and written back would swap axes.
  double r[3] = {0, 0, 0};
  if (record_) record_->RotsSpnr(r);
  return {r[0], r[1], r[2]};
}

void ViewInfo::RotsSpnr_Set(const RPOINT& rotations) {
  const double r[3] = {rotations.x, rotations.y, rotations.z};
  if (record_) record_->RotsSpnr_Set(r);
}

RPOINT ViewInfo::UpdateRotationAxisSpnr() const {
  // Without a record the axis is 0, 0, 0, which has no direction, so code that divides by its
  // length must test for that first.
  double a[3] = {0, 0, 0};
  if (record_) record_->UpdateRotationAxisSpnr(a);
  return {a[0], a[1], a[2]};
}

void ViewInfo::UpdateRotationAxisSpnr_Set(const RPOINT& axis) {
  const double a[3] = {axis.x, axis.y, axis.z};
  if (record_) record_->UpdateRotationAxisSpnr_Set(a);
}

RECT ViewInfo::CellsShownDtbl() const {
  // The fallback is cell 1 on all four edges and not a zeroed rectangle, in line with the 1, 1
  // that CursorCellDtbl starts from.
  ULONG c[4] = {1, 1, 1, 1};
  if (record_) record_->CellsShownDtbl(c);
  // The casts are required: a braced return does not allow the narrowing from ULONG to LONG.
  return {static_cast<LONG>(c[0]), static_cast<LONG>(c[1]), static_cast<LONG>(c[2]), static_cast<LONG>(c[3])};
}

void ViewInfo::CellsShownDtblSet(const RECT& cells) {
  // Elements go in as left, top, right, bottom, the order in which CellsShownDtbl reads them back
  // by position. A negative edge wraps on the way: -1 is passed as 4294967295.
  const ULONG c[4] = {static_cast<ULONG>(cells.left), static_cast<ULONG>(cells.top), static_cast<ULONG>(cells.right),
                      static_cast<ULONG>(cells.bottom)};
  if (record_) record_->CellsShownDtblSet(c);
}

Cell ViewInfo::CursorCellDtbl() const {
  Cell cell{1, 1};
  // The record fills both members in place; without one the cell keeps its starting 1, 1.
  if (record_) record_->CursorCellDtbl(cell.row, cell.column);
  return cell;
}

void ViewInfo::CursorCellDtblSet(const Cell& cell) {
  if (record_) record_->CursorCellDtblSet(cell.row, cell.column);
}

VI_HELD(NVectorInt, SubplotsShowableIdxMultiP_Ref, SubplotsShowableIdxMultiP_Share)
VI_HELD(NStringChar, TraceNamesLineP_Ref, TraceNamesLineP_Share)
VI_HELD(NStringChar, VertexNamesLineP_Ref, VertexNamesLineP_Share)
VI_HELD(NVectorInt, TracesMapColLineP_Ref, TracesMapColLineP_Share)
VI_HELD(NVectorInt, TracesMapRowLineP_Ref, TracesMapRowLineP_Share)

NVectorInt* ViewInfo::TracesMap_ForTraces_Ref() const { return record_ ? record_->TracesMap_ForTraces_Ref() : nullptr; }

// Written out, like TracesMap_ForTraces_Ref, because VI_HELD would define a share method along
// with the reader.
NVectorInt* ViewInfo::TracesMap_ForVertices_Ref() const {
  return record_ ? record_->TracesMap_ForVertices_Ref() : nullptr;
}

#undef VI_HELD
#undef VI_PAIR
#undef VI_SETTER
#undef VI_GETTER
