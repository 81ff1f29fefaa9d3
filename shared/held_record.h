#pragma once
// A record that another record holds by a tag. Replacing it tags the new record before the old
// tag is given back, so sharing the record already held never deletes it; giving back the last
// tag of the old record deletes it.
#include "shared/n_string.h"
#include "shared/tag_ref.h"

struct HeldRecord {
  TagRef* m_pRecord = nullptr;
  ULONG m_uTag = 0;

  // False (nothing changed) when no tag could be taken on record; oldUnTag receives the old
  // record's UnTag result (false without an old record).
  bool Share(TagRef* record, bool* oldUnTag = nullptr) {
    ULONG tag = record ? record->Tag() : 0;
    if (record && !tag) return false;
    bool untagged = m_pRecord && m_pRecord->UnTag(m_uTag);
    if (oldUnTag) *oldUnTag = untagged;
    m_pRecord = record;
    m_uTag = tag;
    return true;
  }
  void Release() { Share(nullptr); }
  template <class R>
  R* As() const {
    return static_cast<R*>(m_pRecord);
  }
};

// A record held together with the index base its holder gives it.
struct HeldIndexedRecord : HeldRecord {
  ULONG m_uBase = 0;

  bool Share(TagRef* record, ULONG base) {
    if (!HeldRecord::Share(record)) return false;
    m_uBase = base;
    return true;
  }
  TagRef* Ref(ULONG& base) const {
    base = m_uBase;
    return m_pRecord;
  }
};

// The string at a 0-based position of a one-dimensional names set, or null outside it; a read
// never grows the (shared) set.
inline char* NameInSet(TagRef* names, LONG position) {
  auto* set = static_cast<NStringChar*>(names);
  if (!set || set->GetType() != kTypeNStringChar || set->NumDimensions() != 1) return nullptr;
  if (position < 0 || static_cast<ULONG>(position) >= set->DimensionSize(0)) return nullptr;
  return set->Ref(static_cast<ULONG>(position));
}
