/*
 * Gives float access to float, integer, double and text records, and searches or cleans float
 * data. GetIdx and SetIdx choose the conversion by the runtime m_uType. The searches go through
 * the traversal kept in the record: SubsetContainsIdx opens and closes its own, while
 * RefMatchInTraversal continues one the caller has begun.
 */
#include "shared/n_vector_float.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shared/n_string.h"

namespace {

const char kGetSource[] = "NVectorFloat::Get (unsigned long uIndex0, ...)";
const char kSetSource[] = "NVectorFloat::Set (float fVal, ...)";

NString* asString(NDimension* record) { return static_cast<NString*>(record); }

}  // namespace

void FloatText(float value, char* text, ULONG size) {
  // 999999 itself still prints as 999999.000000, while 1234567 prints as 1.234567e+06.
  std::snprintf(text, size, value > 999999 || value < -999999 ? "%e" : "%f", value);
}

void DoubleText(double value, char* text, ULONG size) {
  std::snprintf(text, size, value > 999999 || value < -999999 ? "%.14e" : "%f", value);
}

void NVectorFloat::CopyOrView(NVectorFloat* other, ULONG mode, const ULONG* pairs, ULONG pairWords) {
  const char source[] = "NVectorFloat::NVectorFloat (NVectorFloat *, unsigned long, ...)";
  if (mode != 1 && mode != 2) {
    err_Declare(source, ERR_ERROR, kMsgBadCopyMode, 0);
    return;
  }
  if (!other || other->m_uType != kTypeNVectorFloat) {
    err_Declare(source, ERR_ERROR, kMsgWrongRecordType, 0);
    return;
  }
  if (mode == 1)
    Duplicate(other);
  else if (pairWords == 2 * m_uNumDims)
    SubsetInit(other, pairs);
}

float NVectorFloat::GetIdx(const ULONG* indices, ULONG count) {
  switch (m_uType) {
    case kTypeNVectorFloat:
      return GetOwn(indices, count, "::Get (unsigned long uIndex0, ...)", kMissingFloat);
    case kTypeNVectorUShort: {
      uint16_t v;
      return OtherElement(indices, count, v) ? static_cast<float>(v) : kMissingFloat;
    }
    case kTypeNVectorInt: {
      int32_t v;
      return OtherElement(indices, count, v) ? static_cast<float>(v) : kMissingFloat;
    }
    case kTypeNVectorDouble: {
      double v;
      // Clamping makes a stored 1e300 read as 1e38, the same value as a missing element.
      return OtherElement(indices, count, v) ? ClampToFloat(v) : kMissingFloat;
    }
    case kTypeNStringChar: {
      void** slot = IndexCountFits(count) ? asString(this)->LocateIdx(indices) : nullptr;
      // A slot outside the extent is missing, but an existing slot without text counts as 0.
      if (!slot) return kMissingFloat;
      return *slot ? std::strtof(static_cast<const char*>(*slot), nullptr) : 0.0f;
    }
    default:
      err_Declare(kGetSource, ERR_ERROR, kMsgWrongRecordType, 0);
      return 0;
  }
}

bool NVectorFloat::SetIdx(float value, const ULONG* indices, ULONG count) {
  switch (m_uType) {
    case kTypeNVectorFloat:
      return SetOwn(value, indices, count, "::Set (float fVal, ...)");
    case kTypeNVectorInt:
      return AssignOther(TruncateTo<int32_t>(value), indices, count);
    case kTypeNVectorDouble:
      return AssignOther(static_cast<double>(value), indices, count);
    case kTypeNStringChar: {
      char text[32];
      FloatText(value, text, sizeof text);
      return IndexCountFits(count) && asString(this)->Overwrite(text, indices);
    }
    default:
      err_Declare(kSetSource, ERR_ERROR, kMsgWrongRecordType, 0);
      return false;
  }
}

bool NVectorFloat::ReplaceNANs(float value) {
  // A subrange has no block of its own, so it returns false and its parent's cells stay untouched.
  if (m_uType != kTypeNVectorFloat || !m_pData) return false;
  float* v = reinterpret_cast<float*>(m_pData);
  bool replaced = false;
  for (ULONG i = 0; i < NumElements(); ++i) {
    if (std::isnan(v[i])) {
      v[i] = value;
      replaced = true;
    }
  }
  return replaced;
}

bool NVectorFloat::SubsetContainsIdx(float value, float tolerance, const ULONG* fixed) {
  if (m_uType != kTypeNVectorFloat || !Begin(nullptr, m_uNumDims ? fixed : nullptr)) return false;
  bool found = false;
  do {
    const float* p = RefTraversal();
    found = p && Matches(*p, value, tolerance);
  } while (!found && Next());
  // Reached on a hit as well as a miss, so the traversal is closed either way.
  End();
  return found;
}

float* NVectorFloat::RefMatchInTraversal(float value, float tolerance) {
  if (m_uType != kTypeNVectorFloat || !m_pTraversal) return nullptr;
  // The current element is tested before moving on. To find the next match after a hit, the caller
  // must call Next first, or the same element is returned again.
  do {
    float* p = RefTraversal();
    // The tolerance is inclusive: value 2 with tolerance 0.5 accepts 1.5 to 2.5. A NaN element
    // never matches.
    if (p && Matches(*p, value, tolerance)) return p;
  } while (Next());
  return nullptr;
}
