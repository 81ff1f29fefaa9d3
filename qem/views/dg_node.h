#pragma once
// One node of a dendrogram's tree. An inner node joins two children; a leaf's child links chain
// the leaves in drawing order (first: the leaf before, second: the leaf after). Never stored.
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class QEM_API DgNode : public DataType {
 public:
  DgNode() : DataType(DT_DgNode) {}

  // Not part of any stored tree.
  unsigned char* Archive(ULONG& size) override {
    size = 0;
    return nullptr;
  }
  unsigned char* Archive() override { return nullptr; }
  ULONG GetArchiveSize() override { return 0; }
  bool Restore(BoundedReader&) override { return false; }
  using DataType::Restore;
  void FreeArchive(unsigned char*) override {}
  bool Validate() override { return false; }
  bool Invalidate() override { return false; }
  bool isValid() const override { return false; }

  bool IsLeaf() const { return leaf != 0; }

  ULONG index = 0;
  float position = 0;
  // The merge's similarity, read once when the tree is built (a leaf's is 1).
  float similarity = 1.0f;
  ULONG leaf = 0;
  DgNode* first = nullptr;
  DgNode* second = nullptr;
  DgNode* parent = nullptr;
};
