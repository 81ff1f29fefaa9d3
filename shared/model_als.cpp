/*
 * Stores, restores and describes an ALS model on top of the model base record. The constructor
 * points the record's function pointers at the MALS functions, which cast the record and forward
 * to the methods. Those hand block and sub-record indexes below the base's counts to the base and
 * deal with the rest themselves. The settings travel in block 3, while the three float arrays
 * travel as sub-records.
 */
#include "shared/model_als.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "shared/block_io.h"
#include "shared/char_buff.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"

namespace {

const char kReadSource[] = "ModelALS::ModelALSReadBlock";
const char kSubSource[] = "ModelALS::ModelALSSetSubTagRef";

ModelALS* asALS(TagRef* r) { return static_cast<ModelALS*>(r); }

// Built in at load so the data store can rebuild a stored ALS model from its type id.
const bool registered = RegisterTagRefType(kTypeModelALS, [] { return static_cast<TagRef*>(new ModelALS); });

const char* pairWord(bool amounts, bool profiles) {
  if (amounts && profiles) return "Amounts & Profiles";
  if (amounts) return "Amounts";
  return profiles ? "Profiles" : "None";
}

bool append(CharBuff* out, const std::string& text) { return out->Append(text.c_str(), static_cast<ULONG>(text.size())); }

}  // namespace

