/*
 * Holds what stored models have in common: counts and settings, a row of texts, and tagged member
 * records, together with their stored form. The constructor installs the MB functions, which cast
 * the record and forward to the methods. Block 0 belongs to TagRef, block 1 carries the numbers
 * and block 2 the texts. The column bitmap, transform options and variable names travel as
 * sub-records, and m_uVersion decides whether the names take part. Once a read is finalized, the
 * record is marked as read whole.
 */
#include "shared/model_base.h"

#include <cstring>
#include <vector>

#include "shared/block_io.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_integer.h"
#include "shared/record_messages.h"
#include "shared/transform_options_tr.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"

namespace {

const char kReadSource[] = "ModelBase::ModelBaseReadBlock";
const char kSubSource[] = "ModelBase::ModelBaseSetSubTagRef";
const char kNotAvailable[] = "n/a";

ModelBase* asMB(TagRef* r) { return static_cast<ModelBase*>(r); }

bool refuseMember() {
  err_Declare(kSubSource, ERR_ERROR, kMsgWrongRecordType, 0);
  return false;
}

}  // namespace

ModelBase::ModelBase(const char* modelName, ULONG modelType)
    : m_szScalingText{},
      m_pValidationText(nullptr),
      m_pColumnBitmapText(nullptr),
      m_pSaveFilterMap(nullptr),
      m_uSaveFilterMapTag(0),
      m_pModelName(nullptr),
      m_pSourceFile(nullptr),
      m_pCreationTime(nullptr),
      m_pXclName(nullptr),
      m_pClassVarName(nullptr),
      m_pIDSource(nullptr),
      m_pUserID(nullptr),
      m_pWindowsLogin(nullptr),
      m_pFirstXName(nullptr),
      m_pLastXName(nullptr),
      m_pAllXNames(nullptr),
      m_uAllXNamesTag(0),
      m_pColumnBitmap(nullptr),
      m_uColumnBitmapTag(0),
      m_pXFOptions(nullptr),
      m_uXFOptionsTag(0),
      m_uModelVersion(kModelVersionInitial),
      m_uXVarsIncl(0),
      m_uComponentTotal(0),
      m_uXVarsTotal(0),
      m_uLeaveOut(0),
      m_uNumSamples(0),
      m_uAdjustSig(0),
      m_uModelType(modelType),
      m_uScaling(0),
      m_uValidation(0),
      RichInfo(MBRichInfo),
      m_bFromAlgResult(0),
      m_bReadWhole(0),
      m_pAlgNameText(nullptr),
      m_pNumSmpText(nullptr),
      m_pPendingName(nullptr),
      m_bOutputMark(0),
      m_bDeleteMark(0),
      m_bRenameMark(0) {
  Destructor = MBDestructor;
  NumberOfBlocks = MBNumberOfBlocks;
  SizeOfBlock = MBSizeOfBlock;
  ReadBlock = MBReadBlock;
  WriteBlock = MBWriteBlock;
  FinalizeRead = MBFinalizeRead;
  NumberOfSubTagRefs = MBNumberOfSubTagRefs;
  GetSubTagRef = MBGetSubTagRef;
  SetSubTagRef = MBSetSubTagRef;
  // The map gets its only tag here, and the destructor gives that tag back. It is not among the
  // sub-records or blocks, so it is not stored with the model.
  if (NVectorUShort* map = new NVectorUShort(1, kSaveFilterRows)) SafeReplace(m_pSaveFilterMap, m_uSaveFilterMapTag, map);
  SetModelName(modelName);
  SetFirstXVarName(kNotAvailable);
  SetLastXVarName(kNotAvailable);
}

void ModelBase::FreeText(char*& slot) {
  TagRefFree(slot);
  slot = nullptr;
}

// The copy is made before the old text goes, so a record's own text can be set again.
bool ModelBase::ReplaceText(char*& slot, const char* text) {
  char* copy = nullptr;
  // Null text skips the copy and just empties the slot. If the allocation fails, the method
  // returns before the old text is touched.
  if (text) {
    ULONG bytes = static_cast<ULONG>(std::strlen(text)) + 1;
    copy = static_cast<char*>(TagRefMalloc(bytes));
    if (!copy) return false;
    std::memcpy(copy, text, bytes);
  }
  // The slot must hold null or memory from TagRefMalloc, so the constructor's null values matter
  // for the first text set.
  TagRefFree(slot);
  slot = copy;
  return true;
}

