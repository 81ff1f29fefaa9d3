/*
 * Gives int32_t access to int, float and text records, and offers sign flipping, counting and a
 * text report for int data. GetIdx and SetIdx pick the conversion from the runtime m_uType and
 * declare an error for types they don't handle. PositiveValueCount1D and Report1D read m_pData
 * directly, so they see no elements in a subrange.
 */
#include "shared/n_vector_int.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/kernel/text_file.h"
#include "shared/n_string.h"
#include "shared/pointer_text.h"

namespace {

const char kGetSource[] = "NVectorInt::Get (unsigned long uIndex0, ...)";
const char kSetSource[] = "NVectorInt::Set (float fVal, ...)";

NString* asString(NDimension* record) { return static_cast<NString*>(record); }

}  // namespace

NVectorInt::NVectorInt(NVectorInt* other) : NVectorOf(other ? other->m_uNumDims : 0) {
  if (!other || other->m_uType != kTypeNVectorInt) {
    err_Declare("NVectorInt::NVectorInt (NVectorInt *)", ERR_ERROR, kMsgWrongRecordType, 0);
    // With type 0, later typed calls on this record refuse it instead of treating it as an int
    // array.
    m_uType = 0;
    return;
  }
  Duplicate(other);
}

int32_t NVectorInt::GetIdx(const ULONG* indices, ULONG count) {
  switch (m_uType) {
    case kTypeNVectorInt:
      return GetOwn(indices, count, "::Get (unsigned long uIndex0, ...)");
    case kTypeNVectorFloat: {
      float v = 0;
      return OtherElement(indices, count, v) ? TruncateTo<int32_t>(v) : 0;
    }
    case kTypeNStringChar: {
      void** slot = IndexCountFits(count) ? asString(this)->LocateIdx(indices) : nullptr;
      // Parsing stops at the first character that is not part of a decimal integer, so "12.7"
      // reads as 12 and text without a number as 0.
      return slot && *slot ? static_cast<int32_t>(std::strtol(static_cast<const char*>(*slot), nullptr, 10)) : 0;
    }
    default:
      err_Declare(kGetSource, ERR_ERROR, kMsgWrongRecordType, 0);
      return 0;
  }
}

bool NVectorInt::SetIdx(int32_t value, const ULONG* indices, ULONG count) {
  switch (m_uType) {
    case kTypeNVectorInt:
      return SetOwn(value, indices, count, "::Set (float fVal, ...)");
    case kTypeNVectorFloat:
      // Float holds integers exactly only up to 16777216; 16777217 is stored as 16777216.
      return AssignOther(static_cast<float>(value), indices, count);
    case kTypeNStringChar: {
      // Room for the longest value, -2147483648, which takes 11 characters and the terminator.
      char text[12];
      std::snprintf(text, sizeof text, "%i", value);
      return IndexCountFits(count) && asString(this)->Overwrite(text, indices);
    }
    default:
      err_Declare(kSetSource, ERR_ERROR, kMsgWrongRecordType, 0);
      return false;
  }
}

// A float record is refused without touching its element.
bool NVectorInt::FlipSignIdx(const ULONG* indices, ULONG count) {
  if (m_uType != kTypeNVectorInt) {
    RefuseRecordType(kName, "::FlipSign (unsigned long uIndex0, ...)");
    return false;
  }
  int32_t* p = IndexCountFits(count) ? static_cast<int32_t*>(LocateIdx(indices)) : nullptr;
  // INT32_MIN has no positive counterpart in 32 bits, so it is left unchanged and reported as a
  // failure.
  if (!p || *p == INT32_MIN) return false;
  *p = -*p;
  return true;
}

LONG NVectorInt::PositiveValueCount1D() const {
  if (m_uNumDims != 1 || m_uType != kTypeNVectorInt) return -1;
  const int32_t* v = reinterpret_cast<const int32_t*>(m_pData);
  LONG count = 0;
  // A null block ends the loop at once and gives 0, which differs from the -1 of a wrong shape or
  // type.
  for (ULONG i = 0; v && i < NumElements(); ++i)
    if (v[i] > 0) ++count;
  return count;
}

void NVectorInt::Report1D(const char* path, ULONG max) const {
  FILE* f = path ? platform::OpenFile(path, "wt") : nullptr;
  if (!f) return;
  if (m_uNumDims != 1) {
    std::fprintf(f, "NVectorInt has more than 1 dimension (%u); write another Report method!", m_uNumDims);
  } else {
    ULONG size = m_pSizes[0];
    // A max of 0 means no limit. For size 5, max 3 writes 3 values and max 10 writes 5.
    ULONG count = max && size >= max ? max : size;
    std::fprintf(f, "writing %u NVectorInt values from %s which has size %u \n", count, PointerText(this).c_str(),
                 size);
    const int32_t* v = reinterpret_cast<const int32_t*>(m_pData);
    for (ULONG i = 0; v && i < count; ++i) std::fprintf(f, "idx %u:\t %i \n", i, v[i]);
  }
  std::fclose(f);
}