ModelALS::ModelALS(const char* modelName)
    : ModelBase(modelName, kAlgoALS),
      m_uNumSources(0),
      m_bUnimodAmt(0),
      m_bNonnegAmt(0),
      m_lClosure(0),
      m_bUnimodProfiles(0),
      m_bNonnegProfiles(0),
      m_pConstraintText(nullptr),
      m_szSourceName{} {
  // The base constructor has already installed its own MB functions, so these assignments replace
  // them and have to come after it. FinalizeRead is not replaced: an ALS model keeps
  // MBFinalizeRead.
  m_uType = kTypeModelALS;
  m_uVersion = kVersion;
  Destructor = MALSDestructor;
  NumberOfBlocks = MALSNumberOfBlocks;
  SizeOfBlock = MALSSizeOfBlock;
  ReadBlock = MALSReadBlock;
  WriteBlock = MALSWriteBlock;
  NumberOfSubTagRefs = MALSNumberOfSubTagRefs;
  GetSubTagRef = MALSGetSubTagRef;
  SetSubTagRef = MALSSetSubTagRef;
  RichInfo = MALSRichInfo;
  // The member arrays are not in the initializer list; they must be null before SafeReplace or a
  // getter looks at them.
  for (ULONG i = 0; i < kAlsMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  (void)registered;
}

void ModelALS::SetConstraints(LONG unimodAmt, LONG nonnegAmt, LONG closure, LONG unimodProfiles, LONG nonnegProfiles) {
  SetUnimodAmt(unimodAmt);
  SetNonnegAmt(nonnegAmt);
  SetClosure(closure);
  SetUnimodProfiles(unimodProfiles);
  SetNonnegProfiles(nonnegProfiles);
}

NVectorFloat* ModelALS::GetMember(ULONG member) const {
  return member < kAlsMemberCount ? static_cast<NVectorFloat*>(m_pMembers[member]) : nullptr;
}

bool ModelALS::SetMember(ULONG member, NVectorFloat* record) {
  // A null record passes the type test and clears the member.
  if (member >= kAlsMemberCount || (record && record->GetType() != kTypeNVectorFloat)) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

// The name of source j is its number: made on each call rather than as a set of the component
// total, which a record read from a file may give as anything.
const char* ModelALS::GetSubResultName(ULONG j) {
  // The bound is the base's component total, not m_uNumSources: with a total of 5, source 5 is
  // named "5" and source 6 is an error. The last test keeps the cast to int from going negative.
  if (j < 1 || j > m_uComponentTotal || j > 0x7FFFFFFFu) {
    char text[64];
    std::snprintf(text, sizeof text, "Source index (%i) is out of range.", static_cast<int>(j));
    err_Declare("ModelALS::GetSubResultName", ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING, text);
    return nullptr;
  }
  // The largest number let through, 2147483647, needs 10 digits and a terminator, which fits the
  // 16 bytes.
  std::snprintf(m_szSourceName, sizeof m_szSourceName, "%i", static_cast<int>(j));
  return m_szSourceName;
}

const char* ModelALS::ConstraintText() {
  if (m_pConstraintText) return m_pConstraintText;
  static const char* const kClosure[] = {"None", "Amounts", "Profiles"};
  // The closure word is looked up only for 0 to 2 and left empty otherwise, because a value read
  // from block 3 can be any signed byte. Closure 2 gives "Closure Choice: Profiles".
  std::string text = std::string("Closure Choice: ") +
                     (m_lClosure >= 0 && m_lClosure <= 2 ? kClosure[m_lClosure] : "") + "\r\n" +
                     "Non-negativity constraints: " + pairWord(m_bNonnegAmt, m_bNonnegProfiles) + "\r\n" +
                     "Unimodality constraints: " + pairWord(m_bUnimodAmt, m_bUnimodProfiles);
  // Taken from TagRefMalloc because the destructor gives it back with TagRefFree. When this fails,
  // the literal returned is not kept in the field, so it is never freed and the next call tries
  // again.
  char* copy = static_cast<char*>(TagRefMalloc(static_cast<ULONG>(text.size()) + 1));
  if (!copy) return "";
  std::memcpy(copy, text.c_str(), text.size() + 1);
  m_pConstraintText = copy;
  return m_pConstraintText;
}

bool ModelALS::ModelALSRichInfo(CharBuff* out) {
  if (!out || !AddRichInfoBase(out, GetNumSmpStr())) return false;
  char line[64];
  std::snprintf(line, sizeof line, "Assumed # of Sources: %u\r\n", m_uNumSources);
  append(out, line);
  append(out, ConstraintText());
  // The two appends above pass lengths without a terminator; this one adds the single 0 byte that
  // ends the text.
  return out->Append("", 1);
}

bool ModelALS::ModelALSDestructor() {
  // While the record is still referenced, its members and text stay as they are and
  // TagRefDestructor gives the answer.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kAlsMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  TagRefFree(m_pConstraintText);
  m_pConstraintText = nullptr;
  return ModelBaseDestructor();
}

ULONG ModelALS::ModelALSSizeOfBlock(ULONG block) const {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseSizeOfBlock(block);
  // The literal 3 relies on the base owning blocks 0 to 2. Another base block would mean changing
  // it in the size, read and write methods together.
  return block == 3 ? kBlock3Size : 0;
}

bool ModelALS::ModelALSReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseReadBlock(block, storedSize, proxy);
  if (block != 3) return false;
  // A longer block is accepted, but only its first 21 bytes are read here.
  if (m_uVersion == 0 || storedSize < kBlock3Size) return RefuseBlock(kReadSource);
  BYTE flags[5];
  ULONG presence[kAlsMemberCount];
  // The reads must follow the order in ModelALSWriteBlock. The flags reach the fields only after
  // all three reads succeed, whereas m_uNumSources is filled directly.
  if (!ReadWord(proxy, m_uNumSources) || !ReadItems(proxy, flags, 1, 5) || !ReadItems(proxy, presence, 4, kAlsMemberCount))
    return false;
  m_bUnimodAmt = flags[0] ? 1 : 0;
  m_bNonnegAmt = flags[1] ? 1 : 0;
  m_bUnimodProfiles = flags[2] ? 1 : 0;
  m_bNonnegProfiles = flags[3] ? 1 : 0;
  // A stored 0xFF comes back as -1, which is why ConstraintText also tests the lower bound.
  m_lClosure = static_cast<signed char>(flags[4]);
  // Members arrive as sub-records; their presence words need no keeping.
  return true;
}

bool ModelALS::ModelALSWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseWriteBlock(block, proxy);
  if (block != 3 || !MayWrite()) return false;
  // Closure is cut to its low byte, so only values from -128 to 127 survive a write and read.
  const BYTE flags[5] = {static_cast<BYTE>(m_bUnimodAmt ? 1 : 0), static_cast<BYTE>(m_bNonnegAmt ? 1 : 0),
                         static_cast<BYTE>(m_bUnimodProfiles ? 1 : 0), static_cast<BYTE>(m_bNonnegProfiles ? 1 : 0),
                         static_cast<BYTE>(m_lClosure)};
  ULONG presence[kAlsMemberCount];
  for (ULONG i = 0; i < kAlsMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  return WriteWord(proxy, m_uNumSources) && WriteItems(proxy, flags, 1, 5) &&
         WriteItems(proxy, presence, 4, kAlsMemberCount);
}

TagRef* ModelALS::ModelALSGetSubTagRef(ULONG index) const {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseGetSubTagRef(index);
  // From here index counts ALS members: with 3 base sub-records, index 4 becomes 1, kAlsFactor.
  index -= base;
  return index < kAlsMemberCount ? m_pMembers[index] : nullptr;
}

bool ModelALS::ModelALSSetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseSetSubTagRef(index, child);
  index -= base;
  // Unlike SetMember, null is refused here rather than taken as a request to clear.
  if (index >= kAlsMemberCount || !child || child->GetType() != kTypeNVectorFloat) {
    err_Declare(kSubSource, ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

bool MALSDestructor(TagRef* r) { return asALS(r)->ModelALSDestructor(); }
ULONG MALSNumberOfBlocks(TagRef* r) { return asALS(r)->ModelALSNumberOfBlocks(); }
ULONG MALSSizeOfBlock(TagRef* r, ULONG b) { return asALS(r)->ModelALSSizeOfBlock(b); }
bool MALSReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asALS(r)->ModelALSReadBlock(b, size, p); }
bool MALSWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asALS(r)->ModelALSWriteBlock(b, p); }
ULONG MALSNumberOfSubTagRefs(TagRef* r) { return asALS(r)->ModelALSNumberOfSubTagRefs(); }
TagRef* MALSGetSubTagRef(TagRef* r, ULONG i) { return asALS(r)->ModelALSGetSubTagRef(i); }
bool MALSSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asALS(r)->ModelALSSetSubTagRef(i, child); }
bool MALSRichInfo(ModelBase* r, CharBuff* out) { return static_cast<ModelALS*>(r)->ModelALSRichInfo(out); }
