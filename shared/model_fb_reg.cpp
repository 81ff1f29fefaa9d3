/*
 * Implements the storage side of the factor-based regression record and of its per-Y records. Each
 * constructor points the function slots of its record at the free functions at the end, which cast
 * the record and forward to the class methods. When a model is read, one block sets the number of
 * Ys, the next makes an empty slot for each Y, and the sub-records then fill the slots, so the
 * blocks must arrive in that order. Children are held as a pointer with its tag, and both change
 * together through SafeReplace. Blocks and sub-records of the base come first, so the methods pass
 * low numbers on to the base.
 */
#include "shared/model_fb_reg.h"

#include <cstring>
#include <vector>

#include "shared/block_io.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"

namespace {

const char kPerYReadSource[] = "ModelFBRegPerY::PerYReadBlock";
const char kPerYSubSource[] = "ModelFBRegPerY::PerYSetSubTagRef";
const char kReadSource[] = "ModelFBReg::ModelFBRegReadBlock";
const char kSubSource[] = "ModelFBReg::ModelFBRegSetSubTagRef";

ModelFBRegPerY* asPerY(TagRef* r) { return static_cast<ModelFBRegPerY*>(r); }
ModelFBReg* asFBReg(TagRef* r) { return static_cast<ModelFBReg*>(r); }

// Returns false after declaring the error, so that a setter can refuse a child in one return
// statement.
bool refuseMember(const char* source) {
  err_Declare(source, ERR_ERROR, kMsgWrongRecordType, 0);
  return false;
}

// Null counts as not being a float array, so callers that allow null to clear a member must test
// for it first.
bool isFloats(TagRef* r) { return r && r->GetType() == kTypeNVectorFloat; }

// Built in at load so the data store can rebuild stored regression models from their type ids.
const bool registered =
    RegisterTagRefType(kTypeModelFBReg, [] { return static_cast<TagRef*>(new ModelFBReg); }) &&
    RegisterTagRefType(kTypeModelFBRegPerY, [] { return static_cast<TagRef*>(new ModelFBRegPerY); });

}  // namespace

ModelFBRegPerY::ModelFBRegPerY()
    : m_uBestComponent(0), m_fYLowLimit(0), m_fYHighLimit(0), m_pEigenValues(nullptr), m_uEigenValuesTag(0) {
  // Set in the constructor body, after the base constructor has run, so these values and slots are
  // the ones that stay.
  m_uType = kTypeModelFBRegPerY;
  m_uVersion = kVersion;
  Destructor = MFBRegPerYDestructor;
  NumberOfBlocks = MFBRegPerYNumberOfBlocks;
  SizeOfBlock = MFBRegPerYSizeOfBlock;
  ReadBlock = MFBRegPerYReadBlock;
  WriteBlock = MFBRegPerYWriteBlock;
  NumberOfSubTagRefs = MFBRegPerYNumberOfSubTagRefs;
  GetSubTagRef = MFBRegPerYGetSubTagRef;
  SetSubTagRef = MFBRegPerYSetSubTagRef;
  // SafeReplace is handed the old pointer and tag as well as the new record, so both must be zero
  // before the first member is set.
  for (ULONG i = 0; i < kPerYMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  (void)registered;
}

// The cast relies on SetMember and PerYSetSubTagRef letting nothing but float arrays into the
// slots.
NVectorFloat* ModelFBRegPerY::GetMember(ULONG member) const {
  return member < kPerYMemberCount ? static_cast<NVectorFloat*>(m_pMembers[member]) : nullptr;
}

bool ModelFBRegPerY::SetMember(ULONG member, NVectorFloat* record) {
  // A null record is allowed and clears the member. A bad index or type only returns false here,
  // while PerYSetSubTagRef also declares an error.
  if (member >= kPerYMemberCount || (record && !isFloats(record))) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

NVectorFloat* ModelFBRegPerY::GetEigenValues() const { return static_cast<NVectorFloat*>(m_pEigenValues); }

// The eigenvalues sit outside m_pMembers, so neither the presence words nor the sub-record calls
// reach them; the destructor has to release them separately.
bool ModelFBRegPerY::SetEigenValues(NVectorFloat* record) {
  if (record && !isFloats(record)) return false;
  return SafeReplace(m_pEigenValues, m_uEigenValuesTag, record);
}

bool ModelFBRegPerY::PerYDestructor() {
  // While the record is still referenced its members must stay, so the call goes straight to the
  // base and nothing is released.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kPerYMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  SafeReplace(m_pEigenValues, m_uEigenValuesTag, nullptr);
  return TagRefDestructor();
}

ULONG ModelFBRegPerY::PerYSizeOfBlock(ULONG block) const {
  if (block < TagRefNumBlocks()) return TagRefSizeOfBlock(block);
  // The size is the sum of what PerYWriteBlock puts out: 4 bytes for the component, 8 for the two
  // limits and 8 * 4 = 32 for the presence words, 44 in all.
  return block == 1 ? kBlock1Size : 0;
}

bool ModelFBRegPerY::PerYReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < TagRefNumBlocks()) return TagRefReadBlock(block, storedSize, proxy);
  // The literal 1 is the first block after the base's, and would have to move if the base's block
  // count changed.
  if (block != 1) return false;
  // A stored block longer than 44 bytes is accepted and just its first 44 bytes are read here; a
  // shorter one or version 0 is refused.
  if (m_uVersion == 0 || storedSize < kBlock1Size) return RefuseBlock(kPerYReadSource);
  ULONG presence[kPerYMemberCount];
  // Members arrive as sub-records; their presence words need no keeping.
  return ReadWord(proxy, m_uBestComponent) && ReadItems(proxy, &m_fYLowLimit, 4, 1) &&
         ReadItems(proxy, &m_fYHighLimit, 4, 1) && ReadItems(proxy, presence, 4, kPerYMemberCount);
}

