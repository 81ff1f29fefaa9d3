#pragma once
// An enumeration of choices: entries of (object, value, identity), numbered from 1 in the order
// they were added. Each entry holds one reference on its object and identity; the enumeration
// holds one on each entry. Neither is archived.
#include "platform/kernel/types.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

class MvName;

class VELMAR_API EnumObj : public DataType {
 public:
  EnumObj() : EnumObj(nullptr, 0) {}
  explicit EnumObj(ULONG value) : EnumObj(nullptr, value) {}
  EnumObj(DataType* object, ULONG value);
  ~EnumObj() override;
  EnumObj(const EnumObj&) = delete;
  EnumObj& operator=(const EnumObj&) = delete;

  DataType* GetObjectA() const { return object_; }
  void SetObject(DataType* object);
  ULONG GetValue() const { return value_; }
  void SetValue(ULONG value) { value_ = value; }
  MvName* GetIdentity() const { return identity_; }
  void SetIdentity(MvName* identity);

  unsigned char* Archive(ULONG& size) override;
  using DataType::Archive;
  bool Restore(BoundedReader&) override { return true; }
  using DataType::Restore;
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  bool isValid() const override { return true; }

 private:
  DataType* object_;
  ULONG value_;
  MvName* identity_;
};

class VELMAR_API MvEnum : public Buffer<EnumObj*> {
 public:
  MvEnum() : Buffer<EnumObj*>(0, 1, 1) {}
  ~MvEnum() override;
  MvEnum(const MvEnum&) = delete;
  MvEnum& operator=(const MvEnum&) = delete;

  // Each appends an entry and answers its index (the new count); 0 when out of memory.
  ULONG Add(DataType* object, ULONG value);
  ULONG Add(ULONG value) { return Add(static_cast<DataType*>(nullptr), value); }
  // The entry's object is a new text.
  ULONG Add(const char* text, ULONG value);

  // The first entry whose object the given one equals (entries without an object never match).
  EnumObj* Find(DataType* object);
  EnumObj* Find(ULONG value);
  ULONG GetCount() const { return Size(); }

  // Entries hold pointers, which never come from outside: refused with a declared error.
  bool Restore(BoundedReader& in) override;
  using Buffer<EnumObj*>::Restore;

 private:
  ULONG Append(EnumObj* entry);
};
