/*
 * Implements the stored KNN model record and the answers worked out from its members. The class
 * table, with one row per class, the value in column 0 and the size in column 1, drives the class
 * counts, names, cutoffs and sample text. The selection matrix has one column per class and holds
 * 1-based sample numbers that pick rows out of the training set. Class names and the sample text
 * are made on first request and then kept in the record. Storage works through function slots set
 * in the constructor, which lead to the forwarders at the end, and the base's blocks and
 * sub-records come before this type's own.
 */
#include "shared/model_knn.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared/block_io.h"
#include "shared/char_buff.h"
#include "shared/float_cells.h"
#include "shared/held_record.h"
#include "shared/n_string.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/distributions.h"

namespace {

const char kReadSource[] = "ModelKNN::ModelKNNReadBlock";
const char kSubSource[] = "ModelKNN::ModelKNNSetSubTagRef";
constexpr ULONG kClassesPerLine = 3;
constexpr float kZero = 1.1920929e-7f;

ModelKNN* asKNN(TagRef* r) { return static_cast<ModelKNN*>(r); }

// Built in at load so the data store can rebuild a stored KNN model from its type id.
const bool registered = RegisterTagRefType(kTypeModelKNN, [] { return static_cast<TagRef*>(new ModelKNN); });

// Large counts are clamped so that they cannot turn negative in the signed index checks.
LONG asLong(ULONG n) { return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<LONG>(n); }

bool append(CharBuff* out, const std::string& text) { return out->Append(text.c_str(), static_cast<ULONG>(text.size())); }

// A sample number of the selection: the entry truncated, 0 for none.
ULONG sampleNumber(float entry) {
  // The negated comparison also sends NaN to 0, and the upper bound keeps the cast within 32 bits.
  // An entry of 7.9 gives 7, and 0.5 gives 0.
  if (!(std::fabs(entry) > kZero) || entry < 1.0f || entry >= 4294967296.0f) return 0;
  return static_cast<ULONG>(entry);
}

}  // namespace

