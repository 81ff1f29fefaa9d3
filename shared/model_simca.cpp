/*
 * Implements two stored records: a whole SIMCA model, and one class of it, which the model holds
 * in a table of tagged slots. The constructors point the base's callbacks at the free functions at
 * the end, which cast the record and forward to its methods. Reading depends on order: block 3
 * gives the class count, block 4 makes that many empty slots, and only then can class records be
 * attached as sub-records. A model built in memory gets slots and class records together from
 * CreateClassTable.
 */
#include "shared/model_simca.h"

#include <cstring>
#include <vector>

#include "shared/block_io.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"

namespace {

const char kClassReadSource[] = "ModelSIMCAClass::ClassReadBlock";
const char kClassSubSource[] = "ModelSIMCAClass::ClassSetSubTagRef";
const char kReadSource[] = "ModelSIMCA::ModelSIMCAReadBlock";
const char kSubSource[] = "ModelSIMCA::ModelSIMCASetSubTagRef";

// Unchecked casts: the record must already be of that type. The callbacks at the end rely on each
// constructor installing only those of its own class.
ModelSIMCAClass* asClass(TagRef* r) { return static_cast<ModelSIMCAClass*>(r); }
ModelSIMCA* asSIMCA(TagRef* r) { return static_cast<ModelSIMCA*>(r); }

// Returns false in every case, so a setter can report and refuse in one return statement.
bool refuseMember(const char* source) {
  err_Declare(source, ERR_ERROR, kMsgWrongRecordType, 0);
  return false;
}

// Null counts as not floats, so SetMember, where null clears a member, has to test for null first.
bool isFloats(TagRef* r) { return r && r->GetType() == kTypeNVectorFloat; }

// Built in at load so the data store can rebuild stored SIMCA models from their type ids.
const bool registered =
    RegisterTagRefType(kTypeModelSIMCA, [] { return static_cast<TagRef*>(new ModelSIMCA); }) &&
    RegisterTagRefType(kTypeModelSIMCAClass, [] { return static_cast<TagRef*>(new ModelSIMCAClass); });

}  // namespace

