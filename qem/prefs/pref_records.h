#pragma once
// Shape checks and builders of the value records of preference entries. A set file is outside
// input: a record is read as a type only after its type id and shape have been checked.
#include <string>

#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/n_vector_int.h"
#include "shared/n_vector_integer.h"
#include "shared/tag_ref.h"
#include "velmar/errors/error_manager.h"

namespace prefrecords {

// The record as V when it has that type, dims dimensions and at least count elements in its
// first; null otherwise.
template <class V>
V* As(TagRef* record, ULONG typeId, ULONG dims, ULONG count) {
  if (!record || record->GetType() != typeId) return nullptr;
  V* v = static_cast<V*>(record);
  if (v->NumDimensions() != dims || v->DimensionSize(0) < count) return nullptr;
  return v;
}
inline NVectorUInt* UInts(TagRef* r, ULONG dims, ULONG count) {
  return As<NVectorUInt>(r, kTypeNVectorUInt, dims, count);
}
inline NVectorInt* Ints(TagRef* r, ULONG count) { return As<NVectorInt>(r, kTypeNVectorInt, 1, count); }
inline NVectorFloat* Floats(TagRef* r, ULONG count) { return As<NVectorFloat>(r, kTypeNVectorFloat, 1, count); }
inline NVectorUChar* Bytes(TagRef* r) { return As<NVectorUChar>(r, kTypeNVectorUChar, 1, 1); }
inline NStringChar* Strings(TagRef* r, ULONG dims, ULONG count) {
  return As<NStringChar>(r, kTypeNStringChar, dims, count);
}

// One text in a one-element string record.
inline NStringChar* Text(const char* text) {
  auto* s = new NStringChar(1, 1);
  if (s && !s->Set(text, 0)) {
    s->ShakeTag();
    return nullptr;
  }
  return s;
}

template <class V, class T>
V* Triple(T value, T min, T max) {
  V* v = new V(1, 3);
  if (v && !(v->Set(value, 0) && v->Set(min, 1) && v->Set(max, 2))) {
    v->ShakeTag();
    return nullptr;
  }
  return v;
}

template <class V, class T>
V* Single(T value) {
  V* v = new V(1, 1);
  if (v && !v->Set(value, 0)) {
    v->ShakeTag();
    return nullptr;
  }
  return v;
}

// Drops a record nobody took.
inline void Drop(TagRef* record) {
  if (record) record->ShakeTag();
}

inline void Post(const std::string& text) { err_PostMessage(text.c_str()); }
inline void Post(const char* op, const char* suffix) { Post(std::string("UserPref::") + op + suffix); }

}  // namespace prefrecords
