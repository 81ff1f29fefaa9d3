/*
 * Keeps a list of objects paired with numbers and finds entries by either one. An entry changes
 * its object and identity through replace, which keeps their reference counts balanced, and both
 * Add forms that build an entry's object or value end in Append, where the list takes its own
 * reference. Both searches run from the front, so the first added of several equal entries wins.
 */
#include "velmar/data/enum_obj.h"

#include "velmar/errors/error_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/text_string.h"

namespace {

// Takes the new reference first, so setting the held object again keeps it alive.
template <class T>
void replace(T*& held, T* with) {
  if (with) with->AddRef();
  if (held) held->Release();
  held = with;
}

}  // namespace

EnumObj::EnumObj(DataType* object, ULONG value)
    : DataType(DT_EnumObj), object_(nullptr), value_(value), identity_(nullptr) {
  SetObject(object);
}

EnumObj::~EnumObj() {
  replace<DataType>(object_, nullptr);
  replace<MvName>(identity_, nullptr);
}

void EnumObj::SetObject(DataType* object) { replace(object_, object); }

void EnumObj::SetIdentity(MvName* identity) { replace(identity_, identity); }

unsigned char* EnumObj::Archive(ULONG& size) {
  size = 0;
  return nullptr;
}

MvEnum::~MvEnum() {
  for (ULONG k = 0; k < Size(); ++k)
    if (items_ && items_[k]) items_[k]->Release();
}

// Takes charge of entry whether or not it succeeds: a failure deletes it, which also releases its
// object.
ULONG MvEnum::Append(EnumObj* entry) {
  ULONG count = Size();
  if (!entry || !Resize(count + 1) || !items_) {
    delete entry;
    err_Declare("MvEnum::Add", ERR_ERROR, kBufferErrNoMemory, 0);
    return 0;
  }
  entry->AddRef();
  items_[count] = entry;
  // The first entry sits in slot 0 but is numbered 1, leaving 0 free to report failure.
  return count + 1;
}

ULONG MvEnum::Add(DataType* object, ULONG value) { return Append(new EnumObj(object, value)); }

ULONG MvEnum::Add(const char* text, ULONG value) { return Add(new TextString(text), value); }

EnumObj* MvEnum::Find(DataType* object) {
  if (!object || !items_) return nullptr;
  for (ULONG k = 0; k < Size(); ++k) {
    DataType* held = items_[k] ? items_[k]->GetObjectA() : nullptr;
    if (held && *object == *held) return items_[k];
  }
  return nullptr;
}

EnumObj* MvEnum::Find(ULONG value) {
  if (!items_) return nullptr;
  for (ULONG k = 0; k < Size(); ++k)
    if (items_[k] && items_[k]->GetValue() == value) return items_[k];
  return nullptr;
}

bool MvEnum::Restore(BoundedReader&) {
  err_Declare("MvEnum::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
              "An enumeration cannot be read from a block.");
  return false;
}
