/*
 * Implements the view settings handle as a thin layer over a tagged record. Construction makes and
 * tags the record, then fills in the label types from the preferences; destruction gives the tag
 * back. The methods in between check for a record and forward to it, turning wrappers such as
 * MvNames and DataBitmap into the raw objects the record holds, and wrapping those again on the
 * way out. Wrappers that share their data with the record stay connected to it, so a change made
 * through one is seen by the other holders.
 */
#include "qem/views/view_info.h"

#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "shared/view_data_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

// Label types when the preferences cannot be read at all, as though they were unset.
constexpr ULONG kAxisLabelTypeDefault = 1;
constexpr ULONG kPointLabelTypeDefault = 2;

ULONG orDefault(ULONG value, ULONG fallback) { return value == kPrefUIntFailed ? fallback : value; }

// The added reference belongs to the caller, who has to release it. Positions in the list count
// from 1.
MvNames* namesOver(NStringChar* names) {
  if (!names) return nullptr;
  MvNames* list = new MvNames(names, 1, true);
  if (list) list->AddRef();
  return list;
}

// A bitmap of index base 1 over the marks (share) or over a copy of them.
DataBitmap* bitmapOver(NMark* marks, bool share = true) {
  if (!marks) return nullptr;
  DataBitmap* bits = new DataBitmap(marks, 1, share);
  if (bits) bits->AddRef();
  return bits;
}

// A null wrapper turns into null marks, which the Share operations take as a request to clear.
NMark* marksOf(DataBitmap* bits) { return bits ? bits->Store() : nullptr; }

}  // namespace

// Both members start empty because Init may return without a record. Init has to run first, since
// the label types are written into the record it makes.
ViewInfo::ViewInfo(ULONG viewClass) : record_(nullptr), tag_(0) {
  Init(viewClass);
  GatherRegistrySettings();
}

// Makes a record of its own rather than tagging the other's. The preferences are read last, so
// their label types win over anything the class copy brought along.
ViewInfo::ViewInfo(ViewInfo& other) : RefClass(), record_(nullptr), tag_(0) {
  Init(other.ClassGet());
  CopyClassItems(&other);
  GatherRegistrySettings();
}

ViewInfo::~ViewInfo() {
  // Gives back only this handle's tag, so a record that others have tagged stays alive for them.
  if (record_) record_->UnTag(tag_);
  record_ = nullptr;
}

void ViewInfo::Init(ULONG viewClass) {
  ViewDataTR* record = new ViewDataTR;
  // A tag of 0 means the record could not be tagged. The members are set only after that test, so
  // a non-null record_ always comes with a tag the destructor can return.
  ULONG tag = record ? record->Tag() : 0;
  if (!tag) {
    if (record) record->ShakeTag();
    return;
  }
  record_ = record;
  tag_ = tag;
  record_->ClassSet(viewClass);
}

// One axis preference serves three views and one point preference serves two. The answer is true
// even without a record, so it does not show that anything was stored.
bool ViewInfo::GatherRegistrySettings() {
  ULONG axis = orDefault(qemPrefsAxisLabelTypeOnDrop(), kAxisLabelTypeDefault);
  AxisLabelTypeLinePSet(axis);
  AxisLabelTypeScat_Set(axis);
  AxisLabelTypeSpnr_Set(axis);
  ULONG point = orDefault(qemPrefsPointLabelTypeOnDrop(), kPointLabelTypeDefault);
  PtLabelTypeScat_Set(point);
  PtLabelTypeSpnr_Set(point);
  return true;
}

bool ViewInfo::ClassMatches(const ViewInfo* other) const { return other && ClassGet() == other->ClassGet(); }

bool ViewInfo::CopyClassItems(ViewInfo* other) {
  // Copying onto itself succeeds even without a record, because this test comes before the record
  // checks.
  if (other == this) return true;
  if (!other || !record_ || !other->record_) return false;
  return record_->CopyClassItems(other->record_);
}