ModelKNN::ModelKNN(const char* modelName) : ModelBase(modelName, kAlgoKNN), m_uK(0), m_pSampleCountText(nullptr) {
  m_uType = kTypeModelKNN;
  m_uVersion = kVersion;
  Destructor = MKNNDestructor;
  NumberOfBlocks = MKNNNumberOfBlocks;
  SizeOfBlock = MKNNSizeOfBlock;
  ReadBlock = MKNNReadBlock;
  WriteBlock = MKNNWriteBlock;
  NumberOfSubTagRefs = MKNNNumberOfSubTagRefs;
  GetSubTagRef = MKNNGetSubTagRef;
  SetSubTagRef = MKNNSetSubTagRef;
  RichInfo = MKNNRichInfo;
  // The slots must be empty before SafeReplace first sees them as the old values.
  for (ULONG i = 0; i < kKnnMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  (void)registered;
}

NVectorFloat* ModelKNN::GetMember(ULONG member) const {
  // The class names are a string store, so this range stops before them; GetClassNames returns
  // those.
  return member < kKnnClassNames ? static_cast<NVectorFloat*>(m_pMembers[member]) : nullptr;
}

// A new class table makes the sample text again when next asked.
bool ModelKNN::SetMember(ULONG member, NVectorFloat* record) {
  if (member >= kKnnClassNames || (record && record->GetType() != kTypeNVectorFloat)) return false;
  // The text is dropped only after the replacement succeeded, so a failed call leaves the record
  // and its text in step.
  if (!SafeReplace(m_pMembers[member], m_uMemberTags[member], record)) return false;
  if (member == kKnnClassInfo) {
    TagRefFree(m_pSampleCountText);
    m_pSampleCountText = nullptr;
  }
  return true;
}

// The cast holds because the slot is filled only with the store made in GetSubResultName or with a
// child whose type ModelKNNSetSubTagRef has checked.
NStringChar* ModelKNN::GetClassNames() const { return static_cast<NStringChar*>(m_pMembers[kKnnClassNames]); }

ULONG ModelKNN::GetNumClasses() const {
  TagRef* info = m_pMembers[kKnnClassInfo];
  // Both the value and the size column are needed, so a narrower table counts as having no
  // classes.
  return FloatCols(info) >= 2 ? FloatRows(info) : 0;
}

float ModelKNN::GetClassValue(ULONG i) const {
  return i < GetNumClasses() ? FloatCell(m_pMembers[kKnnClassInfo], 0, i) : 0.0f;
}

ULONG ModelKNN::GetClassSize(ULONG i) const {
  float size = i < GetNumClasses() ? FloatCell(m_pMembers[kKnnClassInfo], 1, i) : 0.0f;
  // Sizes are stored as floats and truncated, 12.7 to 12. A value below 1, too large for 32 bits
  // or NaN gives 0 instead of an undefined cast.
  return size >= 1.0f && size < 4294967296.0f ? static_cast<ULONG>(size) : 0;
}

ULONG ModelKNN::GetSizeSmallestClass() const {
  // With no classes, or only classes larger than this start value, the start value itself is
  // returned.
  ULONG smallest = kKnnSmallestClassStart;
  for (ULONG i = 0; i < GetNumClasses(); ++i)
    if (GetClassSize(i) < smallest) smallest = GetClassSize(i);
  return smallest;
}

float ModelKNN::GetCutoffClassFit(float p, ULONG j) const {
  const char* source = "ModelKNN::GetCutoffClassFit";
  if (!CheckProbability(p, source)) return kModelMissing;
  // A model without a class table answers "missing" before j is checked against the class count.
  if (!m_pMembers[kKnnClassInfo]) return kModelMissing;
  if (!CheckIndex(asLong(j), 1, asLong(GetNumClasses()), source)) return kModelMissing;
  ULONG df = GetClassSize(j - 1);
  // Centring the data costs one degree of freedom, so a class of 12 samples is looked up with 11.
  // An empty class stays at 0, where the decrement would wrap.
  if ((m_uScaling == SCALING_AUTOSCALE || m_uScaling == SCALING_MEAN_CENTER) && df > 0) --df;
  return static_cast<float>(Ttabl(df, p));
}

const char* ModelKNN::GetSubResultName(ULONG j) {
  ULONG n = GetNumClasses();
  // j counts from 1, so with no classes every j is refused.
  if (j < 1 || j > n) {
    char text[64];
    std::snprintf(text, sizeof text, "Class index (%i) is out of range.", static_cast<int>(asLong(j)));
    err_Declare("ModelKNN::GetSubResultName", ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING, text);
    return nullptr;
  }
  // Names are made from the class values on first use, which is why this method is not const. A
  // value of 3.0 becomes "3". From then on the store is a normal member, and it is written with
  // the model.
  if (!m_pMembers[kKnnClassNames]) {
    NStringChar* names = new NStringChar(1, n);
    if (!names) return nullptr;
    for (ULONG i = 0; i < n; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "%i", static_cast<int>(GetClassValue(i)));
      names->Set(text, i);
    }
    if (!SafeReplace(m_pMembers[kKnnClassNames], m_uMemberTags[kKnnClassNames], names)) {
      // No slot took the new store over, so it is let go here.
      names->ShakeTag();
      return nullptr;
    }
  }
  return NameInSet(m_pMembers[kKnnClassNames], static_cast<LONG>(j) - 1);
}

NVectorFloat* ModelKNN::GenModClassInfo() const {
  NVectorFloat* info = GetMember(kKnnClassInfo);
  if (!info) return nullptr;
  // Starts as an empty two-dimensional array that Copy fills. The caller gets a new record, so
  // changing it leaves the model's own table alone.
  NVectorFloat* copy = new NVectorFloat(2, 0, 0);
  if (copy && !copy->Copy(info)) {
    copy->ShakeTag();
    return nullptr;
  }
  return copy;
}

