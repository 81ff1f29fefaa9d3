// Two data-set nodes of the data store merged in place: the target is pruned to its blocks and
// sample names, both are brought to float blocks and text names, and the source's blocks and
// names are laid in after the target's.
#include <cstring>

#include "qem/library/library_functions.h"
#include "qem/workspace/file_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/type_id_registry.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr ULONG kBlockTypes[] = {kSvXBlock, kSvYBlock, kSvClassBlock};
constexpr ULONG kNameChars = 1024;

IShareData* store() { return qemSvInterface(); }

ULONG typeOf(STOR_VANE_ID node) {
  ULONG type = 0;
  return SUCCEEDED(store()->GetNodeType(node, &type)) ? type : 0;
}

TagRef* recordOf(STOR_VANE_ID node) {
  TagRef* record = nullptr;
  return node && SUCCEEDED(store()->GetRecord(node, &record)) ? record : nullptr;
}

STOR_VANE_ID childOf(STOR_VANE_ID parent, ULONG type) {
  STOR_VANE_ID child = 0;
  return SUCCEEDED(store()->FindChildByType(type, parent, &child)) ? child : 0;
}

bool isDataSet(STOR_VANE_ID node, const char* source) {
  if (store() && node && typeOf(node) == kSvDataSet) return true;
  err_Declare(source, ERR_ERROR, kMergeErrNotDataSet, 0);
  return false;
}

// The element of a numeric record as a float; false for a record of another kind.
bool numberAt(NVector* v, ULONG c, ULONG r, float& out) {
  const ULONG at[] = {c, r};
  const void* p = v->LocateIdx(at);
  if (!p) return false;
  switch (v->m_uType) {
    case kTypeNVectorChar: out = *static_cast<const int8_t*>(p); return true;
    case kTypeNVectorUChar: out = *static_cast<const uint8_t*>(p); return true;
    case kTypeNVectorShort: out = *static_cast<const int16_t*>(p); return true;
    case kTypeNVectorUShort: out = *static_cast<const uint16_t*>(p); return true;
    case kTypeNVectorInt: out = static_cast<float>(*static_cast<const int32_t*>(p)); return true;
    case kTypeNVectorUInt: out = static_cast<float>(*static_cast<const uint32_t*>(p)); return true;
    case kTypeNVectorDouble: out = static_cast<float>(*static_cast<const double*>(p)); return true;
    default: return false;
  }
}

bool isNumeric(ULONG type) {
  return (type >= kTypeNVectorChar && type <= kTypeNVectorUInt) || type == kTypeNVectorDouble;
}

// A float block of the same two sizes holding the record's values; null when it cannot be.
NVectorFloat* floatBlock(TagRef* record) {
  if (!isNumeric(record->GetType())) return nullptr;
  auto* v = static_cast<NVector*>(record);
  if (v->NumDimensions() != 2) return nullptr;
  ULONG cols = v->DimensionSize(0), rows = v->DimensionSize(1);
  NVectorFloat* block = new NVectorFloat(2, cols, rows);
  if (NoMemoryFor(block, "qemSvStandardizeDataSet")) return nullptr;
  bool ok = block->DimensionSize(0) == cols && block->DimensionSize(1) == rows;
  for (ULONG c = 0; ok && c < cols; ++c) {
    for (ULONG r = 0; ok && r < rows; ++r) {
      float value = 0;
      ok = numberAt(v, c, r, value) && block->Set(value, c, r);
    }
  }
  if (ok) return block;
  block->ShakeTag();
  return nullptr;
}

// A one-dimensional text record holding the texts of a wide text record; null otherwise.
NStringChar* textRecord(TagRef* record) {
  if (record->GetType() != kTypeNStringWChar || static_cast<NDimension*>(record)->NumDimensions() != 1) return nullptr;
  MvNames names(static_cast<NStringChar*>(record), 0, false);
  NStringChar* texts = new NStringChar(1, names.Size());
  if (NoMemoryFor(texts, "qemSvStandardizeDataSet")) return nullptr;
  for (ULONG k = 0; k < names.Size(); ++k) {
    const char* text = names.Ref(k);
    if (!texts->Set(text ? text : "", k)) {
      texts->ShakeTag();
      return nullptr;
    }
  }
  return texts;
}

// Replaces a record that is not of the wanted type by its standard form; false when it has none.
bool standardise(STOR_VANE_ID node, ULONG wanted, TagRef* (*convert)(TagRef*)) {
  TagRef* record = recordOf(node);
  if (!record || record->GetType() == wanted) return true;
  TagRef* fresh = convert(record);
  if (fresh && SUCCEEDED(store()->PutRecord(node, fresh))) return true;
  if (fresh) fresh->ShakeTag();
  err_Declare("qemSvStandardizeDataSet", ERR_ERROR, kMergeErrNotDataSet, 0);
  return false;
}