NStringChar* ViewInfo::AxisNamesXRef() const { return record_ ? record_->AxisNamesXRef() : nullptr; }

bool ViewInfo::AxisNamesXShare(NStringChar* names) { return record_ && record_->AxisNamesXShare(names); }

bool ViewInfo::AxisNamesXShareContents(MvNames* names) {
  return AxisNamesXShare(names ? names->SharedData() : nullptr);
}

MvNames* ViewInfo::AxisNamesXGenRef() const { return namesOver(AxisNamesXRef()); }

NStringChar* ViewInfo::AxisNamesYRef() const { return record_ ? record_->AxisNamesYRef() : nullptr; }

bool ViewInfo::AxisNamesYShare(NStringChar* names) { return record_ && record_->AxisNamesYShare(names); }

bool ViewInfo::AxisNamesYShareContents(MvNames* names) {
  return AxisNamesYShare(names ? names->SharedData() : nullptr);
}

MvNames* ViewInfo::AxisNamesYGenRef() const { return namesOver(AxisNamesYRef()); }

// Builds the map afresh from the current settings, so it has to be made again after the x names
// change. For three x names, positions 0, 1, 2 hold 1, 2, 3; with no names an empty map is stored.
bool ViewInfo::ColumnIndexMapShowable_Make(ULONG xclHandle) {
  if (!record_) return false;
  NVectorInt* map = nullptr;
  if (OriginalData()) {
    map = qemGenShowableColIndexMap(xclHandle);
  } else {
    NStringChar* names = AxisNamesXRef();
    ULONG n = names ? names->DimensionSize(0) : 0;
    map = new NVectorInt(1, n);
    for (ULONG k = 0; map && k < n; ++k) map->Set(static_cast<int32_t>(k + 1), k);
  }
  // On this way out the record keeps the map it had before.
  if (!map) return false;
  bool shared = record_->ColumnIndexMapShowable_Make(map);
  // No tag is taken on the new map here, so ShakeTag runs whether or not the record accepted it.
  map->ShakeTag();
  return shared;
}

NVectorInt* ViewInfo::ColumnIndexMapShowable_Ref() const {
  return record_ ? record_->ColumnIndexMapShowable_Ref() : nullptr;
}

NMark* ViewInfo::ExclusionsCurveColRef() const { return record_ ? record_->ExclusionsCurveColRef() : nullptr; }

bool ViewInfo::ExclusionsCurveColShare(NMark* marks) { return record_ && record_->ExclusionsCurveColShare(marks); }

bool ViewInfo::ExclusionsCurveColShareContents(DataBitmap* bits) {
  // Only the marks are stored, not their index base, and ExclusionsCurveColGenRef wraps them with
  // base 1. Marks from a bitmap of base 0 would come back shifted by one. Null passes the test and
  // clears.
  if (bits && bits->GetBaseIndex() != 1) return false;
  return ExclusionsCurveColShare(marksOf(bits));
}

DataBitmap* ViewInfo::ExclusionsCurveColGenRef() const { return bitmapOver(ExclusionsCurveColRef()); }

NMark* ViewInfo::ExclusionsCurveRowRef() const { return record_ ? record_->ExclusionsCurveRowRef() : nullptr; }

bool ViewInfo::ExclusionsCurveRowShare(NMark* marks) { return record_ && record_->ExclusionsCurveRowShare(marks); }

bool ViewInfo::ExclusionsCurveRowShareContents(DataBitmap* bits) {
  if (bits && bits->GetBaseIndex() != 1) return false;
  return ExclusionsCurveRowShare(marksOf(bits));
}

DataBitmap* ViewInfo::ExclusionsCurveRowGenRef() const { return bitmapOver(ExclusionsCurveRowRef()); }

NMark* ViewInfo::ExclusionsModelXVarRef(ULONG& number) const {
  // Gives the caller a defined 0 even when there is no record to ask.
  number = 0;
  return record_ ? record_->ExclusionsModelXVarRef(number) : nullptr;
}

