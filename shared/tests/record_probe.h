#pragma once
// Probes for the tests of records that hold other records by tag: how many tags on a record are
// live, and a destructor word that counts the deletions of the records it is put on.
#include "shared/tag_ref.h"

inline ULONG LiveTags(const TagRef* r) {
  ULONG live = 0;
  for (ULONG t = 0; t < r->m_uRefCount; ++t) live += (r->m_pTagBits[t / 32] >> (t % 32)) & 1;
  return live;
}

inline bool TagIsLive(const TagRef* r, ULONG tag) {
  return tag && tag <= r->m_uRefCount && ((r->m_pTagBits[(tag - 1) / 32] >> ((tag - 1) % 32)) & 1);
}

inline int& DeletedRecords() {
  static int count = 0;
  return count;
}

template <TRDestructorProc Own>
bool CountedDestructor(TagRef* r) {
  bool done = Own(r);
  if (done) ++DeletedRecords();
  return done;
}

// A plain record whose deletion is counted.
inline TagRef* ProbeRecord() {
  TagRef* r = new TagRef;
  r->Destructor = CountedDestructor<TRDestructor>;
  return r;
}