// A float block of other than two dimensions has no place in a table.
bool isTable(STOR_VANE_ID block) {
  TagRef* r = recordOf(block);
  if (!r || static_cast<NDimension*>(r)->NumDimensions() == 2) return true;
  err_Declare("qemSvStandardizeDataSet", ERR_ERROR, kMergeErrNotDataSet, 0);
  return false;
}

// Every block of a data set holds one row per sample.
bool blocksAgree(STOR_VANE_ID set) {
  LONG rows = -1;
  for (ULONG type : kBlockTypes) {
    TagRef* r = recordOf(childOf(set, type));
    if (!r) continue;
    LONG n = static_cast<LONG>(static_cast<NDimension*>(r)->DimensionSize(1));
    if (rows >= 0 && n != rows) {
      err_Declare("qemSvStandardizeDataSet", ERR_ERROR, kMergeErrNotDataSet, 0);
      return false;
    }
    rows = n;
  }
  return true;
}

TagRef* toFloat(TagRef* r) { return floatBlock(r); }
TagRef* toText(TagRef* r) { return textRecord(r); }

NStringChar* namesOf(STOR_VANE_ID node) {
  TagRef* r = recordOf(node);
  return r && r->GetType() == kTypeNStringChar ? static_cast<NStringChar*>(r) : nullptr;
}

// The source's texts after the target's (append) or over them from the start.
bool mergeNames(NStringChar* target, NStringChar* source, bool append) {
  if (!target || !source || target->NumDimensions() != 1 || source->NumDimensions() != 1) return false;
  ULONG at = append ? target->DimensionSize(0) : 0, n = source->DimensionSize(0);
  char text[kNameChars];
  for (ULONG k = 0; k < n; ++k) {
    const char* t = source->Rep(text, kNameChars, k);
    if (!target->Set(t ? t : "", at + k)) return false;
  }
  return true;
}

STOR_VANE_ID childMade(STOR_VANE_ID parent, ULONG type) {
  STOR_VANE_ID child = childOf(parent, type);
  if (child) return child;
  if (FAILED(store()->CreateNode(parent, 0, &child)) || FAILED(store()->SetNodeType(child, type))) return 0;
  return child;
}

NVectorFloat* blockOf(STOR_VANE_ID set, ULONG type) {
  TagRef* r = recordOf(childOf(set, type));
  return r && r->GetType() == kTypeNVectorFloat ? static_cast<NVectorFloat*>(r) : nullptr;
}

// The most rows any block of the set holds: where by rows the source's samples begin.
ULONG rowsOf(STOR_VANE_ID set) {
  ULONG rows = 0;
  for (ULONG type : kBlockTypes) {
    NVectorFloat* b = blockOf(set, type);
    if (b && b->NumDimensions() == 2 && b->DimensionSize(1) > rows) rows = b->DimensionSize(1);
  }
  return rows;
}

bool refuseBlock() {
  err_Declare("qemSvMergeDataSets", ERR_ERROR, kMergeErrNotDataSet, 0);
  return false;
}

// A target block made for the source's: an empty float block the overlay grows.
NVectorFloat* emptyBlock(STOR_VANE_ID to) {
  NVectorFloat* fresh = new NVectorFloat(2);
  if (NoMemoryFor(fresh, "qemSvMergeDataSets")) return nullptr;
  if (SUCCEEDED(store()->PutRecord(to, fresh))) return fresh;
  fresh->ShakeTag();
  return nullptr;
}