ModelSIMCAClass::ModelSIMCAClass()
    : m_uClassIndex(0),
      m_uXVarsIncl(0),
      m_uClassSize(0),
      m_uOptimalFactors(0),
      m_uMaxFactors(0),
      m_fClassValue(0),
      m_fClassVariance(0),
      m_bScope(0),
      m_bScaling(0) {
  // These assignments run after the base constructor and so replace whatever type, version and
  // callbacks it set.
  m_uType = kTypeModelSIMCAClass;
  m_uVersion = kVersion;
  Destructor = MSIMCAClassDestructor;
  NumberOfBlocks = MSIMCAClassNumberOfBlocks;
  SizeOfBlock = MSIMCAClassSizeOfBlock;
  ReadBlock = MSIMCAClassReadBlock;
  WriteBlock = MSIMCAClassWriteBlock;
  NumberOfSubTagRefs = MSIMCAClassNumberOfSubTagRefs;
  GetSubTagRef = MSIMCAClassGetSubTagRef;
  SetSubTagRef = MSIMCAClassSetSubTagRef;
  // Raw arrays start with indeterminate contents; without this loop the first SafeReplace would
  // work on garbage pointers and tags.
  for (ULONG i = 0; i < kSimcaClassMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  (void)registered;
}

// Scope and scaling are narrowed to the single byte they have in block 1, so both must lie within
// 0 to 255 to keep their value.
void ModelSIMCAClass::SetFields(ULONG classIndex, ULONG xVarsIncl, ULONG classSize, ULONG optimalFactors,
                                ULONG maxFactors, float classValue, float classVariance, ULONG scope, ULONG scaling) {
  m_uClassIndex = classIndex;
  m_uXVarsIncl = xVarsIncl;
  m_uClassSize = classSize;
  m_uOptimalFactors = optimalFactors;
  m_uMaxFactors = maxFactors;
  m_fClassValue = classValue;
  m_fClassVariance = classVariance;
  m_bScope = static_cast<BYTE>(scope);
  m_bScaling = static_cast<BYTE>(scaling);
}

// The cast relies on SetMember and ClassSetSubTagRef letting only float arrays into m_pMembers.
NVectorFloat* ModelSIMCAClass::GetMember(ULONG member) const {
  return member < kSimcaClassMemberCount ? static_cast<NVectorFloat*>(m_pMembers[member]) : nullptr;
}

// A null record is accepted and clears the member; a bad index or type returns false without an
// error report.
bool ModelSIMCAClass::SetMember(ULONG member, NVectorFloat* record) {
  if (member >= kSimcaClassMemberCount || (record && !isFloats(record))) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

bool ModelSIMCAClass::ClassDestructor() {
  // While the record is still referenced its members stay attached for the remaining holders.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kSimcaClassMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  return TagRefDestructor();
}

ULONG ModelSIMCAClass::ClassSizeOfBlock(ULONG block) const {
  if (block < TagRefNumBlocks()) return TagRefSizeOfBlock(block);
  // The literal 1 presumes a base with exactly one block, block 0. ClassNumberOfBlocks counts from
  // the base instead, so a base with more blocks would need new literals here and in the read and
  // write methods.
  return block == 1 ? kBlock1Size : 0;
}

bool ModelSIMCAClass::ClassReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < TagRefNumBlocks()) return TagRefReadBlock(block, storedSize, proxy);
  if (block != 1) return false;
  // A shorter block is refused before a field changes. A longer one is accepted, and only its
  // first 20 + 8 + 2 + 28 = 58 bytes are read here.
  if (m_uVersion == 0 || storedSize < kBlock1Size) return RefuseBlock(kClassReadSource);
  // The order must match the words array in ClassWriteBlock. Values go straight into the fields,
  // so a read that fails midway leaves the record partly filled.
  ULONG* words[] = {&m_uClassIndex, &m_uXVarsIncl, &m_uClassSize, &m_uOptimalFactors, &m_uMaxFactors};
  for (ULONG* w : words)
    if (!ReadWord(proxy, *w)) return false;
  ULONG presence[kSimcaClassMemberCount];
  // Members arrive as sub-records; their presence words need no keeping.
  return ReadItems(proxy, &m_fClassValue, 4, 1) && ReadItems(proxy, &m_fClassVariance, 4, 1) &&
         ReadItems(proxy, &m_bScope, 1, 1) && ReadItems(proxy, &m_bScaling, 1, 1) &&
         ReadItems(proxy, presence, 4, kSimcaClassMemberCount);
}

bool ModelSIMCAClass::ClassWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < TagRefNumBlocks()) return TagRefWriteBlock(block, proxy);
  if (block != 1) return false;
  const ULONG words[] = {m_uClassIndex, m_uXVarsIncl, m_uClassSize, m_uOptimalFactors, m_uMaxFactors};
  ULONG presence[kSimcaClassMemberCount];
  // With only U, V and S set, the words are 0, 0, 1, 1, 1, 0, 0.
  for (ULONG i = 0; i < kSimcaClassMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  return WriteItems(proxy, words, 4, 5) && WriteItems(proxy, &m_fClassValue, 4, 1) &&
         WriteItems(proxy, &m_fClassVariance, 4, 1) && WriteItems(proxy, &m_bScope, 1, 1) &&
         WriteItems(proxy, &m_bScaling, 1, 1) && WriteItems(proxy, presence, 4, kSimcaClassMemberCount);
}

