#include "qem/workspace/dt_object_enum.h"

#include "qem/workspace/dt_object.h"

DtObjectEnum::DtObjectEnum(ULONG room) { entries_.reserve(room); }

DtObjectEnum::~DtObjectEnum() {
  for (DtObject* node : entries_)
    if (node) node->Release();
}

DtObject* DtObjectEnum::operator[](ULONG i) {
  if (i == 0) return nullptr;
  if (i > entries_.size()) entries_.resize(i, nullptr);
  return entries_[i - 1];
}

void DtObjectEnum::Set(ULONG i, DtObject* node) {
  if (i == 0) return;
  if (i > entries_.size()) entries_.resize(i, nullptr);
  if (node) node->AddRef();
  if (entries_[i - 1]) entries_[i - 1]->Release();
  entries_[i - 1] = node;
}

ULONG DtObjectEnum::Add(DtObject* node) {
  Set(GetTotal() + 1, node);
  return GetTotal();
}