bool ViewInfo::ExclusionsModelXVarShare(NMark* marks, ULONG number) {
  return record_ && record_->ExclusionsModelXVarShare(marks, number);
}

bool ViewInfo::ExclusionsModelXVarShareContents(DataBitmap* bits) {
  return ExclusionsModelXVarShare(marksOf(bits), bits ? bits->GetBaseIndex() : 1);
}

// The wrapper has base 1 whatever number was stored. A bitmap of base 0 shared in earlier is
// stored with number 0 and so comes back as a copy; changes to that copy do not reach the record.
DataBitmap* ViewInfo::ExclusionsModelXVarGenRef() const {
  ULONG number = 0;
  NMark* marks = ExclusionsModelXVarRef(number);
  return bitmapOver(marks, number != 0);
}

DataBitmap* ViewInfo::PointsShownScat_GenRef() const {
  return bitmapOver(record_ ? record_->m_PointsShownScat.As<NMark>() : nullptr);
}

// The index base of the bitmap is neither checked nor kept; PointsShownScat_GenRef returns the
// marks under base 1.
bool ViewInfo::PointsShownScat_ShareContents(DataBitmap* bits) {
  return record_ && record_->PointsShownScat_ShareContents(marksOf(bits));
}

DataBitmap* ViewInfo::PointsShownSpnr_GenRef() const {
  return bitmapOver(record_ ? record_->m_PointsShownSpnr.As<NMark>() : nullptr);
}

bool ViewInfo::PointsShownSpnr_ShareContents(DataBitmap* bits) {
  return record_ && record_->PointsShownSpnr_ShareContents(marksOf(bits));
}

DataBitmap* ViewInfo::TracesShownCompS_GenRef() const {
  return bitmapOver(record_ ? record_->m_TracesShownCompS.As<NMark>() : nullptr);
}

bool ViewInfo::TracesShownCompS_ShareContents(DataBitmap* bits) {
  return record_ && record_->TracesShownCompS_ShareContents(marksOf(bits));
}

NMark* ViewInfo::CurvesSelectedColLineP_Ref() const {
  return record_ ? record_->CurvesSelectedColLineP_Ref() : nullptr;
}

bool ViewInfo::CurvesSelectedColLineP_Share(NMark* marks) {
  return record_ && record_->CurvesSelectedColLineP_Share(marks);
}

DataBitmap* ViewInfo::CurvesSelectedColLineP_GenRef() const { return bitmapOver(CurvesSelectedColLineP_Ref()); }

NMark* ViewInfo::CurvesSelectedRowLineP_Ref() const {
  return record_ ? record_->CurvesSelectedRowLineP_Ref() : nullptr;
}

bool ViewInfo::CurvesSelectedRowLineP_Share(NMark* marks) {
  return record_ && record_->CurvesSelectedRowLineP_Share(marks);
}

DataBitmap* ViewInfo::CurvesSelectedRowLineP_GenRef() const { return bitmapOver(CurvesSelectedRowLineP_Ref()); }

NMark* ViewInfo::VertexExclBitmapLineP() const { return record_ ? record_->VertexExclBitmapLineP() : nullptr; }

bool ViewInfo::VertexExclBitmapLineP_Set(NMark* marks) { return record_ && record_->VertexExclBitmapLineP_Set(marks); }

Matrix* ViewInfo::RefPointsGenRef() const {
  NVectorFloat* points = record_ ? record_->m_RefPoints.As<NVectorFloat>() : nullptr;
  if (!points) return nullptr;
  // The matrix works on the record's own points, not on a copy.
  Matrix* matrix = new Matrix(points, true);
  if (matrix) matrix->AddRef();
  return matrix;
}

// Unlike the bitmap setters, null does not clear here: it gives false and the held points stay.
bool ViewInfo::RefPointsShareContents(Matrix* points) {
  return record_ && points && record_->RefPointsShareContents(points->ShareData());
}