bool ModelSIMCAClass::ClassSetSubTagRef(ULONG index, TagRef* child) {
  // Here null is refused and a refusal is reported, unlike in SetMember.
  if (index >= kSimcaClassMemberCount || !isFloats(child)) return refuseMember(kClassSubSource);
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

// The threshold starts at -1 because ModelSIMCARichInfo prints a negative value as not available.
ModelSIMCA::ModelSIMCA(const char* modelName)
    : ModelBase(modelName, kAlgoSIMCA),
      m_uNumClasses(0),
      m_fProbThreshold(-1.0f),
      m_uScope(0),
      m_pClasses(nullptr),
      m_uClassSlots(0),
      m_pSampleCountText(nullptr) {
  m_uType = kTypeModelSIMCA;
  m_uVersion = kVersion;
  Destructor = MSIMCADestructor;
  NumberOfBlocks = MSIMCANumberOfBlocks;
  SizeOfBlock = MSIMCASizeOfBlock;
  ReadBlock = MSIMCAReadBlock;
  WriteBlock = MSIMCAWriteBlock;
  NumberOfSubTagRefs = MSIMCANumberOfSubTagRefs;
  GetSubTagRef = MSIMCAGetSubTagRef;
  SetSubTagRef = MSIMCASetSubTagRef;
  RichInfo = MSIMCARichInfo;
  for (ULONG i = 0; i < kSimcaMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
}

NVectorFloat* ModelSIMCA::GetMember(ULONG member) const {
  // Stops before the class names, which are an NStringChar and must not be cast to NVectorFloat.
  return member < kSimcaClassNames ? static_cast<NVectorFloat*>(m_pMembers[member]) : nullptr;
}

bool ModelSIMCA::SetMember(ULONG member, NVectorFloat* record) {
  if (member >= kSimcaClassNames || (record && !isFloats(record))) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

bool ModelSIMCA::MakeSlots(ULONG n) {
  // Zero classes succeed without a table, so m_pClasses stays null and CreateClassTable can still
  // build one later.
  if (n == 0) return true;
  ULONG bytes;
  if (!MulFits(n, sizeof(ClassSlot), bytes)) return false;
  m_pClasses = static_cast<ClassSlot*>(TagRefMalloc(bytes));
  if (!m_pClasses) return false;
  // A zeroed slot is an empty one: GetClass returns null for it, and ReleaseClasses can pass over
  // the whole table even when only some slots were filled.
  std::memset(m_pClasses, 0, bytes);
  m_uClassSlots = n;
  return true;
}

// Leaves m_uNumClasses alone; CreateClassTable resets it itself when it backs out.
void ModelSIMCA::ReleaseClasses() {
  for (ULONG i = 0; i < m_uClassSlots; ++i) SafeReplace(m_pClasses[i].record, m_pClasses[i].tag, nullptr);
  TagRefFree(m_pClasses);
  m_pClasses = nullptr;
  m_uClassSlots = 0;
}

bool ModelSIMCA::CreateClassTable(ULONG n) {
  // An existing table is kept and reported as success even if its size differs from n.
  if (m_pClasses) return true;
  if (!MakeSlots(n)) return false;
  m_uNumClasses = n;
  for (ULONG i = 0; i < n; ++i) {
    ModelSIMCAClass* c = new ModelSIMCAClass;
    if (!c || !SafeReplace(m_pClasses[i].record, m_pClasses[i].tag, c)) {
      // The new record is in no slot yet, so ReleaseClasses would not reach it; it is dropped here
      // first.
      if (c) c->ShakeTag();
      ReleaseClasses();
      m_uNumClasses = 0;
      return false;
    }
  }
  return true;
}

ModelSIMCAClass* ModelSIMCA::GetClass(ULONG i) const {
  // Both limits are needed: after block 3 gives 5 classes and before block 4 is read, there are 5
  // classes but 0 slots. A slot inside both limits may still be empty and also gives null.
  return i < m_uClassSlots && i < m_uNumClasses ? asClass(m_pClasses[i].record) : nullptr;
}

// In these accessors a stored 0 looks the same as a missing class; call GetClass to tell them
// apart.
ULONG ModelSIMCA::GetClassIndex(ULONG i) const { return GetClass(i) ? GetClass(i)->GetClassIndex() : 0; }
float ModelSIMCA::GetClassValue(ULONG i) const { return GetClass(i) ? GetClass(i)->GetClassValue() : 0.0f; }
ULONG ModelSIMCA::GetClassXVarsIncl(ULONG i) const { return GetClass(i) ? GetClass(i)->GetXVarsIncl() : 0; }
ULONG ModelSIMCA::GetClassSize(ULONG i) const { return GetClass(i) ? GetClass(i)->GetClassSize() : 0; }
ULONG ModelSIMCA::GetClassOptimalFactors(ULONG i) const { return GetClass(i) ? GetClass(i)->GetOptimalFactors() : 0; }
float ModelSIMCA::GetClassTotalVariance(ULONG i) const { return GetClass(i) ? GetClass(i)->GetClassVariance() : 0.0f; }

NVectorFloat* ModelSIMCA::GetClassMember(ULONG i, ULONG member) const {
  return GetClass(i) ? GetClass(i)->GetMember(member) : nullptr;
}

bool ModelSIMCA::SetClassMember(ULONG i, ULONG member, NVectorFloat* record) {
  return GetClass(i) && GetClass(i)->SetMember(member, record);
}

bool ModelSIMCA::SetClassSVD(ULONG i, NVectorFloat* u, NVectorFloat* v, NVectorFloat* s) {
  ModelSIMCAClass* c = GetClass(i);
  // All three types are checked before the first replacement, so a wrong one leaves the class as
  // it was. Null is allowed and clears that member.
  if (!c || (u && !isFloats(u)) || (v && !isFloats(v)) || (s && !isFloats(s))) return false;
  return c->SetMember(kSimcaClassU, u) && c->SetMember(kSimcaClassV, v) && c->SetMember(kSimcaClassS, s);
}

bool ModelSIMCA::ModelSIMCADestructor() {
  // As for a class record, members and table stay in place while references remain; otherwise this
  // class's own holdings go first and the base's last.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kSimcaMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  ReleaseClasses();
  TagRefFree(m_pSampleCountText);
  m_pSampleCountText = nullptr;
  return ModelBaseDestructor();
}

ULONG ModelSIMCA::ModelSIMCASizeOfBlock(ULONG block) const {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseSizeOfBlock(block);
  if (block == 3) return kBlock3Size;
  ULONG bytes = 0;
  // Three classes give 12 bytes. A product that does not fit gives 0, the same as an unknown
  // block.
  return block == 4 && MulFits(m_uNumClasses, 4, bytes) ? bytes : 0;
}

// A block 4 of another size than four bytes per class of block 3 is refused; the words are read
// before the table is made, so a count costs memory only as its bytes arrive.
bool ModelSIMCA::ReadClassPresence(ULONG storedSize, StreamProxy* proxy) {
  ULONG expected = 0;
  // An existing table is refused because MakeSlots would overwrite m_pClasses and lose the slots
  // it points to.
  if (!MulFits(m_uNumClasses, 4, expected) || storedSize != expected || m_pClasses) return RefuseBlock(kReadSource);
  std::vector<BYTE> words;
  if (!ReadBlockBytes(proxy, storedSize, words)) return false;
  // The values of the words are not used: each class gets an empty slot, and
  // ModelSIMCASetSubTagRef fills those whose records arrive.
  if (!MakeSlots(m_uNumClasses)) return RefuseBlock(kReadSource);
  return true;
}

bool ModelSIMCA::ModelSIMCAReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseReadBlock(block, storedSize, proxy);
  if (block == 4) return ReadClassPresence(storedSize, proxy);
  if (block != 3) return false;
  if (m_uVersion == 0 || storedSize < kBlock3Size) return RefuseBlock(kReadSource);
  // Scope is one byte in the block but a ULONG in the record, so it is read into a byte and
  // widened after the reads succeed.
  BYTE scope = 0;
  ULONG presence[kSimcaMemberCount];
  if (!ReadWord(proxy, m_uNumClasses) || !ReadItems(proxy, &m_fProbThreshold, 4, 1) || !ReadItems(proxy, &scope, 1, 1) ||
      !ReadItems(proxy, presence, 4, kSimcaMemberCount))
    return false;
  m_uScope = scope;
  return true;
}

bool ModelSIMCA::ModelSIMCAWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseWriteBlock(block, proxy);
  // Only this class's own blocks pass this check here; base blocks have already gone to
  // ModelBaseWriteBlock.
  if (!MayWrite()) return false;
  if (block == 4) {
    // Runs over the class count, not the slots, so the length agrees with ModelSIMCASizeOfBlock.
    // Three classes with the second missing write 1, 0, 1.
    for (ULONG i = 0; i < m_uNumClasses; ++i)
      if (!WriteWord(proxy, GetClass(i) ? 1 : 0)) return false;
    return true;
  }
  if (block != 3) return false;
  // Scope must lie within 0 to 255 to survive a save.
  BYTE scope = static_cast<BYTE>(m_uScope);
  ULONG presence[kSimcaMemberCount];
  for (ULONG i = 0; i < kSimcaMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  return WriteWord(proxy, m_uNumClasses) && WriteItems(proxy, &m_fProbThreshold, 4, 1) && WriteItems(proxy, &scope, 1, 1) &&
         WriteItems(proxy, presence, 4, kSimcaMemberCount);
}

ULONG ModelSIMCA::ModelSIMCANumberOfSubTagRefs() const {
  // Summed in 64 bits because the class count may come from a file: 0xFFFFFFFE classes plus 4
  // members would wrap to 2 in 32 bits. The result is capped instead.
  unsigned long long n = static_cast<unsigned long long>(ModelBaseNumberOfSubTagRefs()) + kSimcaMemberCount + m_uNumClasses;
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(n);
}

TagRef* ModelSIMCA::ModelSIMCAGetSubTagRef(ULONG index) const {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseGetSubTagRef(index);
  // From here the index counts past the base's children: 0 to 3 are the members and 4 is class 0,
  // so base + 6 gives class 2. GetClass turns an index past the end into null.
  index -= base;
  if (index < kSimcaMemberCount) return m_pMembers[index];
  return GetClass(index - kSimcaMemberCount);
}

bool ModelSIMCA::ModelSIMCASetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseSetSubTagRef(index, child);
  index -= base;
  if (index < kSimcaMemberCount) {
    // The slot decides the type: text for the class names, floats for the other three. GetMember's
    // cast depends on this.
    ULONG wanted = index == kSimcaClassNames ? kTypeNStringChar : kTypeNVectorFloat;
    if (!child || child->GetType() != wanted) return refuseMember(kSubSource);
    return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
  }
  index -= kSimcaMemberCount;
  // The slot limit refuses class records that arrive before block 4 has made the table.
  if (!child || child->GetType() != kTypeModelSIMCAClass || index >= m_uNumClasses || index >= m_uClassSlots)
    return refuseMember(kSubSource);
  return SafeReplace(m_pClasses[index].record, m_pClasses[index].tag, child);
}

// Plain functions to match the callback pointers set in the ModelSIMCAClass constructor; the work
// is in the methods.
bool MSIMCAClassDestructor(TagRef* r) { return asClass(r)->ClassDestructor(); }
ULONG MSIMCAClassNumberOfBlocks(TagRef* r) { return asClass(r)->ClassNumberOfBlocks(); }
ULONG MSIMCAClassSizeOfBlock(TagRef* r, ULONG b) { return asClass(r)->ClassSizeOfBlock(b); }
bool MSIMCAClassReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asClass(r)->ClassReadBlock(b, size, p); }
bool MSIMCAClassWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asClass(r)->ClassWriteBlock(b, p); }
ULONG MSIMCAClassNumberOfSubTagRefs(TagRef* r) { return asClass(r)->ClassNumberOfSubTagRefs(); }
TagRef* MSIMCAClassGetSubTagRef(TagRef* r, ULONG i) { return asClass(r)->ClassGetSubTagRef(i); }
bool MSIMCAClassSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asClass(r)->ClassSetSubTagRef(i, child); }