// By rows the blocks keep their samples in step: the source's rows begin after every row the
// target held, in a block the target lacked too, and rows the source leaves out stay missing.
bool mergeBlock(STOR_VANE_ID target, STOR_VANE_ID source, ULONG type, bool byRows, ULONG targetRows,
                ULONG totalRows) {
  STOR_VANE_ID from = childOf(source, type);
  NVectorFloat* src = from ? blockOf(source, type) : nullptr;
  if (src && src->NumDimensions() != 2) return refuseBlock();
  STOR_VANE_ID to = from ? childMade(target, type) : childOf(target, type);
  if (from && !to) return false;
  NVectorFloat* dst = blockOf(target, type);
  if (dst && dst->NumDimensions() != 2) return refuseBlock();
  if (!byRows) {
    if (!src) return true;
    if (!dst) {
      NVectorFloat* copy = new NVectorFloat(src, 1);
      if (NoMemoryFor(copy, "qemSvMergeDataSets")) return false;
      if (SUCCEEDED(store()->PutRecord(to, copy))) return true;
      copy->ShakeTag();
      return false;
    }
    float missing = kMissingFloat;
    dst->SetFillDefault(&missing);
    return dst->Overlay(src, dst->DimensionSize(0), 0);
  }
  if (src && !dst && !(dst = emptyBlock(to))) return false;
  if (!dst) return true;
  float missing = kMissingFloat;
  dst->SetFillDefault(&missing);
  if (src && !dst->Overlay(src, 0, targetRows)) return false;
  ULONG cols = dst->DimensionSize(0);
  return cols == 0 || totalRows == 0 || dst->Ref(cols - 1, totalRows - 1) != nullptr;
}

bool mergeSampleNames(STOR_VANE_ID target, STOR_VANE_ID source, bool byRows) {
  STOR_VANE_ID to = childOf(target, kSvSampleNames), from = childOf(source, kSvSampleNames);
  if (!to || !from) {
    err_Declare(to ? "qemSvMergeNames 2" : "qemSvMergeNames 1", ERR_ERROR, kMergeErrNoNames, 0);
    return false;
  }
  return mergeNames(namesOf(to), namesOf(from), byRows);
}

bool mergeColumnNames(STOR_VANE_ID target, STOR_VANE_ID source, ULONG type, bool byRows) {
  STOR_VANE_ID block = childOf(target, type), other = childOf(source, type);
  if (!block || !other) return true;
  STOR_VANE_ID from = childOf(other, kSvColumnNames);
  if (!from) return true;
  STOR_VANE_ID to = childOf(block, kSvColumnNames);
  if (!to) {
    NStringChar* src = namesOf(from);
    if (!(to = childMade(block, kSvColumnNames)) || !src) return false;
    NStringChar* copy = new NStringChar(1, 0);
    if (NoMemoryFor(copy, "qemSvMergeDataSets")) return false;
    if (FAILED(store()->PutRecord(to, copy))) {
      copy->ShakeTag();
      return false;
    }
  }
  return mergeNames(namesOf(to), namesOf(from), !byRows);
}

}  // namespace

bool qemSvPruneDataSet(STOR_VANE_ID node) {
  if (!isDataSet(node, "qemSvPruneDataSet")) return false;
  STOR_VANE_ID child = 0;
  if (FAILED(store()->FirstChild(node, &child))) return false;
  while (child) {
    STOR_VANE_ID next = 0;
    if (FAILED(store()->NextSibling(child, &next))) return false;
    ULONG type = typeOf(child);
    bool keep = type == kSvXBlock || type == kSvYBlock || type == kSvClassBlock || type == kSvSampleNames;
    if (!keep && FAILED(store()->DeleteNode(child))) return false;
    child = next;
  }
  return true;
}

bool qemSvStandardizeDataSet(STOR_VANE_ID node) {
  if (!isDataSet(node, "qemSvStandardizeDataSet")) return false;
  for (ULONG type : kBlockTypes) {
    STOR_VANE_ID block = childOf(node, type);
    if (block && (!standardise(block, kTypeNVectorFloat, toFloat) || !isTable(block) ||
                  !standardise(childOf(block, kSvColumnNames), kTypeNStringChar, toText)))
      return false;
  }
  if (!standardise(childOf(node, kSvSampleNames), kTypeNStringChar, toText)) return false;
  return blocksAgree(node);
}

bool qemSvMergeDataSets(STOR_VANE_ID target, STOR_VANE_ID source, bool byRows) {
  // Everything that can refuse the pair is asked before either is changed.
  if (!isDataSet(target, "qemSvPruneDataSet") || !isDataSet(source, "qemSvStandardizeDataSet")) return false;
  if (!childOf(target, kSvSampleNames) || !childOf(source, kSvSampleNames)) return mergeSampleNames(target, source, byRows);
  if (!qemSvStandardizeDataSet(source) || !qemSvPruneDataSet(target) || !qemSvStandardizeDataSet(target)) return false;
  ULONG targetRows = rowsOf(target), totalRows = targetRows + rowsOf(source);
  for (ULONG type : kBlockTypes)
    if (!mergeBlock(target, source, type, byRows, targetRows, totalRows)) return false;
  if (!mergeSampleNames(target, source, byRows)) return false;
  for (ULONG type : kBlockTypes)
    if (!mergeColumnNames(target, source, type, byRows)) return false;
  return true;
}