char** ModelBase::Strings(ULONG i) {
  // The order of this table is the order of the texts in block 2, so moving an entry would load
  // stored texts into the wrong fields. Destruction, sizing, reading and writing all walk it; a
  // text added here is covered by all four, but it also changes the stored layout.
  char** slots[kStringCount] = {&m_pModelName, &m_pSourceFile, &m_pCreationTime, &m_pXclName,   &m_pClassVarName,
                                &m_pIDSource,  &m_pUserID,     &m_pWindowsLogin, &m_pFirstXName, &m_pLastXName};
  return i < kStringCount ? slots[i] : nullptr;
}

bool ModelBase::ModelBaseDestructor() {
  // ModelALS makes the same test before it drops its own members, so both levels either keep
  // everything or release it.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kStringCount; ++i) FreeText(*Strings(i));
  // These texts are not in the Strings table, so they are freed by name here and are not written
  // to block 2.
  for (char** cache : {&m_pValidationText, &m_pColumnBitmapText, &m_pAlgNameText, &m_pNumSmpText, &m_pPendingName})
    FreeText(*cache);
  SafeReplace(m_pAllXNames, m_uAllXNamesTag, nullptr);
  SafeReplace(m_pColumnBitmap, m_uColumnBitmapTag, nullptr);
  SafeReplace(m_pXFOptions, m_uXFOptionsTag, nullptr);
  SafeReplace(m_pSaveFilterMap, m_uSaveFilterMapTag, nullptr);
  return TagRefDestructor();
}

ULONG ModelBase::StringBytes() const {
  ULONG sum = 0;
  // Strings hands out writable slots and is therefore not const; the cast is only used for reading
  // here.
  ModelBase* self = const_cast<ModelBase*>(this);
  for (ULONG i = 0; i < kStringCount; ++i)
    if (const char* s = *self->Strings(i)) sum += static_cast<ULONG>(std::strlen(s)) + 1;
  return sum;
}

ULONG ModelBase::ModelBaseSizeOfBlock(ULONG block) const {
  switch (block) {
    case 0:
      return TagRefSizeOfBlock(0);
    case 1:
      // WriteNumbers puts out 9 words and 3 bytes, 39 bytes in all, and from version 2 on one more
      // word for the names, making 43. The size chosen here must agree with that.
      return m_uVersion >= 2 ? kBlock1SizeWithNames : kBlock1Size;
    case 2:
      // Each slot costs a 4-byte length word even when its text is null. With only the model name
      // "abc" set, the ten slots take 40 bytes and the text 4, so the block is 44 bytes.
      return StringBytes() + 4 * kStringCount;
    default:
      return 0;
  }
}

bool ModelBase::WriteStringToStream(StreamProxy* proxy, const char* text) {
  // The length includes the terminator, which keeps null and empty apart: null is written as 0
  // with no bytes after it, an empty text as 1 and a single 0 byte.
  ULONG length = text ? static_cast<ULONG>(std::strlen(text)) + 1 : 0;
  return WriteWord(proxy, length) && WriteItems(proxy, text, 1, length);
}

bool ModelBase::ReadStringFromStream(StreamProxy* proxy, char*& text, ULONG& left) {
  // The old text goes first, so after a failed read the slot is null rather than holding a stale
  // text.
  FreeText(text);
  ULONG length = 0;
  if (left < 4 || !ReadWord(proxy, length)) return false;
  left -= 4;
  if (length == 0) return true;
  // The length comes from the stream, so it is checked against what is left of the block before a
  // buffer of that size is made.
  if (length > left) return RefuseBlock(kReadSource);
  std::vector<BYTE> bytes;
  if (!ReadBlockBytes(proxy, length, bytes)) return false;
  left -= length;
  // The first 0 must also be the last byte. "ab" stored as 3 bytes passes; 4 bytes holding "a", 0,
  // "b", 0 are refused, since the copy would stop at the first 0 and silently lose the rest.
  if (bytes[length - 1] != 0 || std::memchr(bytes.data(), 0, length) != bytes.data() + length - 1)
    return RefuseBlock(kReadSource);
  return ReplaceText(text, reinterpret_cast<const char*>(bytes.data()));
}

