/*
 * Keeps a forest of nodes in a map by id, where each node lists its children's ids and the store
 * lists the roots. Id 0 is no node: as a parent it means the root list. Changes keep a node's
 * parent field and its place in that parent's list in step. A record is held through a tag that is
 * given back exactly once, and a DetachedNode tree hands its records and tags to the store in
 * Graft without tagging them again.
 */
#include "components/storvane/node_store.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "shared/tag_ref.h"

namespace {

// The last id given out, shared by all stores, so that ids do not repeat between them.
std::atomic<ULONG> lastId{0};

// Tags replacement before the old tag goes back, so putting a record again keeps it alive.
bool swapRecord(TagRef*& held, ULONG& heldTag, TagRef* replacement) {
  ULONG tag = 0;
  // A tag of 0 means the replacement could not be held; the old record then stays in place. A null
  // replacement just lets the old one go.
  if (replacement && (tag = replacement->Tag()) == 0) return false;
  TagRef* old = held;
  ULONG oldTag = heldTag;
  held = replacement;
  heldTag = tag;
  if (old) old->UnTag(oldTag);
  return true;
}

}  // namespace

// When another thread takes an id first, the failed exchange reloads id and the loop tests it
// again. The last id is 0xFFFFFFFE; after it the function returns 0 instead of wrapping round to
// ids in use.
STOR_VANE_ID NewSvId() {
  ULONG id = lastId.load();
  do {
    if (id >= 0xFFFFFFFEu) return 0;
  } while (!lastId.compare_exchange_weak(id, id + 1));
  return id + 1;
}

// The tag moves along with the record, and the source is left with none, so its destructor gives
// nothing back.
DetachedNode::DetachedNode(DetachedNode&& other) noexcept
    : type(other.type),
      kind(other.kind),
      label(std::move(other.label)),
      record(std::exchange(other.record, nullptr)),
      recordTag(std::exchange(other.recordTag, 0)),
      children(std::move(other.children)) {}

DetachedNode& DetachedNode::operator=(DetachedNode&& other) noexcept {
  // Moving a node onto itself would otherwise release the record it is meant to keep.
  if (this != &other) {
    swapRecord(record, recordTag, nullptr);
    type = other.type;
    kind = other.kind;
    label = std::move(other.label);
    record = std::exchange(other.record, nullptr);
    recordTag = std::exchange(other.recordTag, 0);
    children = std::move(other.children);
  }
  return *this;
}

DetachedNode::~DetachedNode() { swapRecord(record, recordTag, nullptr); }

// On false the node keeps the record it had; null clears it.
bool DetachedNode::Take(TagRef* taken) { return swapRecord(record, recordTag, taken); }

NodeStore::~NodeStore() {
  for (auto& entry : nodes_) swapRecord(entry.second.record, entry.second.recordTag, nullptr);
}

