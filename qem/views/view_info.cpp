#include "qem/views/view_info.h"

#include "qem/workspace/workspace_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "shared/view_data_tr.h"
#include "velmar/data/mv_names.h"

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
