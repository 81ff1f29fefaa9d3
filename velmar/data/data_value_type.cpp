#include "velmar/data/data_value_type.h"

#include <cstdlib>
#include <cstring>

#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Payload bytes after the type word for the fixed-size kinds.
ULONG fixedPayload(ValueType t) {
  switch (t) {
    case VALUE_BOOL:
    case VALUE_UCHAR:
      return 1;
    case VALUE_INT:
    case VALUE_FLOAT:
    case VALUE_ULONG:
      return 4;
    case VALUE_DOUBLE:
      return 8;
    case VALUE_VARIANT:
      return 16;
    default:
      return 0;
  }
}

void putU32(unsigned char* at, ULONG v) { std::memcpy(at, &v, 4); }

}  // namespace

template <typename T>
void DataValueType::Store(ValueType t, const T& v) {
  static_assert(sizeof(T) <= sizeof value_, "the value area holds 16 bytes");
  valueType_ = t;
  std::memcpy(value_, &v, sizeof v);
}

template <typename T>
T DataValueType::Get() const {
  T v;
  std::memcpy(&v, value_, sizeof v);
  return v;
}

DataValueType::DataValueType(IUnknown* unknown) : DataType(DT_DataValueType) {
  if (unknown) unknown->AddRef();
  Store(VALUE_INTERFACE, unknown);
}

DataValueType::DataValueType(bool value) : DataType(DT_DataValueType) {
  Store(VALUE_BOOL, static_cast<unsigned char>(value ? 1 : 0));
}

DataValueType::DataValueType(unsigned char value) : DataType(DT_DataValueType) { Store(VALUE_UCHAR, value); }

DataValueType::DataValueType(int value) : DataType(DT_DataValueType) { Store(VALUE_INT, value); }

DataValueType::DataValueType(float value) : DataType(DT_DataValueType) { Store(VALUE_FLOAT, value); }

DataValueType::DataValueType(double value) : DataType(DT_DataValueType) { Store(VALUE_DOUBLE, value); }

DataValueType::DataValueType(const VARIANT& value) : DataType(DT_DataValueType) { Store(VALUE_VARIANT, value); }

DataValueType::DataValueType(ULONG value) : DataType(DT_DataValueType) { Store(VALUE_ULONG, value); }

DataValueType::DataValueType(const unsigned char* bytes, UINT length) : DataType(DT_DataValueType) {
  void* copy = i_malloc(length, 0);
  Store(VALUE_BYTES, copy);
  blockLength_ = copy ? length : 0;
  if (copy && bytes) std::memcpy(copy, bytes, length);
}

DataValueType::DataValueType(const char* text) : DataType(DT_DataValueType) {
  Store(VALUE_TEXT, static_cast<void*>(text ? strdup(text) : nullptr));
}

DataValueType::DataValueType(const unsigned char*, BoundedReader& block) : DataType(DT_DataValueType) {
  Restore(block);
}

DataValueType::~DataValueType() { FreeValue(); }

void DataValueType::FreeValue() {
  if (valueType_ == VALUE_BYTES) i_free(Pointer());
  if (valueType_ == VALUE_TEXT) std::free(Pointer());
  if (valueType_ == VALUE_INTERFACE && Pointer()) static_cast<IUnknown*>(Pointer())->Release();
  valueType_ = VALUE_NONE;
  std::memset(value_, 0, sizeof value_);
  blockLength_ = 0;
}

ULONG DataValueType::GetLength() const {
  switch (valueType_) {
    case VALUE_BYTES:
      return blockLength_;
    case VALUE_TEXT:
      return Pointer() ? static_cast<ULONG>(std::strlen(static_cast<const char*>(Pointer())) + 1) : 0;
    case VALUE_INTERFACE:
      return sizeof(void*);
    default:
      return fixedPayload(valueType_);
  }
}

bool DataValueType::FillVariant(VARIANT* v) const {
  if (!v) return false;
  switch (valueType_) {
    case VALUE_BOOL:
      v->vt = VT_BOOL;
      v->boolVal = value_[0] ? 1 : 0;
      return true;
    case VALUE_UCHAR:
      v->vt = VT_UI1;
      v->bVal = value_[0];
      return true;
    case VALUE_INT:
      v->vt = VT_I4;
      v->lVal = Get<int>();
      return true;
    case VALUE_FLOAT:
      v->vt = VT_R4;
      v->fltVal = Get<float>();
      return true;
    case VALUE_DOUBLE:
      v->vt = VT_R8;
      v->dblVal = Get<double>();
      return true;
    case VALUE_VARIANT:
      std::memcpy(v, value_, sizeof *v);
      return true;
    case VALUE_ULONG:  // an unsigned type, so values above 2^31 keep their meaning
      v->vt = VT_UI4;
      v->ulVal = Get<ULONG>();
      return true;
    case VALUE_TEXT:
      v->vt = VT_BYREF;
      v->byref = Pointer();
      return true;
    default:
      return false;
  }
}

ULONG DataValueType::GetArchiveSize() {
  switch (valueType_) {
    case VALUE_BYTES:
      return blockLength_ + 8;
    case VALUE_TEXT:
      return GetLength() + 4;
    default:
      return 4 + fixedPayload(valueType_);
  }
}

unsigned char* DataValueType::Archive(ULONG& size) {
  if (valueType_ == VALUE_TEXT && !Pointer()) return nullptr;
  size = GetArchiveSize();
  auto* block = static_cast<unsigned char*>(i_malloc(size, 0));
  if (!block) return nullptr;
  putU32(block, valueType_);
  if (valueType_ == VALUE_BYTES) {
    putU32(block + 4, blockLength_);
    if (blockLength_) std::memcpy(block + 8, Pointer(), blockLength_);
  } else if (valueType_ == VALUE_TEXT) {
    std::memcpy(block + 4, Pointer(), GetLength());
  } else {
    std::memcpy(block + 4, value_, fixedPayload(valueType_));
  }
  return block;
}

bool DataValueType::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  ULONG type = 0;
  auto fail = [&] {
    in.pos = start;
    err_Declare("DataValueType::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
                "The value block is shorter than its contents.");
    return false;
  };
  if (!in.ReadU32(type)) return fail();
  FreeValue();
  if (type == VALUE_BYTES) {
    ULONG length = 0;
    if (!in.ReadU32(length) || length > in.Left()) return fail();
    void* copy = i_malloc(length, 0);
    if (!copy) return fail();
    in.Read(copy, length);
    Store(VALUE_BYTES, copy);
    blockLength_ = length;
  } else if (type == VALUE_TEXT) {
    const void* nul = std::memchr(in.pos, 0, in.Left());
    if (!nul) return fail();
    size_t length = static_cast<const uint8_t*>(nul) - in.pos + 1;
    Store(VALUE_TEXT, static_cast<void*>(strdup(reinterpret_cast<const char*>(in.pos))));
    in.pos += length;
  } else {
    valueType_ = static_cast<ValueType>(type);
    if (!in.Read(value_, fixedPayload(valueType_))) {
      valueType_ = VALUE_NONE;
      return fail();
    }
  }
  return true;
}

bool DataValueType::isValid() const {
  if (valueType_ > VALUE_INTERFACE) return false;
  if (valueType_ == VALUE_BOOL) return value_[0] <= 1;
  if (valueType_ >= VALUE_BYTES) return Pointer() != nullptr;
  return true;
}
