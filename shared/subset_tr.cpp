/*
 * Holds tagged references to the blocks and marks of a run and derives the included part of a
 * block from them. The setters take a tag on each record through SafeReplace, and the destructor
 * gives the tags back. GetSubset counts the included variables and samples, then either shares the
 * whole block or has BuildSubset copy the chosen values, and keeps the result for the next call.
 * Blocks are read variable by variable, through a direct row pointer where the layout allows it
 * and through Get otherwise.
 */
#include "shared/subset_tr.h"

#include <cstring>

void SubsetTR::Init() {
  m_uType = MVXTR_TYPE_DATASUBSET;
  m_uVersion = 0;
  // ~TagRef calls this word, so it must name the function that also gives back the thirteen
  // members.
  Destructor = SUBDestructor;
  for (auto& m : m_Marks) m = HeldRecord();
  for (auto& m : m_Data) m = HeldRecord();
  for (auto& m : m_Subset) m = HeldRecord();
}

namespace {

bool ReplaceHeld(HeldRecord& held, TagRef* record, ULONG type) {
  // SafeReplace compares types only when the member already holds a record, so an empty member
  // would take any type without this check.
  if (record && record->GetType() != type) return false;
  return SafeReplace(held.m_pRecord, held.m_uTag, record);
}

bool IsTable(const NVectorFloat* r) { return r && r->GetType() == kTypeNVectorFloat && r->NumDimensions() == 2; }

}  // namespace

bool SubsetTR::SetDimRef(ULONG k, NMark* marks) {
  return k <= kSubsetBlocks && ReplaceHeld(m_Marks[k], marks, kTypeNMark);
}

bool SubsetTR::SetDataRef(ULONG k, NVectorFloat* block) {
  return k >= 1 && k <= kSubsetBlocks && ReplaceHeld(m_Data[k - 1], block, kTypeNVectorFloat);
}

bool SubsetTR::SetSubsetRef(ULONG k, NVectorFloat* subset) {
  return k >= 1 && k <= kSubsetBlocks && ReplaceHeld(m_Subset[k - 1], subset, kTypeNVectorFloat);
}

NMark* SubsetTR::GetDimRef(ULONG k) const { return k <= kSubsetBlocks ? m_Marks[k].As<NMark>() : nullptr; }

NVectorFloat* SubsetTR::GetDataRef(ULONG k) const {
  return k >= 1 && k <= kSubsetBlocks ? m_Data[k - 1].As<NVectorFloat>() : nullptr;
}

ULONG SubsetTR::NumVariables(ULONG k) const {
  NVectorFloat* block = GetDataRef(k);
  return block ? block->DimensionSize(0) : 0;
}

ULONG SubsetTR::CountIncluded(ULONG k) const {
  if (k > kSubsetBlocks) return 0;
  // With marks, the entries marked 0 are counted; without marks everything is included, so the
  // extent of the block is the count. Samples are taken from block 1, dimension 1.
  if (NMark* marks = GetDimRef(k)) {
    ULONG count = 0;
    return marks->CountMatchingMarks(0, count) ? count : 0;
  }
  NVectorFloat* block = GetDataRef(k == 0 ? 1 : k);
  return block ? block->DimensionSize(k == 0 ? 1 : 0) : 0;
}

NVectorFloat* SubsetTR::GetSubset(ULONG k) {
  NVectorFloat* block = GetDataRef(k);
  if (!block) return nullptr;
  if (m_Subset[k - 1].m_pRecord) return m_Subset[k - 1].As<NVectorFloat>();
  if (!IsTable(block)) return nullptr;
  ULONG p = block->DimensionSize(0), q = block->DimensionSize(1);
  ULONG r = CountIncluded(k), s = CountIncluded(0);
  if (r == 0 || s == 0) return nullptr;
  // With nothing excluded the block is shared, and the subset member takes a second tag on it. A
  // 10 by 50 block with counts 10 and 50 is returned as it is; with counts 9 and 50 it is copied.
  NVectorFloat* subset = (p == r && q == s) ? block : BuildSubset(k, r, s);
  if (!subset) return nullptr;
  if (!SetSubsetRef(k, subset)) {
    // Only a fresh copy that nobody has tagged may be deleted here; the block belongs to its
    // holders.
    if (subset != block && !subset->IsReferenced()) delete subset;
    return nullptr;
  }
  return subset;
}

