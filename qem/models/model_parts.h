#pragma once
// Small pieces the classification and curve-resolution models share: reference-counted working
// objects, result items by name, converted record copies, the refusal of a text file form and the
// transform settings of a finished run.
#include <cstring>
#include <string>

#include "qem/models/mv_model.h"
#include "qem/workspace/result_functions.h"
#include "shared/n_vector_float.h"
#include "shared/transform_options_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"

namespace modelparts {

constexpr ULONG kLastXformRole = 12;

// The slot takes a reference on the new object before it drops the old one.
template <class T>
void Replace(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

template <class T>
T* ResultItem(ULONG handle, const char* name, const char* sub = nullptr) {
  return dynamic_cast<T*>(qemGetAlgResult(handle, name, sub));
}

// The run's own result object: the item of that name where a result set carries one, else the
// result set's root, which is where a driver's run registers its result record.
template <class T>
T* RunResultObject(ULONG handle, const char* name) {
  if (qemAlgResAvailable(handle, name, nullptr)) return ResultItem<T>(handle, name);
  return dynamic_cast<T*>(qemGetAlgResult(handle, nullptr, nullptr));
}

// A converted copy of a data object as a float array, or null.
inline NVectorFloat* FloatsOf(DataType* object) {
  TagRef* record = object ? GenTagRefFromDatatype(object) : nullptr;
  if (record && record->GetType() != kTypeNVectorFloat) {
    record->ShakeTag();
    return nullptr;
  }
  return static_cast<NVectorFloat*>(record);
}

// Gives a record back when its holder refused it.
inline bool KeepOrDrop(TagRef* record, bool kept) {
  if (record && !kept) record->ShakeTag();
  return kept;
}

// Saying success for a file left empty would lose the model the user meant to keep.
inline bool RefuseTextFile(const char* source) {
  err_Declare(source, ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING, "Model not saved. This model has no text file form.");
  return false;
}

// A copy from i_malloc (the caller i_frees it).
inline char* NewText(const char* text) {
  size_t bytes = std::strlen(text) + 1;
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(bytes), 0));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

// The text of a new name, which is then let go.
inline std::string TakeText(MvName* name) {
  if (!name) return "";
  name->AddRef();
  std::string text = name->Text() ? name->Text() : "";
  name->Release();
  return text;
}

// The run's transform settings and their computed vectors and masks, into the model's record.
inline void TakeTransforms(MvModel* model, ULONG h) {
  if (TagRef* options = GenTagRefFromDatatype(qemGetAlgResult(h, kTransformOptionsName, nullptr))) {
    if (options->GetType() != kTypeTransformOptionsTR || !model->SetXFOptions(static_cast<TransformOptionsTR*>(options)))
      options->ShakeTag();
  }
  for (ULONG role = 0; role <= kLastXformRole; ++role) model->SetEnhancedXformResults(role);
}

// A new matrix that takes over a new record (given back when the matrix could not hold it).
inline Matrix* AdoptAsMatrix(NVectorFloat* record) {
  if (!record) return nullptr;
  Matrix* m = new Matrix(record, true);
  if (!record->IsReferenced()) record->ShakeTag();
  return m;
}

}  // namespace modelparts
