#pragma once
// The node trees of the data store: ids, links, labels and the tags the store holds on the
// records put on its nodes.
#include <string>
#include <unordered_map>
#include <vector>

#include "interfaces/storvane.h"

// A new node or file id for this process, or 0 once the ids are used up.
STOR_VANE_ID NewSvId();

struct SvNode {
  STOR_VANE_ID parent = 0;
  ULONG type = 0;
  ULONG kind = 0;
  std::string label;
  TagRef* record = nullptr;  // tagged by the store with recordTag
  ULONG recordTag = 0;
  std::vector<STOR_VANE_ID> children;
};

// A tree outside any store, as a file read builds it before it joins one. It holds the tags on
// its records until it is grafted; dropped, it gives them back.
struct DetachedNode {
  ULONG type = 0;
  ULONG kind = 0;
  std::string label;
  TagRef* record = nullptr;
  ULONG recordTag = 0;
  std::vector<DetachedNode> children;

  DetachedNode() = default;
  DetachedNode(DetachedNode&& other) noexcept;
  DetachedNode& operator=(DetachedNode&& other) noexcept;
  DetachedNode(const DetachedNode&) = delete;
  DetachedNode& operator=(const DetachedNode&) = delete;
  ~DetachedNode();
  // Tags record (untagged) for this node; false when no tag could be had.
  bool Take(TagRef* taken);
};

class NodeStore {
 public:
  NodeStore() = default;
  NodeStore(const NodeStore&) = delete;
  NodeStore& operator=(const NodeStore&) = delete;
  ~NodeStore();  // untags every record still held

  // Null for 0, unknown and deleted ids.
  const SvNode* Find(STOR_VANE_ID id) const;
  // The children of parent, the roots for 0; null when parent is not a node.
  const std::vector<STOR_VANE_ID>* ChildrenOf(STOR_VANE_ID parent) const;
  // The list node sits in and its place there; null when node is not a node.
  const std::vector<STOR_VANE_ID>* SiblingsOf(STOR_VANE_ID node, size_t* place) const;

  HRESULT Create(STOR_VANE_ID parent, ULONG kind, STOR_VANE_ID* node);
  HRESULT AddSibling(STOR_VANE_ID node, ULONG kind, STOR_VANE_ID* sibling);
  HRESULT Delete(STOR_VANE_ID node);
  HRESULT SetType(STOR_VANE_ID node, ULONG type);
  HRESULT SetLabel(STOR_VANE_ID node, const char* label);
  HRESULT PutRecord(STOR_VANE_ID node, TagRef* record);
  // Node takes tree's fields (its record only when tree has one) and tree's children are added
  // after its own, with their records' tags. Nothing changes when it fails.
  HRESULT Graft(STOR_VANE_ID node, DetachedNode&& tree);

 private:
  SvNode* find(STOR_VANE_ID id);
  std::vector<STOR_VANE_ID>* listOf(STOR_VANE_ID parent);
  HRESULT insert(STOR_VANE_ID parent, size_t place, ULONG kind, STOR_VANE_ID* node);
  void erase(STOR_VANE_ID node);
  static size_t countNodes(const DetachedNode& tree);
  void graftChildren(STOR_VANE_ID parent, std::vector<DetachedNode>& children);

  std::unordered_map<STOR_VANE_ID, SvNode> nodes_;
  std::vector<STOR_VANE_ID> roots_;
};