// Null tells the caller to fall back to Get, not that the read failed. The range of v is not
// checked here, so callers keep it below DimensionSize(0).
const float* PlainVariableRow(NVectorFloat* block, ULONG v) {
  if (!block || block->IsTransposed() || block->SubRangeParent() || !block->m_pData) return nullptr;
  const ULONG at[2] = {v, 0};
  return static_cast<const float*>(block->LocateIdx(at));
}

// Marks that disagree with the block's extent give null rather than a part of another shape.
NVectorFloat* SubsetTR::BuildSubset(ULONG k, ULONG rows, ULONG samples) const {
  NVectorFloat* block = GetDataRef(k);
  NMark* varMarks = GetDimRef(k);
  NMark* smpMarks = GetDimRef(0);
  ULONG p = block->DimensionSize(0), q = block->DimensionSize(1);
  // Keeps the byte count below within 32 bits: 0x3FFFFFFF entries need 0xFFFFFFFD bytes with the
  // extra one, which also keeps the request above zero when q is 0.
  if (q > 0x3FFFFFFFu) return nullptr;
  ULONG* keep = static_cast<ULONG*>(TagRefMalloc(q * sizeof(ULONG) + 1));
  if (!keep) return nullptr;
  ULONG kept = 0;
  // Stops once samples + 1 entries are found, because the count can then no longer match and the
  // check below refuses it.
  for (ULONG j = 0; j < q && kept <= samples; ++j)
    if (Included(smpMarks, j)) keep[kept++] = j;
  ULONG included = 0;
  for (ULONG v = 0; v < p; ++v) included += Included(varMarks, v) ? 1 : 0;
  NVectorFloat* subset = nullptr;
  if (kept == samples && included == rows) subset = new NVectorFloat(2, rows, samples);
  // A record can exist without its data, so both the pointer and the element count are checked
  // before values are written.
  if (subset && (!subset->m_pData || subset->NumElements() != rows * samples)) {
    delete subset;
    subset = nullptr;
  }
  float* out = subset ? reinterpret_cast<float*>(subset->m_pData) : nullptr;
  for (ULONG v = 0; out && v < p; ++v) {
    if (!Included(varMarks, v)) continue;
    if (const float* row = PlainVariableRow(block, v)) {
      for (ULONG i = 0; i < samples; ++i) out[i] = row[keep[i]];
    } else {
      for (ULONG i = 0; i < samples; ++i) out[i] = block->Get(v, keep[i]);
    }
    out += samples;
  }
  TagRefFree(keep);
  return subset;
}

NVectorFloat* SubsetTR::IncludedClassValues(ULONG v) const {
  NVectorFloat* block = GetDataRef(2);
  if (!IsTable(block) || v >= block->DimensionSize(0)) return nullptr;
  NMark* smpMarks = GetDimRef(0);
  ULONG q = block->DimensionSize(1), s = 0;
  for (ULONG j = 0; j < q; ++j) s += Included(smpMarks, j) ? 1 : 0;
  // With no included sample the record is made without an extent, so the caller gets an empty
  // record rather than null.
  auto* values = s ? new NVectorFloat(1, s) : new NVectorFloat(1);
  if (!values) return nullptr;
  ULONG i = 0;
  for (ULONG j = 0; j < q; ++j)
    if (Included(smpMarks, j) && !values->Set(block->Get(v, j), i++)) {
      delete values;
      return nullptr;
    }
  return values;
}

ULONG SubsetTR::DataSignature() const {
  NVectorFloat* block = GetDataRef(1);
  if (!IsTable(block)) return 0;
  ULONG p = block->DimensionSize(0), q = block->DimensionSize(1), sum = 0;
  for (ULONG v = 0; v < p; ++v) {
    const float* row = PlainVariableRow(block, v);
    for (ULONG j = 0; j < q; ++j) {
      float value = row ? row[j] : block->Get(v, j);
      uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      // Addition makes the sum independent of the order of the values. Five values of 1.0
      // (0x3F800000 each) wrap to 0x3D800000.
      sum += bits;
    }
  }
  return sum;
}

bool SubsetTR::SubsetTRDestructor() {
  // The base goes first: while tags are live it refuses, and the members must then stay held.
  if (!TagRefDestructor()) return false;
  for (auto& m : m_Marks) SafeReplace(m.m_pRecord, m.m_uTag, nullptr);
  for (auto& m : m_Data) SafeReplace(m.m_pRecord, m.m_uTag, nullptr);
  for (auto& m : m_Subset) SafeReplace(m.m_pRecord, m.m_uTag, nullptr);
  return true;
}

bool SUBDestructor(TagRef* record) { return static_cast<SubsetTR*>(record)->SubsetTRDestructor(); }
