/*
 * Ties each small integer type to its type id and its name, leaving storage, access and scans to
 * NVectorOf. Get and Set in that base call GetIdx and SetIdx on the member class, so a member
 * changes a conversion just by declaring its own version.
 */
#pragma once
// The small integer members of NVector. Only NVectorUShort::Get converts (from a float record);
// the rest refuse a record of another type.
#include <cstdint>

#include "shared/n_vector_typed.h"
#include "shared/type_id_registry.h"

// For classes derived directly from NVectorOf. The first form takes the dimension count and
// optional sizes; the second copies another record. A null source gives zero dimensions, and
// Duplicate then returns false, leaving the record without data.
#define NVECTOR_MEMBER_CONSTRUCTORS(Class)                                  \
  template <class N, class... S, class = IfIndex<N>>                        \
  explicit Class(N n, S... sizes) : NVectorOf(static_cast<BYTE>(n)) {      \
    SizeAtBirth(sizes...);                                                  \
  }                                                                         \
  explicit Class(Class* other) : NVectorOf(other ? other->m_uNumDims : 0) { \
    Duplicate(other);                                                       \
  }

class VELMAR_API NVectorChar : public NVectorOf<int8_t, kTypeNVectorChar, NVectorChar> {
 public:
  // Prefixes the refusal messages, as in "NVectorChar::Set (...)".
  static constexpr const char* kName = "NVectorChar";
  NVECTOR_MEMBER_CONSTRUCTORS(NVectorChar)
};

class VELMAR_API NVectorUChar : public NVectorOf<uint8_t, kTypeNVectorUChar, NVectorUChar> {
 public:
  static constexpr const char* kName = "NVectorUChar";
  NVECTOR_MEMBER_CONSTRUCTORS(NVectorUChar)
};

class VELMAR_API NVectorShort : public NVectorOf<int16_t, kTypeNVectorShort, NVectorShort> {
 public:
  static constexpr const char* kName = "NVectorShort";
  NVECTOR_MEMBER_CONSTRUCTORS(NVectorShort)
};

class VELMAR_API NVectorUShort : public NVectorOf<uint16_t, kTypeNVectorUShort, NVectorUShort> {
 public:
  static constexpr const char* kName = "NVectorUShort";
  NVECTOR_MEMBER_CONSTRUCTORS(NVectorUShort)
  uint16_t GetIdx(const ULONG* indices, ULONG count);
};

class VELMAR_API NVectorUInt : public NVectorOf<uint32_t, kTypeNVectorUInt, NVectorUInt> {
 public:
  static constexpr const char* kName = "NVectorUInt";
  NVECTOR_MEMBER_CONSTRUCTORS(NVectorUInt)
};
