/*
 * Answers for an axis by passing calls on to the records it holds, with a fixed reply when one is
 * absent: no names give size 0, no map gives -1 or false. The size checks only post a message and
 * carry on, so the restriction and the names may be set in either order.
 */
#include "shared/axis_info_tr.h"

#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"

AxisInfoTR::AxisInfoTR() : m_uAxisRelation(0), m_uRestricted(0), m_uTickType(0) {
  m_uType = kTypeAxisInfoTR;
  Destructor = AITDestructor;
  SizedArrayUInt* map = new SizedArrayUInt;
  if (map) {
    m_IndexMap.Share(map);
    map->ShakeTag();  // gone at once if no tag could be taken
  }
}

ULONG AxisInfoTR::AxisDimensionFull() const {
  return m_Names.m_pRecord ? m_Names.As<NStringChar>()->DimensionSize(0) : 0;
}

void AxisInfoTR::AxisDimensionRestrictedSet(ULONG n) {
  if (m_Names.m_pRecord && AxisDimensionFull() < n)
    err_PostMessage("(AxisInfoTR::AxisDimensionRestrictedSet) Restriction set too large.");
  m_uRestricted = n;
}

bool AxisInfoTR::NamesShare(NStringChar* names, ULONG base) {
  if (names && m_uRestricted && names->DimensionSize(0) < m_uRestricted)
    err_PostMessage("(AxisInfoTR::NamesShare) Names set too short for Axis Restriction.");
  return m_Names.Share(names, base);
}

bool AxisInfoTR::IndexMapCopy(const ULONG* words) { return Map() && Map()->Copy(words); }

LONG AxisInfoTR::IndexMapGet(ULONG i) const { return Map() ? Map()->Get(i) : -1; }

char* AxisInfoTR::IndexMapNameRef(ULONG i) const {
  // Map entries include the names' index base, so it is taken off to get a position in the set:
  // with base 1, entry 3 becomes position 2.
  LONG entry = IndexMapGet(i);
  return NameInSet(m_Names.m_pRecord, entry - static_cast<LONG>(m_Names.m_uBase));
}

LONG AxisInfoTR::IndexMapNumElements() const { return Map() ? static_cast<LONG>(Map()->Count()) : -1; }

bool AxisInfoTR::IndexMapResizeInitIdx(ULONG n) { return Map() && Map()->ResizeInitIdx(n); }

bool AxisInfoTR::AxisInfoTRDestructor() {
  // When the base destructor answers false, the members stay held.
  if (!TagRefDestructor()) return false;
  m_Names.Release();
  m_ClassExclusions.Release();
  m_DataSubsetExclusions.Release();
  m_UserExclusions.Release();
  m_IndexMap.Release();
  return true;
}

bool AITDestructor(TagRef* r) { return static_cast<AxisInfoTR*>(r)->AxisInfoTRDestructor(); }
