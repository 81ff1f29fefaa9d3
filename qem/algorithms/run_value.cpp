/*
 * Keeps one reference on the value object holding the engine from construction to destruction, and
 * reads the interface pointer out of it on request.
 */
#include "qem/algorithms/run_value.h"

#include "qem/workspace/handles.h"
#include "velmar/data/data_value_type.h"

RunValue::RunValue(DataValueType* engine) : AlgResultID(nullptr, kNoHandle, kNoHandle), engine_(engine) {
  if (engine_) engine_->AddRef();
}

RunValue::~RunValue() {
  if (engine_) engine_->Release();
}

IUnknown* RunValue::EngineInterface() const {
  if (!engine_ || !engine_->IsValueType(VALUE_INTERFACE)) return nullptr;
  // Value() gives the address of the stored pointer, hence the extra dereference.
  return *static_cast<IUnknown**>(engine_->Value());
}
