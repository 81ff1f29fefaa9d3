#include "qem/views/view_info.h"

#include "qem/workspace/workspace_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "shared/view_data_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

ViewInfo::ViewInfo(ULONG viewClass) : record_(nullptr), tag_(0) { Init(viewClass); }

ViewInfo::ViewInfo(ViewInfo& other) : RefClass(), record_(nullptr), tag_(0) {
  Init(other.ClassGet());
  CopyClassItems(&other);
}

ViewInfo::~ViewInfo() {
  if (record_) record_->UnTag(tag_);
  record_ = nullptr;
}

void ViewInfo::Init(ULONG viewClass) {
  record_ = new ViewDataTR;
  tag_ = record_->Tag();
  record_->ClassSet(viewClass);
}

ULONG ViewInfo::ClassGet() const { return record_ ? record_->ClassGet() : 0; }

bool ViewInfo::ClassMatches(const ViewInfo* other) const { return other && ClassGet() == other->ClassGet(); }

bool ViewInfo::CopyClassItems(ViewInfo* other) {
  if (other == this) return true;
  if (!other || !record_ || !other->record_) return false;
  return record_->CopyClassItems(other->record_);
}

bool ViewInfo::OriginalData() const { return record_ && record_->OriginalData(); }

void ViewInfo::OriginalDataMark() {
  if (record_) record_->OriginalDataMark();
}

ULONG ViewInfo::NamesTypeX() const { return record_ ? record_->NamesTypeX() : LNT_NoRecord; }

void ViewInfo::NamesTypeXSet(ULONG type) {
  if (record_) record_->NamesTypeXSet(type);
}

ULONG ViewInfo::NamesTypeY() const { return record_ ? record_->NamesTypeY() : LNT_NoRecord; }

void ViewInfo::NamesTypeYSet(ULONG type) {
  if (record_) record_->NamesTypeYSet(type);
}

NStringChar* ViewInfo::AxisNamesXRef() const { return record_ ? record_->AxisNamesXRef() : nullptr; }

bool ViewInfo::AxisNamesXShare(NStringChar* names) { return record_ && record_->AxisNamesXShare(names); }

bool ViewInfo::AxisNamesXShareContents(MvNames* names) {
  return record_ && record_->AxisNamesXShare(names ? names->SharedData() : nullptr);
}

MvNames* ViewInfo::AxisNamesXGenRef() const { return genRef(AxisNamesXRef()); }

NStringChar* ViewInfo::AxisNamesYRef() const { return record_ ? record_->AxisNamesYRef() : nullptr; }

bool ViewInfo::AxisNamesYShare(NStringChar* names) { return record_ && record_->AxisNamesYShare(names); }

bool ViewInfo::AxisNamesYShareContents(MvNames* names) {
  return record_ && record_->AxisNamesYShare(names ? names->SharedData() : nullptr);
}

MvNames* ViewInfo::AxisNamesYGenRef() const { return genRef(AxisNamesYRef()); }

MvNames* ViewInfo::genRef(NStringChar* names) {
  if (!names) return nullptr;
  MvNames* list = new MvNames(names, 1, true);
  list->AddRef();
  return list;
}

ULONG ViewInfo::DisplayOrientLineP() const { return record_ ? record_->DisplayOrientLineP() : 1; }

void ViewInfo::DisplayOrientLinePSet(ULONG orientation) {
  if (record_) record_->DisplayOrientLinePSet(orientation);
}

NVectorInt* ViewInfo::TracesMapColLineP_Ref() const { return record_ ? record_->TracesMapColLineP_Ref() : nullptr; }

bool ViewInfo::TracesMapColLineP_Share(NVectorInt* map) { return record_ && record_->TracesMapColLineP_Share(map); }

NVectorInt* ViewInfo::TracesMapRowLineP_Ref() const { return record_ ? record_->TracesMapRowLineP_Ref() : nullptr; }

bool ViewInfo::TracesMapRowLineP_Share(NVectorInt* map) { return record_ && record_->TracesMapRowLineP_Share(map); }

bool ViewInfo::ColumnIndexMapShowable_Make(ULONG xclHandle) {
  if (!record_) return false;
  NVectorInt* map = nullptr;
  if (OriginalData()) {
    map = qemGenShowableColIndexMap(xclHandle);
  } else {
    MvNames* names = AxisNamesXGenRef();
    ULONG n = names ? names->Size() : 0;
    if (names) names->Release();
    map = new NVectorInt(1, n);
    for (ULONG k = 0; k < n; ++k) map->Set(static_cast<int32_t>(k + 1), k);
  }
  return map && record_->ColumnIndexMapShowable_Make(map);
}

NVectorInt* ViewInfo::ColumnIndexMapShowable_Ref() const {
  return record_ ? record_->ColumnIndexMapShowable_Ref() : nullptr;
}

bool ViewInfo::EditFlagged() const { return record_ && record_->EditFlagged(); }

