/*
 * Reads and writes elements as double, whatever supported type the record really holds. Both
 * methods switch on the runtime m_uType, not on the C++ class, and convert to or from the stored
 * element. Reads outside the extent give 0, while writes go through the assigning calls and may
 * grow the record.
 */
#include "shared/n_vector_double.h"

#include <cstdlib>

#include "shared/n_string.h"
#include "shared/n_vector_float.h"

namespace {

const char kGetSource[] = "NVectorDouble::Get (unsigned long uIndex0, ...)";
const char kSetSource[] = "NVectorDouble::Set (float fVal, ...)";

}  // namespace

double NVectorDouble::GetIdx(const ULONG* indices, ULONG count) {
  switch (m_uType) {
    case kTypeNVectorDouble:
      return GetOwn(indices, count, "::Get (unsigned long uIndex0, ...)");
    case kTypeNVectorInt: {
      int32_t v = 0;
      return OtherElement(indices, count, v) ? v : 0;
    }
    case kTypeNVectorFloat: {
      float v = 0;
      return OtherElement(indices, count, v) ? v : 0;
    }
    case kTypeNStringChar: {
      // NString and this class are related only through NDimension, so the cast has to pass
      // through that base.
      void** slot = IndexCountFits(count) ? static_cast<NString*>(static_cast<NDimension*>(this))->LocateIdx(indices)
                                          : nullptr;
      return slot && *slot ? std::strtod(static_cast<const char*>(*slot), nullptr) : 0;
    }
    default:
      err_Declare(kGetSource, ERR_ERROR, kMsgWrongRecordType, 0);
      return 0;
  }
}

bool NVectorDouble::SetIdx(double value, const ULONG* indices, ULONG count) {
  switch (m_uType) {
    case kTypeNVectorDouble:
      return SetOwn(value, indices, count, "::Set (float fVal, ...)");
    case kTypeNVectorInt:
      // Drops the fraction and saturates: 2.9 becomes 2, 3e9 becomes 2147483647, and NaN becomes
      // 0.
      return AssignOther(TruncateTo<int32_t>(value), indices, count);
    case kTypeNVectorFloat:
      return AssignOther(ClampToFloat(value), indices, count);
    case kTypeNStringChar: {
      char text[48];
      DoubleText(value, text, sizeof text);
      return IndexCountFits(count) && static_cast<NString*>(static_cast<NDimension*>(this))->Overwrite(text, indices);
    }
    default:
      err_Declare(kSetSource, ERR_ERROR, kMsgWrongRecordType, 0);
      return false;
  }
}
