/*
 * Keeps tagged records in a singly linked list with nodes from the TagRef heap. Push tags a record
 * and links a node on top. Pop frees the node but moves its record and tag to the last-popped
 * members, where the next Pop or Clear gives them up.
 */
#include "shared/stack_tr.h"

#include "shared/type_id_registry.h"

StackTR::StackTR()
    : m_uAcceptedType(0), m_pBottom(nullptr), m_pTop(nullptr), m_uCount(0), m_pLastPopped(nullptr), m_uLastPoppedTag(0) {
  m_uType = kTypeStackTR;
  Destructor = STDestructor;
}

bool StackTR::Push(TagRef* record) {
  if (!record || (m_uAcceptedType && record->GetType() != m_uAcceptedType)) return false;
  // The node is allocated before the tag is taken, so a failed allocation leaves no tag to undo.
  auto* node = static_cast<StackTRNode*>(TagRefMalloc(sizeof(StackTRNode)));
  if (!node) return false;
  ULONG tag = record->Tag();
  if (!tag) {
    TagRefFree(node);
    return false;
  }
  *node = {record, tag, m_pTop};
  if (!m_pTop) m_pBottom = node;
  m_pTop = node;
  ++m_uCount;
  return true;
}

void StackTR::ReleaseLastPopped() {
  TagRef* last = m_pLastPopped;
  // Cleared before UnTag, because giving up the tag may end the record's life.
  m_pLastPopped = nullptr;
  if (last) last->UnTag(m_uLastPoppedTag);
  m_uLastPoppedTag = 0;
}

TagRef* StackTR::Pop() {
  // Runs even when the stack is empty, so a Pop that returns null still ends the previous record's
  // hold.
  ReleaseLastPopped();
  StackTRNode* node = m_pTop;
  if (!node) return nullptr;
  m_pTop = node->m_pNext;
  if (!m_pTop) m_pBottom = nullptr;
  --m_uCount;
  m_pLastPopped = node->m_pRecord;
  m_uLastPoppedTag = node->m_uTag;
  TagRefFree(node);
  return m_pLastPopped;
}

void StackTR::Clear() {
  while (m_pTop) Pop();
  // The last Pop in the loop leaves its record held; this releases it.
  ReleaseLastPopped();
}

TagRef* StackTR::Item(LONG i) const {
  if (i == -1) return m_pBottom ? m_pBottom->m_pRecord : nullptr;
  if (i < 0 || static_cast<ULONG>(i) >= m_uCount) return nullptr;
  StackTRNode* node = m_pTop;
  for (LONG k = 0; k < i; ++k) node = node->m_pNext;
  return node->m_pRecord;
}

// The records on the stack go with it; a stack still tagged is refused like any record, and its
// tag bitmap is freed like any record's.
bool StackTR::StackTRDestructor() {
  if (!TagRefDestructor()) return false;
  Clear();
  return true;
}

bool STDestructor(TagRef* r) { return static_cast<StackTR*>(r)->StackTRDestructor(); }
