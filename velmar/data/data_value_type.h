#pragma once
// One plain value as a data-type leaf: a bool, byte, int, float, double, VARIANT, unsigned
// 32-bit value, byte block, text or component interface. Named values hang under a data set.
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "velmar/data/data_type.h"

enum ValueType : ULONG {
  VALUE_NONE = 0,
  VALUE_BOOL = 1,
  VALUE_UCHAR = 2,
  VALUE_INT = 3,
  VALUE_FLOAT = 4,
  VALUE_DOUBLE = 5,
  VALUE_VARIANT = 6,
  VALUE_ULONG = 7,
  VALUE_BYTES = 8,
  VALUE_TEXT = 9,
  VALUE_INTERFACE = 10,
};

class VELMAR_API DataValueType : public DataType {
 public:
  explicit DataValueType(IUnknown* unknown);  // keeps a reference, released on destruction
  explicit DataValueType(bool value);
  explicit DataValueType(unsigned char value);
  explicit DataValueType(int value);
  explicit DataValueType(float value);
  explicit DataValueType(double value);
  explicit DataValueType(const VARIANT& value);
  explicit DataValueType(ULONG value);
  DataValueType(const unsigned char* bytes, UINT length);
  explicit DataValueType(const char* text);
  // The instantiator's form: the value is restored from the entry's archive block.
  DataValueType(const unsigned char* typeField, BoundedReader& block);
  ~DataValueType() override;

  bool IsValueType(ValueType t) const { return valueType_ == t; }
  ValueType GetValueType() const { return valueType_; }
  void* Value() { return value_; }
  ULONG GetLength() const;
  bool FillVariant(VARIANT* v) const;

  unsigned char* Archive(ULONG& size) override;
  ULONG GetArchiveSize() override;
  bool Restore(BoundedReader& in) override;
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  bool isValid() const override;

 private:
  template <typename T>
  void Store(ValueType t, const T& v);
  template <typename T>
  T Get() const;
  void* Pointer() const { return Get<void*>(); }
  void FreeValue();

  ValueType valueType_ = VALUE_NONE;
  alignas(8) unsigned char value_[16] = {};
  ULONG blockLength_ = 0;
};