bool ModelBase::ReadNumbers(ULONG storedSize, StreamProxy* proxy) {
  // The expected size follows m_uVersion, so the version must already be right when block 1 is
  // read.
  ULONG expected = ModelBaseSizeOfBlock(1);
  if (storedSize < expected) return RefuseBlock(kReadSource);
  ULONG presence[3] = {0, 0, 0};
  BYTE small[3] = {0, 0, 0};
  // Same order as in WriteNumbers, with m_uLeaveOut last. Each word goes straight into its field,
  // so a read that fails midway leaves the earlier fields changed.
  ULONG* words[] = {&m_uModelVersion, &m_uXVarsIncl, &m_uComponentTotal, &m_uXVarsTotal,
                    &m_uNumSamples,   &m_uAdjustSig, &m_uLeaveOut};
  for (ULONG* w : words)
    if (!ReadWord(proxy, *w)) return false;
  if (!ReadItems(proxy, presence, 4, 2) || !ReadItems(proxy, small, 1, 3)) return false;
  if (expected == kBlock1SizeWithNames && !ReadWord(proxy, presence[2])) return false;
  m_uModelType = small[0];
  m_uScaling = small[1];
  m_uValidation = small[2];
  // Members arrive as sub-records; their presence words need no keeping.
  return true;
}

bool ModelBase::WriteNumbers(StreamProxy* proxy) const {
  const ULONG words[] = {m_uModelVersion, m_uXVarsIncl, m_uComponentTotal, m_uXVarsTotal,
                         m_uNumSamples,   m_uAdjustSig, m_uLeaveOut,       m_pColumnBitmap ? 1u : 0u,
                         m_pXFOptions ? 1u : 0u};
  // Model type, scaling and validation are stored in one byte each, so only values from 0 to 255
  // come back unchanged.
  const BYTE small[3] = {static_cast<BYTE>(m_uModelType), static_cast<BYTE>(m_uScaling),
                         static_cast<BYTE>(m_uValidation)};
  if (!WriteItems(proxy, words, 4, 9) || !WriteItems(proxy, small, 1, 3)) return false;
  return m_uVersion < 2 || WriteWord(proxy, m_pAllXNames ? 1 : 0);
}

bool ModelBase::ModelBaseReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  switch (block) {
    case 0:
      return TagRefReadBlock(0, storedSize, proxy);
    case 1:
      return ReadNumbers(storedSize, proxy);
    case 2: {
      // The count of bytes left is passed from text to text, so together they cannot run past
      // storedSize. Bytes remaining after the last text are accepted and not read.
      ULONG left = storedSize;
      for (ULONG i = 0; i < kStringCount; ++i)
        if (!ReadStringFromStream(proxy, *Strings(i), left)) return false;
      return true;
    }
    default:
      return false;
  }
}

bool ModelBase::ModelBaseWriteBlock(ULONG block, StreamProxy* proxy) {
  if (!MayWrite()) return false;
  switch (block) {
    case 0:
      return TagRefWriteBlock(0, proxy);
    case 1:
      return WriteNumbers(proxy);
    case 2:
      for (ULONG i = 0; i < kStringCount; ++i)
        if (!WriteStringToStream(proxy, *Strings(i))) return false;
      return true;
    default:
      return false;
  }
}

TagRef* ModelBase::ModelBaseGetSubTagRef(ULONG index) const {
  switch (index) {
    case 0:
      return m_pColumnBitmap;
    case 1:
      return m_pXFOptions;
    case 2:
      // Below version 2 the names are not offered as a sub-record even when they are set, in step
      // with block 1, which then has no presence word for them.
      return m_uVersion >= 2 ? m_pAllXNames : nullptr;
    default:
      return nullptr;
  }
}

bool ModelBase::ModelBaseSetSubTagRef(ULONG index, TagRef* child) {
  if (!child) return refuseMember();
  // Each index accepts exactly one record type, and index 2 is open only from version 2 on.
  // Everything else, null included, declares an error and leaves the members unchanged.
  if (index == 0 && child->GetType() == kTypeNMark) return SafeReplace(m_pColumnBitmap, m_uColumnBitmapTag, child);
  if (index == 1 && child->GetType() == kTypeTransformOptionsTR) return SafeReplace(m_pXFOptions, m_uXFOptionsTag, child);
  if (index == 2 && m_uVersion >= 2 && child->GetType() == kTypeNStringChar)
    return SafeReplace(m_pAllXNames, m_uAllXNamesTag, child);
  return refuseMember();
}