ULONG ModelKNN::SelectedCount(ULONG c) const {
  TagRef* order = m_pMembers[kKnnBestOrderMat];
  ULONG count = 0;
  // A class without a column in the selection has no selected samples.
  if (c >= FloatCols(order)) return 0;
  for (ULONG r = 0; r < FloatRows(order); ++r)
    if (sampleNumber(FloatCell(order, c, r))) ++count;
  return count;
}

NVectorFloat* ModelKNN::GenAdjustClassInfo() const {
  if (!m_pMembers[kKnnBestOrderMat]) return nullptr;
  ULONG n = GetNumClasses();
  // Has the layout of the class table, two columns by n rows, but the second column holds the
  // number of selected samples instead of the class size.
  NVectorFloat* info = new NVectorFloat(2, 2, n);
  for (ULONG i = 0; info && i < n; ++i) {
    info->Set(GetClassValue(i), 0, i);
    info->Set(static_cast<float>(SelectedCount(i)), 1, i);
  }
  return info;
}

// Sample numbers beyond the training set are skipped like the zero padding.
NVectorFloat* ModelKNN::GenAdjustmentSpectra(ULONG i) const {
  TagRef* order = m_pMembers[kKnnBestOrderMat];
  TagRef* train = m_pMembers[kKnnTrainSet];
  if (!order) return nullptr;
  ULONG cols = FloatCols(train), rows = 0;
  // The first pass only counts the usable rows, so the result can be made at its final size. A
  // class index beyond the columns leaves rows at 0.
  for (ULONG r = 0; i < FloatCols(order) && r < FloatRows(order); ++r) {
    ULONG s = sampleNumber(FloatCell(order, i, r));
    if (s && s <= FloatRows(train)) ++rows;
  }
  NVectorFloat* out = new NVectorFloat(2, cols, rows);
  ULONG at = 0;
  // The test on rows also keeps this pass from reading a column that does not exist. It must skip
  // the same entries as the first pass, or the writes would not match the size of the result.
  for (ULONG r = 0; out && rows && r < FloatRows(order); ++r) {
    ULONG s = sampleNumber(FloatCell(order, i, r));
    if (!s || s > FloatRows(train)) continue;
    // Sample numbers count from 1 and training rows from 0. With 4 training rows and a column of
    // 5, 0, 2, only sample 2 is copied, from training row 1 to output row 0.
    for (ULONG c = 0; c < cols; ++c) out->Set(FloatCell(train, c, s - 1), c, at);
    ++at;
  }
  return out;
}

const char* ModelKNN::GetSampleCountText() {
  // The text is built once; SetMember drops it when the class table is replaced.
  if (m_pSampleCountText) return m_pSampleCountText;
  std::string text;
  char entry[64];
  for (ULONG i = 0; i < GetNumClasses(); ++i) {
    if (i && i % kClassesPerLine == 0) text += "\r\n";
    // The first entry of a line has no comma before it: 7 classes give lines of 3, 3 and 1.
    std::snprintf(entry, sizeof entry, i % kClassesPerLine ? ", %.0f (%u)" : "%.0f (%u)", GetClassValue(i), GetClassSize(i));
    text += entry;
  }
  // The extra byte is for the terminating zero, which the copy below includes.
  char* copy = static_cast<char*>(TagRefMalloc(static_cast<ULONG>(text.size()) + 1));
  if (!copy) return "";
  std::memcpy(copy, text.c_str(), text.size() + 1);
  m_pSampleCountText = copy;
  return m_pSampleCountText;
}

