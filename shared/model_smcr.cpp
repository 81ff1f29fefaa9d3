/*
 * Implements the stored MCR model record: the model base extended by a chosen setting, the number
 * of settings and a fixed set of float-array members. The constructor points the base's callbacks
 * at the free functions at the end, which cast the record and forward to its methods. Saving
 * writes the two numbers and one presence word per member in block 3, while the arrays themselves
 * travel as sub-records numbered after the base's. On reading, those arrays come back one by one
 * through ModelSMCRSetSubTagRef.
 */
#include "shared/model_smcr.h"

#include <cstdio>
#include <cstring>

#include "shared/block_io.h"
#include "shared/char_buff.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"

namespace {

const char kReadSource[] = "ModelSMCR::ModelSMCRReadBlock";
const char kSubSource[] = "ModelSMCR::ModelSMCRSetSubTagRef";

ModelSMCR* asSMCR(TagRef* r) { return static_cast<ModelSMCR*>(r); }

// Built in at load so the data store can rebuild a stored MCR model from its type id.
const bool registered = RegisterTagRefType(kTypeModelSMCR, [] { return static_cast<TagRef*>(new ModelSMCR); });

}  // namespace

ModelSMCR::ModelSMCR(const char* modelName)
    : ModelBase(modelName, kAlgoMCR), m_uBestSetting(0), m_uNumBestSettings(0), m_szSourceName{} {
  // Set after the base constructor has run, so this type, version and set of callbacks replace the
  // base's.
  m_uType = kTypeModelSMCR;
  m_uVersion = kVersion;
  Destructor = MSMCRDestructor;
  NumberOfBlocks = MSMCRNumberOfBlocks;
  SizeOfBlock = MSMCRSizeOfBlock;
  ReadBlock = MSMCRReadBlock;
  WriteBlock = MSMCRWriteBlock;
  NumberOfSubTagRefs = MSMCRNumberOfSubTagRefs;
  GetSubTagRef = MSMCRGetSubTagRef;
  SetSubTagRef = MSMCRSetSubTagRef;
  RichInfo = MSMCRRichInfo;
  // SafeReplace takes the old pointer and tag by reference, so both must be defined before a
  // member is first set.
  for (ULONG i = 0; i < kSmcrMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  (void)registered;
}

NVectorFloat* ModelSMCR::GetMember(ULONG member) const {
  // The cast relies on both setters admitting only float arrays.
  return member < kSmcrMemberCount ? static_cast<NVectorFloat*>(m_pMembers[member]) : nullptr;
}

// Null clears the member. A bad index or type returns false silently, whereas
// ModelSMCRSetSubTagRef reports it.
bool ModelSMCR::SetMember(ULONG member, NVectorFloat* record) {
  if (member >= kSmcrMemberCount || (record && record->GetType() != kTypeNVectorFloat)) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

// The name of source j is its number: made on each call rather than as a set of the component
// total, which a record read from a file may give as anything.
const char* ModelSMCR::GetSubResultName(ULONG j) {
  // Sources count from 1. The last test keeps j within int, so the cast for the printed name
  // cannot turn negative.
  if (j < 1 || j > m_uComponentTotal || j > 0x7FFFFFFFu) {
    char text[64];
    std::snprintf(text, sizeof text, "Source index (%i) is out of range.", static_cast<int>(j));
    err_Declare("ModelSMCR::GetSubResultName", ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING, text);
    return nullptr;
  }
  // The name lives in a buffer of the record that the next call overwrites, so a caller needing
  // two names must copy the first.
  std::snprintf(m_szSourceName, sizeof m_szSourceName, "%i", static_cast<int>(j));
  return m_szSourceName;
}

// The chosen setting as a fraction of the span of settings; a single setting (or none) has no
// span and reads as 0.
bool ModelSMCR::ModelSMCRRichInfo(CharBuff* out) {
  if (!out || !AddRichInfoBase(out, GetNumSmpStr())) return false;
  char line[128];
  std::snprintf(line, sizeof line, "Assumed # of Sources: %u\r\n", m_uComponentTotal);
  out->Append(line, static_cast<ULONG>(std::strlen(line)));
  long double fraction = 0;
  if (m_uNumBestSettings > 1)
    fraction = (static_cast<long double>(m_uBestSetting) - 1) / (static_cast<long double>(m_uNumBestSettings) - 1);
  std::snprintf(line, sizeof line, "Optimal solution: %.2Lf (= %u of %u)", fraction, m_uBestSetting, m_uNumBestSettings);
  out->Append(line, static_cast<ULONG>(std::strlen(line)));
  // Appends one byte, the terminator of the empty literal; the lines above were added by strlen
  // and so without theirs.
  return out->Append("", 1);
}

bool ModelSMCR::ModelSMCRDestructor() {
  // A record still referenced keeps its members. Otherwise they are released before the base part
  // is torn down.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kSmcrMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  return ModelBaseDestructor();
}

ULONG ModelSMCR::ModelSMCRSizeOfBlock(ULONG block) const {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseSizeOfBlock(block);
  // The literal 3 presumes a base with exactly three blocks, 0 to 2; the read and write methods
  // share that assumption. An unknown block has size 0.
  return block == 3 ? kBlock3Size : 0;
}

bool ModelSMCR::ModelSMCRReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseReadBlock(block, storedSize, proxy);
  if (block != 3) return false;
  // Too short a block is refused before a field changes, and a longer one is accepted. The reads
  // below must keep the order of ModelSMCRWriteBlock.
  if (m_uVersion == 0 || storedSize < kBlock3Size) return RefuseBlock(kReadSource);
  ULONG presence[kSmcrMemberCount];
  // Members arrive as sub-records; their presence words need no keeping.
  return ReadWord(proxy, m_uBestSetting) && ReadWord(proxy, m_uNumBestSettings) &&
         ReadItems(proxy, presence, 4, kSmcrMemberCount);
}

bool ModelSMCR::ModelSMCRWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseWriteBlock(block, proxy);
  // The write check covers block 3 only; base blocks were handed to ModelBaseWriteBlock above.
  if (block != 3 || !MayWrite()) return false;
  ULONG presence[kSmcrMemberCount];
  for (ULONG i = 0; i < kSmcrMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  return WriteWord(proxy, m_uBestSetting) && WriteWord(proxy, m_uNumBestSettings) &&
         WriteItems(proxy, presence, 4, kSmcrMemberCount);
}

TagRef* ModelSMCR::ModelSMCRGetSubTagRef(ULONG index) const {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseGetSubTagRef(index);
  // Past the base's children the index is the member number, so base + 1 is member 1. An absent
  // member and an index past the end both give null.
  index -= base;
  return index < kSmcrMemberCount ? m_pMembers[index] : nullptr;
}

bool ModelSMCR::ModelSMCRSetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseSetSubTagRef(index, child);
  index -= base;
  // Null is refused here, unlike in SetMember. The type check is what GetMember's cast depends on.
  if (index >= kSmcrMemberCount || !child || child->GetType() != kTypeNVectorFloat) {
    err_Declare(kSubSource, ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

// Plain functions to match the base's callback pointers. The casts are unchecked, so they may be
// installed only on a ModelSMCR.
bool MSMCRDestructor(TagRef* r) { return asSMCR(r)->ModelSMCRDestructor(); }
ULONG MSMCRNumberOfBlocks(TagRef* r) { return asSMCR(r)->ModelSMCRNumberOfBlocks(); }
ULONG MSMCRSizeOfBlock(TagRef* r, ULONG b) { return asSMCR(r)->ModelSMCRSizeOfBlock(b); }
bool MSMCRReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asSMCR(r)->ModelSMCRReadBlock(b, size, p); }
bool MSMCRWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asSMCR(r)->ModelSMCRWriteBlock(b, p); }
ULONG MSMCRNumberOfSubTagRefs(TagRef* r) { return asSMCR(r)->ModelSMCRNumberOfSubTagRefs(); }
TagRef* MSMCRGetSubTagRef(TagRef* r, ULONG i) { return asSMCR(r)->ModelSMCRGetSubTagRef(i); }
bool MSMCRSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asSMCR(r)->ModelSMCRSetSubTagRef(i, child); }
bool MSMCRRichInfo(ModelBase* r, CharBuff* out) { return static_cast<ModelSMCR*>(r)->ModelSMCRRichInfo(out); }