bool ModelBase::SetColumnBitmap(NMark* bitmap) {
  // Dimension 0 is fitted to the number of variables while the other dimensions keep their size:
  // with a total of 100, an 80 by 2 bitmap becomes 100 by 2. This changes the caller's own record,
  // and a total of 0 skips it, so the total has to be set first.
  if (bitmap && m_uXVarsTotal && bitmap->NumDimensions() >= 1 && bitmap->DimensionSize(0) != m_uXVarsTotal) {
    std::vector<ULONG> sizes(bitmap->NumDimensions());
    for (ULONG d = 0; d < sizes.size(); ++d) sizes[d] = bitmap->DimensionSize(d);
    sizes[0] = m_uXVarsTotal;
    if (!bitmap->Resize(sizes.data())) return false;
  }
  if (bitmap && bitmap->GetType() != kTypeNMark) return false;
  return SafeReplace(m_pColumnBitmap, m_uColumnBitmapTag, bitmap);
}

bool ModelBase::SetXFOptions(TransformOptionsTR* options) {
  if (options && options->GetType() != kTypeTransformOptionsTR) return false;
  return SafeReplace(m_pXFOptions, m_uXFOptionsTag, options);
}

bool ModelBase::SetAllXVarNames(NStringChar* names) {
  if (names && names->GetType() != kTypeNStringChar) return false;
  return SafeReplace(m_pAllXNames, m_uAllXNamesTag, names);
}

NMark* ModelBase::GetColumnBitmap() const { return static_cast<NMark*>(m_pColumnBitmap); }
TransformOptionsTR* ModelBase::GetXFOptions() const { return static_cast<TransformOptionsTR*>(m_pXFOptions); }
NStringChar* ModelBase::GetAllXVarNames() const { return static_cast<NStringChar*>(m_pAllXNames); }

ULONG ModelBase::GetNumAlignToAnchors() const {
  return m_pXFOptions ? GetXFOptions()->AlignAnchorCount() : 0;
}

bool ModelBase::IsAnyTransformMethodUsed() const { return m_pXFOptions && GetXFOptions()->GetArrayIdx() > 0; }

bool ModelBase::SetTransformHelperTR(TagRef* record, ULONG role) {
  // The obsolete role is replaced before the range test, so the test and MemberShare both see
  // XFM_RES_AlignToAnchor.
  if (role == XFM_RES_Obsolete) {
    err_PostMessage("Calling obsoleted enum");
    role = XFM_RES_AlignToAnchor;
  }
  bool valid = role <= XFM_RES_TOCIdeal || role == XFM_RES_DivideBySmp || (role >= XFM_RES_MultBySmp && role <= 13);
  // Helpers live in the transform options record, so the options must be set before any helper can
  // be.
  if (!valid || !m_pXFOptions) return false;
  return GetXFOptions()->MemberShare(role, record);
}

TagRef* ModelBase::GetTransformHelperTR(ULONG role) const {
  // The accepted roles must match those in SetTransformHelperTR. Null is returned for a refused
  // role as well as for missing options, so the caller cannot tell the two apart.
  bool valid = role <= XFM_RES_TOCIdeal || role == XFM_RES_DivideBySmp || (role >= XFM_RES_MultBySmp && role <= 13);
  return valid && m_pXFOptions ? GetXFOptions()->MemberRef(role) : nullptr;
}

bool MBDestructor(TagRef* r) { return asMB(r)->ModelBaseDestructor(); }
ULONG MBNumberOfBlocks(TagRef* r) { return asMB(r)->ModelBaseNumberOfBlocks(); }
ULONG MBSizeOfBlock(TagRef* r, ULONG b) { return asMB(r)->ModelBaseSizeOfBlock(b); }
bool MBReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asMB(r)->ModelBaseReadBlock(b, size, p); }
bool MBWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asMB(r)->ModelBaseWriteBlock(b, p); }
bool MBFinalizeRead(TagRef* r) {
  asMB(r)->SetReadWhole(true);
  return true;
}
ULONG MBNumberOfSubTagRefs(TagRef* r) { return asMB(r)->ModelBaseNumberOfSubTagRefs(); }
TagRef* MBGetSubTagRef(TagRef* r, ULONG i) { return asMB(r)->ModelBaseGetSubTagRef(i); }
bool MBSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asMB(r)->ModelBaseSetSubTagRef(i, child); }
// The default for models without a description of their own: it leaves the buffer alone and
// answers false. ModelALS installs MALSRichInfo instead.
bool MBRichInfo(ModelBase*, CharBuff*) { return false; }
