/*
 * Packs class, type and version into one word, replacing one part at a time and refusing values
 * over its limit.
 */
#include "qem/files/slv_id.h"

namespace {

constexpr ULONG kClassShift = 27, kTypeShift = 7;
constexpr ULONG kClassBits = 0x1Fu << kClassShift, kTypeBits = 0xFFFFu << kTypeShift, kVersionBits = 0xFu;

}  // namespace

// Class 1, type 3 and version 2 give 0x08000000 + 0x180 + 2 = 0x08000182.
SlvID::SlvID(ULONG cls, ULONG type, ULONG version) : id_(0), skip_(false) {
  SetClass(cls);
  SetType(type);
  SetVersion(version);
}

bool SlvID::SetClass(ULONG cls) {
  if (cls > kSlvMaxClass) return false;
  id_ = (id_ & ~kClassBits) | cls << kClassShift;
  return true;
}

bool SlvID::SetType(ULONG type) {
  if (type > kSlvMaxType) return false;
  id_ = (id_ & ~kTypeBits) | type << kTypeShift;
  return true;
}

bool SlvID::SetVersion(ULONG version) {
  if (version > kSlvMaxVersion) return false;
  id_ = (id_ & ~kVersionBits) | version;
  return true;
}
