/*
 * Holds a merge history in four member records and moves it to and from an archive. The record's
 * own block carries the version, the largest distance and presence words, while the vectors
 * themselves are handed out and taken in as sub-records through the function pointers set in the
 * constructor. Reading the block drops the old members, so it has to come before the sub-records
 * are set. The entry accessors check for an absent vector and for the range, so they can be called
 * on an empty record.
 */
#include "shared/cluster_tr.h"

#include <cstring>

#include "shared/block_io.h"
#include "shared/n_vector_float.h"
#include "shared/n_vector_int.h"

namespace {

ClusterTR* self(TagRef* r) { return static_cast<ClusterTR*>(r); }

bool destroy(TagRef* r) { return self(r)->ClusterTRDestructor(); }
ULONG oneBlock(TagRef*) { return 1; }
ULONG sizeOfBlock(TagRef* r, ULONG b) { return self(r)->ClusterTRSizeOfBlock(b); }
bool readBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return self(r)->ClusterTRReadBlock(b, size, p); }
bool writeBlock(TagRef* r, ULONG b, StreamProxy* p) { return self(r)->ClusterTRWriteBlock(b, p); }
ULONG memberCount(TagRef*) { return ClusterTR::kMembers; }
TagRef* member(TagRef* r, ULONG i) { return self(r)->MemberRef(i); }
bool setMember(TagRef* r, ULONG i, TagRef* c) { return self(r)->ClusterTRSetSubTagRef(i, c); }

// Built in at load so a restore can make the record from its type id.
const bool registered = RegisterTagRefType(kTypeClusterTR, [] { return static_cast<TagRef*>(new ClusterTR); });

}  // namespace

ClusterTR::ClusterTR() : m_fDistMax(0) {
  m_uType = kTypeClusterTR;
  m_uVersion = kVersion;
  Destructor = destroy;
  NumberOfBlocks = oneBlock;
  SizeOfBlock = sizeOfBlock;
  ReadBlock = readBlock;
  WriteBlock = writeBlock;
  NumberOfSubTagRefs = memberCount;
  GetSubTagRef = member;
  SetSubTagRef = setMember;
  (void)registered;
}

bool ClusterTR::InitForMerges(ULONG n) {
  TagRef* made[kMembers] = {new NVectorInt(1, n), new NVectorInt(1, n), new NVectorInt(1, n), new NVectorFloat(1, n)};
  bool sized = true;
  // A vector that did not come out with n entries counts as a failure, just like one that could
  // not be made.
  for (TagRef* r : made) sized = sized && r && static_cast<NDimension*>(r)->DimensionSize(0) == n;
  // The new vectors are held here first, so the present members are untouched until all four are
  // known to be good.
  HeldRecord fresh[kMembers];
  for (ULONG i = 0; sized && i < kMembers; ++i) sized = fresh[i].Share(made[i]);
  if (!sized) {
    for (ULONG i = 0; i < kMembers; ++i)
      if (fresh[i].m_pRecord)
        fresh[i].Release();
      else if (made[i])
        made[i]->ShakeTag();
    return false;
  }
  for (ULONG i = 0; i < kMembers; ++i) {
    m_Members[i].Release();
    m_Members[i] = fresh[i];
  }
  return true;
}

ULONG ClusterTR::NumMerges() const {
  auto* high = m_Members[kHigh].As<NVectorInt>();
  return high ? high->DimensionSize(0) : 0;
}

LONG ClusterTR::GetIndex(Member which, ULONG i) const {
  // Index 3 is the float vector, so it is turned away before the cast to an integer vector.
  auto* v = which < kDistance ? m_Members[which].As<NVectorInt>() : nullptr;
  return v && i < v->DimensionSize(0) ? v->Get(i) : -1;
}

void ClusterTR::SetIndex(Member which, ULONG i, LONG value) {
  auto* v = which < kDistance ? m_Members[which].As<NVectorInt>() : nullptr;
  if (v && i < v->DimensionSize(0)) v->Set(value, i);
}

float ClusterTR::GetDistance(ULONG i) const {
  auto* v = m_Members[kDistance].As<NVectorFloat>();
  return v && i < v->DimensionSize(0) ? v->Get(i) : -1.0f;
}

void ClusterTR::SetDistance(ULONG i, float value) {
  auto* v = m_Members[kDistance].As<NVectorFloat>();
  if (v && i < v->DimensionSize(0)) v->Set(value, i);
}

bool ClusterTR::ClusterTRDestructor() {
  // While the record is still referenced its members must stay usable, so the base is asked
  // without releasing them.
  if (IsReferenced()) return TagRefDestructor();
  for (HeldRecord& m : m_Members) m.Release();
  return TagRefDestructor();
}

ULONG ClusterTR::ClusterTRSizeOfBlock(ULONG block) const {
  return block == 0 ? (m_uVersion < 7 ? 4 : kBlockBytes) : 0;
}

// A block of any other size is refused before anything is read, so the members stay as they are.
bool ClusterTR::ClusterTRReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block != 0 || storedSize != kBlockBytes) return false;
  // Version, distance and four presence words make up the 24 bytes. The presence words are read to
  // use up the block, but the members are filled by ClusterTRSetSubTagRef.
  ULONG words[6];
  if (!ReadItems(proxy, words, 4, 6) || words[0] < 7) return false;
  for (HeldRecord& m : m_Members) m.Release();
  m_uVersion = words[0];
  // The word holds the bits of a float, so they are copied rather than converted as a number.
  std::memcpy(&m_fDistMax, &words[1], 4);
  return true;
}

bool ClusterTR::ClusterTRWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block != 0 || m_uVersion < 7) return false;
  bool done = WriteWord(proxy, m_uVersion) && WriteItems(proxy, &m_fDistMax, 4, 1);
  for (const HeldRecord& m : m_Members) done = done && WriteWord(proxy, m.m_pRecord ? 1 : 0);
  return done;
}

bool ClusterTR::ClusterTRSetSubTagRef(ULONG index, TagRef* child) {
  if (!child || index >= kMembers) return false;
  // The accessors cast members without looking at their type, so a child of the wrong type must be
  // refused here.
  ULONG wanted = index == kDistance ? kTypeNVectorFloat : kTypeNVectorInt;
  return child->GetType() == wanted && m_Members[index].Share(child);
}
