/*
 * Holds one tagged value in a 16-byte area: numbers, bools and variants lie in it directly, while
 * byte blocks, texts and interfaces leave a pointer there that the object must give back. The tag
 * alone says how to read the area, so the two change together, through Store in the value
 * constructors and at the very end of Restore. Archive writes a type word and then the payload,
 * and Restore reads that layout back. FreeValue is where owned memory goes back, from the
 * destructor and from a successful Restore.
 */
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
    // Bytes, texts and interfaces have no fixed payload. The first two are sized from their own
    // length; an interface is archived as its type word alone.
    default:
      return 0;
  }
}

void putU32(unsigned char* at, ULONG v) { std::memcpy(at, &v, 4); }

}  // namespace

// Sets the tag and copies the raw bytes of v, taking no reference and making no deep copy; a
// caller that stores a pointer hands over what it points to.
template <typename T>
void DataValueType::Store(ValueType t, const T& v) {
  static_assert(sizeof(T) <= sizeof value_, "the value area holds 16 bytes");
  valueType_ = t;
  std::memcpy(value_, &v, sizeof v);
}

// T must match the kind that was stored, as nothing here checks the tag. Copying the bytes avoids
// reading the area through a pointer of another type.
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

// A bitwise copy: a string or interface inside the variant is neither duplicated nor referenced,
// and FreeValue does not release it.
DataValueType::DataValueType(const VARIANT& value) : DataType(DT_DataValueType) { Store(VALUE_VARIANT, value); }

DataValueType::DataValueType(ULONG value) : DataType(DT_DataValueType) { Store(VALUE_ULONG, value); }

DataValueType::DataValueType(const unsigned char* bytes, UINT length) : DataType(DT_DataValueType) {
  void* copy = i_malloc(length, 0);
  Store(VALUE_BYTES, copy);
  // A failed allocation leaves a null pointer with length 0, so GetLength and Archive never count
  // bytes that are not there.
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

// Each pointer must go back the way it came: blocks from i_malloc to i_free, texts from strdup to
// free, interfaces by Release. Clearing the tag and area afterwards keeps a second call from
// releasing anything twice.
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
      // The terminator counts: "ab" gives 3, and a null text gives 0.
      return Pointer() ? static_cast<ULONG>(std::strlen(static_cast<const char*>(Pointer())) + 1) : 0;
    case VALUE_INTERFACE:
      return sizeof(void*);
    default:
      return fixedPayload(valueType_);
  }
}

// Answers false and leaves v untouched for bytes, interfaces and an empty value.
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
      // The variant borrows the text, so it must not be used after this object is destroyed or
      // restored.
      v->byref = Pointer();
      return true;
    default:
      return false;
  }
}

// Must agree with what Archive writes. Five bytes take 4 (type) + 4 (length) + 5 = 13; the text
// "ab" takes 4 + 3 = 7, since its terminator marks the end and no length is stored.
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

// The block comes from i_malloc and passes to the caller. A null text is refused before size is
// set.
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

namespace {

// A VARIANT from a block is rebuilt from its type and value alone; a kind that refers to memory
// (a string, an interface, an array, a reference) would bring an address from the file.
bool variantFromBlock(const unsigned char* raw, VARIANT& out) {
  VARIANT in;
  std::memcpy(&in, raw, sizeof in);
  // Cleared first, so bytes of the block outside the chosen member do not reach the result.
  std::memset(&out, 0, sizeof out);
  out.vt = in.vt;
  switch (in.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_I1:
    case VT_UI1:
      out.bVal = in.bVal;
      return true;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      out.uiVal = in.uiVal;
      return true;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT:
      // Moves the four bytes unchanged, so a signed number or a float keeps its bit pattern
      // through the unsigned member.
      out.ulVal = in.ulVal;
      return true;
    case VT_R8:
      out.dblVal = in.dblVal;
      return true;
    default:
      return false;
  }
}

}  // namespace

// The value is read whole before the object changes, so a refused block leaves it as it was.
bool DataValueType::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  // Rewinds the reader to the start of the block, so a refusal consumes nothing.
  auto fail = [&](const char* why) {
    in.pos = start;
    err_Declare("DataValueType::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, why);
    return false;
  };
  const char* shortBlock = "The value block is shorter than its contents.";
  ULONG type = 0;
  if (!in.ReadU32(type)) return fail(shortBlock);
  if (type == VALUE_NONE || type > VALUE_INTERFACE) return fail("The value block holds an unknown kind of value.");
  unsigned char value[sizeof value_] = {};
  ULONG length = 0;
  if (type == VALUE_BYTES) {
    // Checked before allocating: a block that claims 1000 bytes with 20 left is refused without
    // asking for memory, and the Read below cannot run short.
    if (!in.ReadU32(length) || length > in.Left()) return fail(shortBlock);
    void* copy = i_malloc(length, 0);
    if (!copy) return fail("There is not enough memory for the value block.");
    in.Read(copy, length);
    std::memcpy(value, &copy, sizeof copy);
  } else if (type == VALUE_TEXT) {
    // Finding the terminator within the remaining bytes first keeps strdup from running past the
    // end of the block.
    const void* nul = std::memchr(in.pos, 0, in.Left());
    if (!nul) return fail(shortBlock);
    char* copy = strdup(reinterpret_cast<const char*>(in.pos));
    if (!copy) return fail("There is not enough memory for the value block.");
    in.pos = static_cast<const uint8_t*>(nul) + 1;
    std::memcpy(value, &copy, sizeof copy);
  } else if (type != VALUE_INTERFACE) {  // an interface is never read: it stays empty
    if (!in.Read(value, fixedPayload(static_cast<ValueType>(type)))) return fail(shortBlock);
    VARIANT rebuilt;
    if (type == VALUE_VARIANT) {
      if (!variantFromBlock(value, rebuilt)) return fail("The value block holds a variant that refers to memory.");
      std::memcpy(value, &rebuilt, sizeof rebuilt);
    }
  }
  // No refusal can follow from here on. The old value is freed, and the raw copy below hands any
  // new pointer in the local area over to the object.
  FreeValue();
  valueType_ = static_cast<ValueType>(type);
  std::memcpy(value_, value, sizeof value_);
  blockLength_ = length;
  return true;
}

bool DataValueType::isValid() const {
  if (valueType_ > VALUE_INTERFACE) return false;
  // Restore accepts any byte for a bool, so a stored 7 is only caught here.
  if (valueType_ == VALUE_BOOL) return value_[0] <= 1;
  // Kinds from VALUE_BYTES up live behind a pointer, so a failed copy or an interface restored
  // from a block counts as invalid.
  if (valueType_ >= VALUE_BYTES) return Pointer() != nullptr;
  return true;
}