// The same forwarding for the model record. Its RichInfo callback takes a ModelBase, not a TagRef,
// hence the separate cast.
bool MSIMCADestructor(TagRef* r) { return asSIMCA(r)->ModelSIMCADestructor(); }
ULONG MSIMCANumberOfBlocks(TagRef* r) { return asSIMCA(r)->ModelSIMCANumberOfBlocks(); }
ULONG MSIMCASizeOfBlock(TagRef* r, ULONG b) { return asSIMCA(r)->ModelSIMCASizeOfBlock(b); }
bool MSIMCAReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asSIMCA(r)->ModelSIMCAReadBlock(b, size, p); }
bool MSIMCAWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asSIMCA(r)->ModelSIMCAWriteBlock(b, p); }
ULONG MSIMCANumberOfSubTagRefs(TagRef* r) { return asSIMCA(r)->ModelSIMCANumberOfSubTagRefs(); }
TagRef* MSIMCAGetSubTagRef(TagRef* r, ULONG i) { return asSIMCA(r)->ModelSIMCAGetSubTagRef(i); }
bool MSIMCASetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asSIMCA(r)->ModelSIMCASetSubTagRef(i, child); }
bool MSIMCARichInfo(ModelBase* r, CharBuff* out) { return static_cast<ModelSIMCA*>(r)->ModelSIMCARichInfo(out); }
