#pragma once
// A run's tree as the host pushes it: root (1), X (2), class (4) and Y (3) blocks, the data
// subset (7) and the run options (11) under it, every node with id 3. Shared by the contract
// tests and the fuzz seeds.
#include <initializer_list>

#include "interfaces/storvane.h"
#include "shared/run_options_tr.h"
#include "shared/subset_tr.h"

struct RunTree {
  STOR_VANE_ID root = 0, x = 0, classes = 0, y = 0, subset = 0, options = 0;
};

// A variables-by-samples block with value(v, j) = 10 v + j.
inline NVectorFloat* CountingBlock(ULONG vars, ULONG samples) {
  auto* b = new NVectorFloat(2, vars, samples);
  for (ULONG v = 0; v < vars; ++v)
    for (ULONG j = 0; j < samples; ++j) b->Set(static_cast<float>(10 * v + j), v, j);
  return b;
}

inline NMark* ExclusionMarks(ULONG size, std::initializer_list<ULONG> excluded) {
  auto* m = new NMark(1, 1, size);
  for (ULONG i = 0; i < size; ++i) m->Set(0, i);
  for (ULONG i : excluded) m->Set(1, i);
  return m;
}

inline STOR_VANE_ID AddNode(IShareData* sv, STOR_VANE_ID parent, ULONG type, TagRef* record) {
  STOR_VANE_ID node = 0;
  if (FAILED(sv->CreateNode(parent, 3, &node)) || FAILED(sv->SetNodeType(node, type))) return 0;
  if (record && FAILED(sv->PutRecord(node, record))) return 0;
  return node;
}

// The blocks go into the subset record in the order X, class, Y; options may be null (no node).
inline RunTree PushRunTree(IShareData* sv, NVectorFloat* x, NVectorFloat* classes, NVectorFloat* y,
                           NMark* sampleMarks, NMark* xMarks, TagRef* options) {
  RunTree t;
  t.root = AddNode(sv, 0, 1, nullptr);
  t.x = AddNode(sv, t.root, 2, x);
  if (classes) t.classes = AddNode(sv, t.root, 4, classes);
  if (y) t.y = AddNode(sv, t.root, 3, y);
  auto* subset = new SubsetTR;
  subset->SetDataRef(1, x);
  subset->SetDimRef(1, xMarks);
  subset->SetDataRef(2, classes);
  subset->SetDataRef(3, y);
  subset->SetDimRef(0, sampleMarks);
  t.subset = AddNode(sv, t.root, 7, subset);
  if (options) t.options = AddNode(sv, t.subset, 11, options);
  return t;
}
