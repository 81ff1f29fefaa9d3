#pragma once
// One axis of a view: its names (with their index base), a restriction on how many of them the
// axis shows, its relation and tick type, three exclusion records and a map from axis position
// to name. Member records are shared by tag with whoever handed them over.
#include "shared/held_record.h"
#include "shared/n_string.h"
#include "shared/sized_array_uint.h"

class VELMAR_API AxisInfoTR : public TagRef {
 public:
  ULONG m_uAxisRelation;
  HeldIndexedRecord m_Names;
  ULONG m_uRestricted;
  HeldIndexedRecord m_ClassExclusions;
  HeldIndexedRecord m_DataSubsetExclusions;
  HeldIndexedRecord m_UserExclusions;
  HeldRecord m_IndexMap;  // a SizedArrayUInt
  ULONG m_uTickType;

  AxisInfoTR();

  ULONG AxisRelation() const { return m_uAxisRelation; }
  void AxisRelationSet(ULONG relation) { m_uAxisRelation = relation; }
  ULONG AxisTickType() const { return m_uTickType; }
  void AxisTickTypeSet(ULONG type) { m_uTickType = type; }

  NStringChar* NamesRef(ULONG& base) const { return static_cast<NStringChar*>(m_Names.Ref(base)); }
  // Posts a message when the set is shorter than the restriction; shares it all the same.
  bool NamesShare(NStringChar* names, ULONG base);
  ULONG AxisDimensionFull() const;
  ULONG AxisDimensionRestricted() const { return m_uRestricted; }
  // Posts a message when the restriction exceeds the names; stores it all the same.
  void AxisDimensionRestrictedSet(ULONG n);

  TagRef* ClassExclusionsRef(ULONG& base) const { return m_ClassExclusions.Ref(base); }
  bool ClassExclusionsShare(TagRef* record, ULONG base) { return m_ClassExclusions.Share(record, base); }
  TagRef* DataSubsetExclusionsRef(ULONG& base) const { return m_DataSubsetExclusions.Ref(base); }
  bool DataSubsetExclusionsShare(TagRef* record, ULONG base) { return m_DataSubsetExclusions.Share(record, base); }
  TagRef* UserExclusionsRef(ULONG& base) const { return m_UserExclusions.Ref(base); }
  bool UserExclusionsShare(TagRef* record, ULONG base) { return m_UserExclusions.Share(record, base); }

  // Axis positions are numbered from 1; position 0 gives the count.
  bool IndexMapCopy(const ULONG* words);
  LONG IndexMapGet(ULONG i) const;
  char* IndexMapNameRef(ULONG i) const;
  LONG IndexMapNumElements() const;
  bool IndexMapResizeInitIdx(ULONG n);

  bool AxisInfoTRDestructor();

 private:
  SizedArrayUInt* Map() const { return m_IndexMap.As<SizedArrayUInt>(); }
};

VELMAR_API bool AITDestructor(TagRef* record);
