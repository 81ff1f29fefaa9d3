/*
 * Owns one reference per listed model: Add takes it, and ReleaseContents, also run by the
 * destructor and Invalidate, gives it back.
 */
#include "qem/models/model_enumeration.h"

#include "qem/models/mv_model.h"

ModelEnumeration::~ModelEnumeration() { ReleaseContents(); }

ULONG ModelEnumeration::Add(MvModel* model) {
  if (!model || (used_ >= Size() && !Resize(used_ + 1))) return used_;
  model->AddRef();
  (*this)[Begin() + static_cast<INT>(used_)] = model;
  return ++used_;
}

void ModelEnumeration::ReleaseContents() {
  for (ULONG i = 0; i < used_; ++i) {
    MvModel*& slot = (*this)[Begin() + static_cast<INT>(i)];
    if (slot) slot->Release();
    slot = nullptr;
  }
  used_ = 0;
}

bool ModelEnumeration::Invalidate() {
  if (!isValid()) return false;
  // The models are released first, while their slots can still be reached through the valid
  // buffer.
  ReleaseContents();
  return Buffer<MvModel*>::Invalidate();
}

ModelEnumeration* qemEmptyModelEnumeration() {
  static ModelEnumeration* empty = [] {
    ModelEnumeration* list = new ModelEnumeration;
    // This reference is never dropped, so balanced AddRef and Release pairs of callers cannot free
    // the shared list.
    if (list) list->AddRef();
    return list;
  }();
  return empty;
}