SvNode* NodeStore::find(STOR_VANE_ID id) {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

const SvNode* NodeStore::Find(STOR_VANE_ID id) const {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Null means an unknown parent, which differs from an empty list.
std::vector<STOR_VANE_ID>* NodeStore::listOf(STOR_VANE_ID parent) {
  if (!parent) return &roots_;
  SvNode* node = find(parent);
  return node ? &node->children : nullptr;
}

const std::vector<STOR_VANE_ID>* NodeStore::ChildrenOf(STOR_VANE_ID parent) const {
  return const_cast<NodeStore*>(this)->listOf(parent);
}

// place is set only when the node exists.
const std::vector<STOR_VANE_ID>* NodeStore::SiblingsOf(STOR_VANE_ID id, size_t* place) const {
  const SvNode* node = Find(id);
  if (!node) return nullptr;
  const std::vector<STOR_VANE_ID>* list = ChildrenOf(node->parent);
  *place = static_cast<size_t>(std::find(list->begin(), list->end(), id) - list->begin());
  return list;
}

// The parent must be known or 0 and place within its list, which the callers see to. The id comes
// first, so running out changes nothing, and the list is updated before nodes_ grows, while the
// pointer into the parent is fresh.
HRESULT NodeStore::insert(STOR_VANE_ID parent, size_t place, ULONG kind, STOR_VANE_ID* node) {
  STOR_VANE_ID id = NewSvId();
  if (!id) return E_OUTOFMEMORY;
  std::vector<STOR_VANE_ID>* list = listOf(parent);
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(place), id);
  SvNode& made = nodes_[id];
  made.parent = parent;
  made.kind = kind;
  *node = id;
  return S_OK;
}

HRESULT NodeStore::Create(STOR_VANE_ID parent, ULONG kind, STOR_VANE_ID* node) {
  const std::vector<STOR_VANE_ID>* list = ChildrenOf(parent);
  if (!list) return SV_E_NO_NODE;
  return insert(parent, list->size(), kind, node);
}

HRESULT NodeStore::AddSibling(STOR_VANE_ID node, ULONG kind, STOR_VANE_ID* sibling) {
  size_t place = 0;
  if (!SiblingsOf(node, &place)) return SV_E_NO_NODE;
  // Beside 7 in the list 4, 7, 9 the place is 1, so the new node goes in at 2, before 9.
  return insert(Find(node)->parent, place + 1, kind, sibling);
}

// Removes a whole subtree with a worklist instead of recursion. The children's ids are copied out
// before their node is erased, and top must already be out of its parent's list.
void NodeStore::erase(STOR_VANE_ID top) {
  std::vector<STOR_VANE_ID> pending{top};
  while (!pending.empty()) {
    STOR_VANE_ID id = pending.back();
    pending.pop_back();
    SvNode& node = nodes_[id];
    pending.insert(pending.end(), node.children.begin(), node.children.end());
    swapRecord(node.record, node.recordTag, nullptr);
    nodes_.erase(id);
  }
}

HRESULT NodeStore::Delete(STOR_VANE_ID node) {
  size_t place = 0;
  const std::vector<STOR_VANE_ID>* list = SiblingsOf(node, &place);
  if (!list) return SV_E_NO_NODE;
  // The parent is looked up while the node still exists; erase would take that link away.
  std::vector<STOR_VANE_ID>* siblings = listOf(Find(node)->parent);
  siblings->erase(siblings->begin() + static_cast<std::ptrdiff_t>(place));
  erase(node);
  return S_OK;
}

HRESULT NodeStore::SetType(STOR_VANE_ID id, ULONG type) {
  SvNode* node = find(id);
  if (!node) return SV_E_NO_NODE;
  node->type = type;
  return S_OK;
}

HRESULT NodeStore::SetLabel(STOR_VANE_ID id, const char* label) {
  if (!label) return E_POINTER;
  SvNode* node = find(id);
  if (!node) return SV_E_NO_NODE;
  node->label = label;
  return S_OK;
}

// Null is refused, so this call cannot clear a record. When the new one cannot be tagged, the old
// one stays.
HRESULT NodeStore::PutRecord(STOR_VANE_ID id, TagRef* record) {
  if (!record) return E_POINTER;
  SvNode* node = find(id);
  if (!node) return SV_E_NO_NODE;
  return swapRecord(node->record, node->recordTag, record) ? S_OK : E_OUTOFMEMORY;
}

// Counts the top node too, although Graft puts that into an existing node: a top with 3 children
// counts 4 and uses 3 new ids.
size_t NodeStore::countNodes(const DetachedNode& tree) {
  size_t count = 1;
  for (const DetachedNode& child : tree.children) count += countNodes(child);
  return count;
}

void NodeStore::graftChildren(STOR_VANE_ID parent, std::vector<DetachedNode>& children) {
  for (DetachedNode& child : children) {
    STOR_VANE_ID id = 0;
    // Appending at the current end keeps the children in their order.
    insert(parent, find(parent)->children.size(), child.kind, &id);
    SvNode& node = nodes_[id];
    node.type = child.type;
    node.label = std::move(child.label);
    // Ownership passes with the tag, and the emptied child has nothing left to give back.
    node.record = std::exchange(child.record, nullptr);
    node.recordTag = std::exchange(child.recordTag, 0);
    graftChildren(id, child.children);
  }
}

// The target keeps its id, its place and the children it has; the tree's children are added after
// them.
HRESULT NodeStore::Graft(STOR_VANE_ID id, DetachedNode&& tree) {
  SvNode* node = find(id);
  if (!node) return SV_E_NO_NODE;
  // Ids are the only thing a graft can run out of; make sure of them before anything changes.
  if (0xFFFFFFFEull - lastId.load() < countNodes(tree)) return E_OUTOFMEMORY;
  node->type = tree.type;
  node->kind = tree.kind;
  node->label = std::move(tree.label);
  // A tree without a record leaves the target's own record alone.
  if (tree.record) {
    swapRecord(node->record, node->recordTag, nullptr);
    node->record = std::exchange(tree.record, nullptr);
    node->recordTag = std::exchange(tree.recordTag, 0);
  }
  graftChildren(id, tree.children);
  return S_OK;
}
