/*
 * Pairs a reference-counted list of names with a handle and tells, by a linear case-sensitive
 * search, whether a given name is in the list.
 */
#include "qem/workspace/inv_id.h"

#include <cstring>

#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

// names_ starts as null so that SetID finds no old list to release.
InvID::InvID(MvNames* names, ULONG handle) : names_(nullptr), handle_(handle) { SetID(names); }

InvID::InvID(ULONG handle) : names_(nullptr), handle_(handle) {}

InvID::~InvID() { SetID(nullptr); }

void InvID::Init(MvNames* names, ULONG handle) {
  SetID(names);
  handle_ = handle;
}

void InvID::SetID(MvNames* names) {
  if (names) names->AddRef();
  if (names_) names_->Release();
  names_ = names;
}

bool InvID::FindID(MvName* name) const {
  if (!names_ || !name || !name->Text()) return false;
  for (ULONG k = 0; k < names_->Size(); ++k) {
    const char* t = names_->Ref(names_->GetBaseIndex() + k);
    if (t && std::strcmp(t, name->Text()) == 0) return true;
  }
  return false;
}
