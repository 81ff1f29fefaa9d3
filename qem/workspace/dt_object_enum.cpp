/*
 * Keeps a counted list of referenced nodes over a growing buffer, with slot as the common access
 * path that also raises the count.
 */
#include "qem/workspace/dt_object_enum.h"

#include "qem/workspace/dt_object.h"
#include "velmar/errors/error_manager.h"

DtObjectEnum::DtObjectEnum(ULONG room) : Buffer<DtObject*>(room, 1, 1), total_(0) {}

DtObjectEnum::~DtObjectEnum() {
  for (INT i = Begin(); InBounds(i); ++i)
    if (DtObject* node = Buffer<DtObject*>::operator[](i)) node->Release();
}

DtObject*& DtObjectEnum::slot(ULONG i) {
  DtObject*& at = Buffer<DtObject*>::operator[](static_cast<INT>(i));
  // An index still out of bounds after the access is not counted.
  if (i > total_ && InBounds(static_cast<INT>(i))) total_ = i;
  return at;
}

DtObject* DtObjectEnum::operator[](ULONG i) { return i == 0 ? nullptr : slot(i); }

void DtObjectEnum::Set(ULONG i, DtObject* node) {
  if (i == 0) return;
  DtObject*& at = slot(i);
  if (!InBounds(static_cast<INT>(i))) return;
  // Referencing before releasing keeps a node alive when it replaces itself.
  if (node) node->AddRef();
  if (at) at->Release();
  at = node;
}

ULONG DtObjectEnum::Add(DtObject* node) {
  Set(total_ + 1, node);
  return total_;
}

bool DtObjectEnum::Restore(BoundedReader&) {
  err_Declare("DtObjectEnum::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
              "An object-tree enumeration cannot be read from a block.");
  return false;
}
