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

bool mergeBlock(STOR_VANE_ID target, STOR_VANE_ID source, ULONG type, bool byRows) {
  STOR_VANE_ID from = childOf(source, type);
  if (!from) return true;
  STOR_VANE_ID to = childMade(target, type);
  auto* src = static_cast<NVectorFloat*>(recordOf(from));
  auto* dst = static_cast<NVectorFloat*>(recordOf(to));
  if (!to) return false;
  if (!src) return true;
  if (!dst) {
    NVectorFloat* copy = new NVectorFloat(src, 1);
    if (NoMemoryFor(copy, "qemSvMergeDataSets")) return false;
    if (SUCCEEDED(store()->PutRecord(to, copy))) return true;
    copy->ShakeTag();
    return false;
  }
  if (src->NumDimensions() != 2 || dst->NumDimensions() != 2) return false;
  float missing = kMissingFloat;
  dst->SetFillDefault(&missing);
  return byRows ? dst->Overlay(src, 0, dst->DimensionSize(1)) : dst->Overlay(src, dst->DimensionSize(0), 0);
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
    if (block && (!standardise(block, kTypeNVectorFloat, toFloat) ||
                  !standardise(childOf(block, kSvColumnNames), kTypeNStringChar, toText)))
      return false;
  }
  return standardise(childOf(node, kSvSampleNames), kTypeNStringChar, toText);
}

bool qemSvMergeDataSets(STOR_VANE_ID target, STOR_VANE_ID source, bool byRows) {
  if (!qemSvPruneDataSet(target) || !qemSvStandardizeDataSet(target) || !qemSvStandardizeDataSet(source))
    return false;
  for (ULONG type : kBlockTypes)
    if (!mergeBlock(target, source, type, byRows)) return false;
  if (!mergeSampleNames(target, source, byRows)) return false;
  for (ULONG type : kBlockTypes)
    if (!mergeColumnNames(target, source, type, byRows)) return false;
  return true;
}
