#pragma once
// What a driver's Run hands to its ExtractResults: an identity that is not yet a result set and
// that keeps the run's engine alive, wrapped in a value object, until the extraction is done.
#include "qem/algorithms/alg_result_id.h"

class DataValueType;
struct IUnknown;

class QEM_API RunValue : public AlgResultID {
 public:
  // Takes a reference on the value.
  explicit RunValue(DataValueType* engine);
  ~RunValue() override;

  DataValueType* Engine() const { return engine_; }
  // The engine's interface (not the caller's), or null.
  IUnknown* EngineInterface() const;

 private:
  DataValueType* engine_;
};