bool ModelKNN::ModelKNNRichInfo(CharBuff* out) {
  if (!out || !AddRichInfoBase(out, GetSampleCountText())) return false;
  append(out, std::string("Class Variable: ") + (m_pClassVarName ? m_pClassVarName : "Not available") + "\r\n");
  char line[64];
  std::snprintf(line, sizeof line, "Optimal neighbors: %u", m_uK);
  append(out, line);
  // Adds the zero byte that ends the text.
  return out->Append("", 1);
}

bool ModelKNN::ModelKNNDestructor() {
  // A record still referenced must keep its members and text, so only the base is called.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kKnnMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  TagRefFree(m_pSampleCountText);
  m_pSampleCountText = nullptr;
  // The base comes last, since the steps above still use this object's fields.
  return ModelBaseDestructor();
}

ULONG ModelKNN::ModelKNNSizeOfBlock(ULONG block) const {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseSizeOfBlock(block);
  return block == 3 ? kBlock3Size : 0;
}

bool ModelKNN::ModelKNNReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseReadBlock(block, storedSize, proxy);
  if (block != 3) return false;
  // Longer stored blocks are accepted and just the known part is read here; shorter ones and
  // version 0 are refused.
  if (m_uVersion == 0 || storedSize < kBlock3Size) return RefuseBlock(kReadSource);
  ULONG presence[kKnnMemberCount];
  // Members arrive as sub-records; their presence words need no keeping.
  return ReadWord(proxy, m_uK) && ReadItems(proxy, presence, 4, kKnnMemberCount);
}

bool ModelKNN::ModelKNNWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseWriteBlock(block, proxy);
  // The base's blocks are passed on above, before this MayWrite test.
  if (block != 3 || !MayWrite()) return false;
  ULONG presence[kKnnMemberCount];
  // Must stay in the order ModelKNNReadBlock expects: the neighbor count first, then one word per
  // member.
  for (ULONG i = 0; i < kKnnMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  return WriteWord(proxy, m_uK) && WriteItems(proxy, presence, 4, kKnnMemberCount);
}

TagRef* ModelKNN::ModelKNNGetSubTagRef(ULONG index) const {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseGetSubTagRef(index);
  // From here the index counts this type's own members, in the order of m_pMembers, as
  // ModelKNNSetSubTagRef also numbers them.
  index -= base;
  return index < kKnnMemberCount ? m_pMembers[index] : nullptr;
}

bool ModelKNN::ModelKNNSetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseSetSubTagRef(index, child);
  index -= base;
  // Only the class-name slot takes a string store. A null child is refused too, unlike in
  // SetMember, where null clears the slot.
  ULONG wanted = index == kKnnClassNames ? kTypeNStringChar : kTypeNVectorFloat;
  if (index >= kKnnMemberCount || !child || child->GetType() != wanted) {
    err_Declare(kSubSource, ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

// The forwarders cast without a check and so may be called only on KNN records, whose constructor
// installs them.
bool MKNNDestructor(TagRef* r) { return asKNN(r)->ModelKNNDestructor(); }
ULONG MKNNNumberOfBlocks(TagRef* r) { return asKNN(r)->ModelKNNNumberOfBlocks(); }
ULONG MKNNSizeOfBlock(TagRef* r, ULONG b) { return asKNN(r)->ModelKNNSizeOfBlock(b); }
bool MKNNReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asKNN(r)->ModelKNNReadBlock(b, size, p); }
bool MKNNWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asKNN(r)->ModelKNNWriteBlock(b, p); }
ULONG MKNNNumberOfSubTagRefs(TagRef* r) { return asKNN(r)->ModelKNNNumberOfSubTagRefs(); }
TagRef* MKNNGetSubTagRef(TagRef* r, ULONG i) { return asKNN(r)->ModelKNNGetSubTagRef(i); }
bool MKNNSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asKNN(r)->ModelKNNSetSubTagRef(i, child); }
bool MKNNRichInfo(ModelBase* r, CharBuff* out) { return static_cast<ModelKNN*>(r)->ModelKNNRichInfo(out); }