void ViewInfo::EditPermitted(bool on) {
  if (record_) record_->EditPermitted(on);
}

bool ViewInfo::IntegerDisplay() const { return record_ && record_->IntegerDisplay(); }

void ViewInfo::IntegerDisplayMark(bool on) {
  if (record_) record_->IntegerDisplayMark(on);
}

bool ViewInfo::NamesXModAllowed() const { return record_ && record_->NamesXModAllowed(); }

void ViewInfo::NamesXModPermit(bool on) {
  if (record_) record_->NamesXModPermit(on);
}

bool ViewInfo::CompSData() const { return record_ && record_->CompSData(); }

void ViewInfo::CompSData_Set() {
  if (record_) record_->CompSData_Set();
}

const char* ViewInfo::AxisLabelXCompS_Ref() const { return record_ ? record_->AxisLabelXCompS_Ref() : nullptr; }

bool ViewInfo::AxisLabelXCompS_Set(const char* text) { return record_ && record_->AxisLabelXCompS_Set(text); }

const char* ViewInfo::AxisLabelXOther_Ref() const { return record_ ? record_->AxisLabelXOther_Ref() : nullptr; }

bool ViewInfo::AxisLabelXOther_Set(const char* text) { return record_ && record_->AxisLabelXOther_Set(text); }

const char* ViewInfo::AxisLabelYOther_Ref() const { return record_ ? record_->AxisLabelYOther_Ref() : nullptr; }

bool ViewInfo::AxisLabelYOther_Set(const char* text) { return record_ && record_->AxisLabelYOther_Set(text); }

ULONG ViewInfo::LinkageMethod() const { return record_ ? record_->LinkageMethod() : 0; }

void ViewInfo::LinkageMethodSet(ULONG method) {
  if (record_) record_->LinkageMethodSet(method);
}

bool ViewInfo::PerClassFlag() const { return record_ && record_->PerClassFlag(); }

void ViewInfo::PerClassFlag_Set() {
  if (record_) record_->PerClassFlag_Set();
}

void ViewInfo::PerClassInfoSet(ULONG algRunCVarIdx, ULONG name, LONG num) {
  if (record_) record_->PerClassInfoSet(algRunCVarIdx, name, num);
}

ULONG ViewInfo::PerClassAlgRunCVarIdx() const { return record_ ? record_->PerClassAlgRunCVarIdx() : 0; }
ULONG ViewInfo::PerClassName() const { return record_ ? record_->PerClassName() : 0; }
LONG ViewInfo::PerClassNum() const { return record_ ? record_->PerClassNum() : 0; }

bool ViewInfo::ExclusionsModelXVarShareContents(DataBitmap* bits) {
  if (!record_) return false;
  return record_->ExclusionsModelXVarShare(bits ? bits->Store() : nullptr, bits ? bits->GetBaseIndex() : 1);
}

DataBitmap* ViewInfo::ExclusionsModelXVarGenRef() const {
  ULONG base = 0;
  NMark* marks = record_ ? record_->ExclusionsModelXVarRef(base) : nullptr;
  if (!marks) return nullptr;
  DataBitmap* bits = new DataBitmap(marks, 1, base != 0);
  if (bits) bits->AddRef();
  return bits;
}

bool ViewInfo::TracesShownCompS_ShareContents(DataBitmap* bits) {
  return record_ && bits && record_->TracesShownCompS_ShareContents(bits->Store());
}

DataBitmap* ViewInfo::TracesShownCompS_GenRef() const {
  NMark* marks = record_ ? record_->m_TracesShownCompS.As<NMark>() : nullptr;
  if (!marks) return nullptr;
  DataBitmap* bits = new DataBitmap(marks, 1, true);
  if (bits) bits->AddRef();
  return bits;
}

bool ViewInfo::RefPointsShareContents(Matrix* points) {
  return record_ && points && record_->RefPointsShareContents(points->ShareData());
}

LONG ViewInfo::IdxAxisXScat() const { return record_ ? record_->IdxAxisXScat() : -1; }

void ViewInfo::IdxAxisXScat_Set(LONG idx) {
  if (record_) record_->IdxAxisXScat_Set(idx);
}

LONG ViewInfo::IdxAxisYScat() const { return record_ ? record_->IdxAxisYScat() : -1; }

void ViewInfo::IdxAxisYScat_Set(LONG idx) {
  if (record_) record_->IdxAxisYScat_Set(idx);
}

void ViewInfo::IdxAxisXSpnr_Set(LONG idx) {
  if (record_) record_->IdxAxisXSpnr_Set(idx);
}

void ViewInfo::IdxAxisYSpnr_Set(LONG idx) {
  if (record_) record_->IdxAxisYSpnr_Set(idx);
}

void ViewInfo::IdxAxisZSpnr_Set(LONG idx) {
  if (record_) record_->IdxAxisZSpnr_Set(idx);
}
