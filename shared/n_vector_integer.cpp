/*
 * Reads a uint16_t element, converting it when the record holds floats; outside the extent gives
 * 0.
 */
#include "shared/n_vector_integer.h"

uint16_t NVectorUShort::GetIdx(const ULONG* indices, ULONG count) {
  if (m_uType != kTypeNVectorFloat) return GetOwn(indices, count, "::Get (unsigned long uIndex0, ...)");
  float v;
  if (!OtherElement(indices, count, v)) return 0;
  // Going through int64_t keeps the low 16 bits instead of saturating: 70000 gives 4464.
  return static_cast<uint16_t>(TruncateTo<int64_t>(v));
}
