#pragma once
// A stack of tagged records, each held by a tag the stack took on it. The record popped last
// keeps its tag until the next pop or clear, so the caller can still use what Pop returned.
#include "shared/tag_ref.h"

struct StackTRNode {
  TagRef* m_pRecord;
  ULONG m_uTag;
  StackTRNode* m_pNext;  // toward the bottom
};

class VELMAR_API StackTR : public TagRef {
 public:
  ULONG m_uAcceptedType;  // 0: any type
  StackTRNode* m_pBottom;
  StackTRNode* m_pTop;
  ULONG m_uCount;
  TagRef* m_pLastPopped;
  ULONG m_uLastPoppedTag;

  StackTR();

  // Refuses null and, with an accepted type set, a record of another type.
  bool Push(TagRef* record);
  // The record taken off the top (alive until the next Pop or Clear), or null when empty.
  TagRef* Pop();
  void Clear();
  ULONG Count() const { return m_uCount; }
  // 0 the top, -1 the bottom, i the i-th from the top; null from the count on.
  TagRef* Item(LONG i) const;

  bool StackTRDestructor();

 private:
  void ReleaseLastPopped();
};

VELMAR_API bool STDestructor(TagRef* record);