bool ModelFBRegPerY::PerYWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < TagRefNumBlocks()) return TagRefWriteBlock(block, proxy);
  if (block != 1) return false;
  ULONG presence[kPerYMemberCount];
  // The words record just whether each member is set. The order of the writes below must match the
  // order of the reads in PerYReadBlock.
  for (ULONG i = 0; i < kPerYMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  return WriteWord(proxy, m_uBestComponent) && WriteItems(proxy, &m_fYLowLimit, 4, 1) &&
         WriteItems(proxy, &m_fYHighLimit, 4, 1) && WriteItems(proxy, presence, 4, kPerYMemberCount);
}

bool ModelFBRegPerY::PerYSetSubTagRef(ULONG index, TagRef* child) {
  // Unlike SetMember, a null child is refused here, because isFloats is false for null.
  if (index >= kPerYMemberCount || !isFloats(child)) return refuseMember(kPerYSubSource);
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

// The model type is passed on to the base, so regression models of different algorithms share this
// class and its one type id.
ModelFBReg::ModelFBReg(const char* modelName, ULONG modelType)
    : ModelBase(modelName, modelType),
      m_uNumYs(0),
      m_fProbability(0),
      m_uOSCComponents(0),
      m_fOSCTolerance(0),
      m_pPerY(nullptr),
      m_uPerYSlots(0),
      m_pSampleCountText(nullptr) {
  m_uType = kTypeModelFBReg;
  m_uVersion = kVersion;
  Destructor = MFBRegDestructor;
  NumberOfBlocks = MFBRegNumberOfBlocks;
  SizeOfBlock = MFBRegSizeOfBlock;
  ReadBlock = MFBRegReadBlock;
  WriteBlock = MFBRegWriteBlock;
  NumberOfSubTagRefs = MFBRegNumberOfSubTagRefs;
  GetSubTagRef = MFBRegGetSubTagRef;
  SetSubTagRef = MFBRegSetSubTagRef;
  // This slot has no counterpart in the per-Y record, which derives from TagRef and not from
  // ModelBase.
  RichInfo = MFBRegRichInfo;
  for (ULONG i = 0; i < kFBRegMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
}

NVectorFloat* ModelFBReg::GetMember(ULONG member) const {
  // The Y names are a string store, so handing them out as a float array would be a wrong cast;
  // GetYNames is the way to them.
  if (member == kFBRegYNames || member >= kFBRegMemberCount) return nullptr;
  return static_cast<NVectorFloat*>(m_pMembers[member]);
}

bool ModelFBReg::SetMember(ULONG member, NVectorFloat* record) {
  if (member == kFBRegYNames || member >= kFBRegMemberCount || (record && !isFloats(record))) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

NStringChar* ModelFBReg::GetYNames() const { return static_cast<NStringChar*>(m_pMembers[kFBRegYNames]); }

// Null clears the names; a record of another type is refused without a declared error.
bool ModelFBReg::SetYNames(NStringChar* names) {
  if (names && names->GetType() != kTypeNStringChar) return false;
  return SafeReplace(m_pMembers[kFBRegYNames], m_uMemberTags[kFBRegYNames], names);
}

// Expects that no slot table exists, as it overwrites m_pPerY without freeing it; both callers
// test for that first. Zero slots succeed and leave the pointer null.
bool ModelFBReg::MakeSlots(ULONG n) {
  if (n == 0) return true;
  ULONG bytes;
  // Without this check a large count could wrap in 32 bits: if a slot takes 16 bytes, 0x10000000
  // slots would come out as 0 bytes.
  if (!MulFits(n, sizeof(PerYSlot), bytes)) return false;
  m_pPerY = static_cast<PerYSlot*>(TagRefMalloc(bytes));
  if (!m_pPerY) return false;
  // Zeroed slots read as "no record, no tag", which GetPerY returns as null and SafeReplace can
  // fill.
  std::memset(m_pPerY, 0, bytes);
  m_uPerYSlots = n;
  return true;
}

// The records are released before the table that holds their tags is freed. Resetting the pointer
// and count makes GetPerY return null afterwards and lets a new table be made.
void ModelFBReg::ReleasePerY() {
  for (ULONG i = 0; i < m_uPerYSlots; ++i) SafeReplace(m_pPerY[i].record, m_pPerY[i].tag, nullptr);
  TagRefFree(m_pPerY);
  m_pPerY = nullptr;
  m_uPerYSlots = 0;
}

bool ModelFBReg::CreatePerYRecords(ULONG n) {
  // Existing slots are kept and reported as success, whatever n is.
  if (m_pPerY) return true;
  if (!MakeSlots(n)) return false;
  m_uNumYs = n;
  for (ULONG i = 0; i < n; ++i) {
    ModelFBRegPerY* y = new ModelFBRegPerY;
    if (!y || !SafeReplace(m_pPerY[i].record, m_pPerY[i].tag, y)) {
      // This record never got into a slot, so ReleasePerY would not reach it and it has to be let
      // go here.
      if (y) y->ShakeTag();
      ReleasePerY();
      return false;
    }
  }
  return true;
}

ModelFBRegPerY* ModelFBReg::GetPerY(ULONG i) const {
  // Bounded by the slots that exist and not by m_uNumYs, since SetNumYs or block 3 can change the
  // count without making slots.
  return i < m_uPerYSlots ? asPerY(m_pPerY[i].record) : nullptr;
}

ULONG ModelFBReg::BestComponentOf(ULONG i) const {
  // Y 1 is record 0. The range test comes first because i - 1 would wrap for i = 0.
  ModelFBRegPerY* y = i >= 1 && i <= m_uNumYs ? GetPerY(i - 1) : nullptr;
  return y ? y->GetBestComponent() : 1;
}

bool ModelFBReg::ModelFBRegDestructor() {
  // As in the per-Y record, a record still in use keeps its children.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kFBRegMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  ReleasePerY();
  TagRefFree(m_pSampleCountText);
  m_pSampleCountText = nullptr;
  return ModelBaseDestructor();
}

ULONG ModelFBReg::ModelFBRegSizeOfBlock(ULONG block) const {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseSizeOfBlock(block);
  if (block == 3) return kBlock3Size;
  ULONG bytes = 0;
  // Block 4 grows with the number of Ys: 3 Ys give 12 bytes. A product that does not fit gives 0.
  return block == 4 && MulFits(m_uNumYs, 4, bytes) ? bytes : 0;
}

// The words are read before any slot is made, so a count costs memory only as its bytes arrive;
// a size that is not four bytes per Y is refused.
bool ModelFBReg::ReadPerYPresence(ULONG storedSize, StreamProxy* proxy) {
  ULONG expected = 0;
  // An existing slot table is refused too, since making a second one would lose the first along
  // with its records.
  if (!MulFits(m_uNumYs, 4, expected) || storedSize != expected || m_pPerY) return RefuseBlock(kReadSource);
  std::vector<BYTE> words;
  if (!ReadBlockBytes(proxy, storedSize, words)) return false;
  // The words themselves are not looked at; the slots start empty and are filled by
  // ModelFBRegSetSubTagRef.
  if (!MakeSlots(m_uNumYs)) return RefuseBlock(kReadSource);
  return true;
}

bool ModelFBReg::ModelFBRegReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseReadBlock(block, storedSize, proxy);
  // The expected size comes from m_uNumYs, which block 3 sets. With the count still 0, a block 4
  // holding any bytes would be refused.
  if (block == 4) return ReadPerYPresence(storedSize, proxy);
  if (block != 3) return false;
  if (m_uVersion == 0 || storedSize < kBlock3Size) return RefuseBlock(kReadSource);
  ULONG presence[kFBRegMemberCount];
  return ReadWord(proxy, m_uNumYs) && ReadItems(proxy, &m_fProbability, 4, 1) && ReadWord(proxy, m_uOSCComponents) &&
         ReadItems(proxy, &m_fOSCTolerance, 4, 1) && ReadItems(proxy, presence, 4, kFBRegMemberCount);
}

bool ModelFBReg::ModelFBRegWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseWriteBlock(block, proxy);
  if (!MayWrite()) return false;
  if (block == 4) {
    // Writes one word for each of m_uNumYs, with 0 where a record is absent, so the length agrees
    // with ModelFBRegSizeOfBlock.
    for (ULONG i = 0; i < m_uNumYs; ++i)
      if (!WriteWord(proxy, GetPerY(i) ? 1 : 0)) return false;
    return true;
  }
  if (block != 3) return false;
  ULONG presence[kFBRegMemberCount];
  for (ULONG i = 0; i < kFBRegMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  return WriteWord(proxy, m_uNumYs) && WriteItems(proxy, &m_fProbability, 4, 1) && WriteWord(proxy, m_uOSCComponents) &&
         WriteItems(proxy, &m_fOSCTolerance, 4, 1) && WriteItems(proxy, presence, 4, kFBRegMemberCount);
}

ULONG ModelFBReg::ModelFBRegNumberOfSubTagRefs() const {
  // Summed in 64 bits because m_uNumYs may come from a file: at 0xFFFFFFFF, adding the 8 members
  // in 32 bits would wrap to 7.
  unsigned long long n = static_cast<unsigned long long>(ModelBaseNumberOfSubTagRefs()) + kFBRegMemberCount + m_uNumYs;
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(n);
}

TagRef* ModelFBReg::ModelFBRegGetSubTagRef(ULONG index) const {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseGetSubTagRef(index);
  // After the base's indexes are taken off, 0 to 7 are the members and 8 is the first per-Y
  // record, so 10 leads to GetPerY(2).
  index -= base;
  if (index < kFBRegMemberCount) return m_pMembers[index];
  index -= kFBRegMemberCount;
  return index < m_uNumYs ? GetPerY(index) : nullptr;
}

bool ModelFBReg::ModelFBRegSetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseSetSubTagRef(index, child);
  index -= base;
  if (index < kFBRegMemberCount) {
    // The names slot is the one member slot that takes a string store. Checking the type here is
    // what makes the casts in GetMember and GetYNames valid.
    ULONG wanted = index == kFBRegYNames ? kTypeNStringChar : kTypeNVectorFloat;
    if (!child || child->GetType() != wanted) return refuseMember(kSubSource);
    return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
  }
  index -= kFBRegMemberCount;
  // Both bounds are needed: the number of Ys may have been read while no slots were made, and then
  // m_pPerY is null.
  if (!child || child->GetType() != kTypeModelFBRegPerY || index >= m_uNumYs || index >= m_uPerYSlots)
    return refuseMember(kSubSource);
  return SafeReplace(m_pPerY[index].record, m_pPerY[index].tag, child);
}

// These forwarders cast without checking, so each may be called only on a record of the type whose
// constructor installed it.
bool MFBRegPerYDestructor(TagRef* r) { return asPerY(r)->PerYDestructor(); }
ULONG MFBRegPerYNumberOfBlocks(TagRef* r) { return asPerY(r)->PerYNumberOfBlocks(); }
ULONG MFBRegPerYSizeOfBlock(TagRef* r, ULONG b) { return asPerY(r)->PerYSizeOfBlock(b); }
bool MFBRegPerYReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asPerY(r)->PerYReadBlock(b, size, p); }
bool MFBRegPerYWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asPerY(r)->PerYWriteBlock(b, p); }
ULONG MFBRegPerYNumberOfSubTagRefs(TagRef* r) { return asPerY(r)->PerYNumberOfSubTagRefs(); }
TagRef* MFBRegPerYGetSubTagRef(TagRef* r, ULONG i) { return asPerY(r)->PerYGetSubTagRef(i); }
bool MFBRegPerYSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asPerY(r)->PerYSetSubTagRef(i, child); }

bool MFBRegDestructor(TagRef* r) { return asFBReg(r)->ModelFBRegDestructor(); }
ULONG MFBRegNumberOfBlocks(TagRef* r) { return asFBReg(r)->ModelFBRegNumberOfBlocks(); }
ULONG MFBRegSizeOfBlock(TagRef* r, ULONG b) { return asFBReg(r)->ModelFBRegSizeOfBlock(b); }
bool MFBRegReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asFBReg(r)->ModelFBRegReadBlock(b, size, p); }
bool MFBRegWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asFBReg(r)->ModelFBRegWriteBlock(b, p); }
ULONG MFBRegNumberOfSubTagRefs(TagRef* r) { return asFBReg(r)->ModelFBRegNumberOfSubTagRefs(); }
TagRef* MFBRegGetSubTagRef(TagRef* r, ULONG i) { return asFBReg(r)->ModelFBRegGetSubTagRef(i); }
bool MFBRegSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asFBReg(r)->ModelFBRegSetSubTagRef(i, child); }
bool MFBRegRichInfo(ModelBase* r, CharBuff* out) { return static_cast<ModelFBReg*>(r)->ModelFBRegRichInfo(out); }
