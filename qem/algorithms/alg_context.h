#pragma once
// What one run, prediction, completion or question hands the driver: the transform record (held
// with a tag of the context's own), the exclusion and result sets, the model and its origin, and
// the data-store node of the pushed data. It lives for one registry operation.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class BaseRes;
class MvModel;
class MvName;
class TransformOptionsTR;

typedef ULONG STOR_VANE_ID;

class QEM_API AlgContext {
 public:
  AlgContext() = default;
  ~AlgContext();
  AlgContext(const AlgContext&) = delete;
  AlgContext& operator=(const AlgContext&) = delete;

  TransformOptionsTR* TrnOpts() const { return trnOpts_; }
  // Tags the new record (when given) before the old one's tag is withdrawn.
  void TrnOpts_Share(TransformOptionsTR* record);

  ULONG hXcl = 0xFFFFFFFFu;
  ULONG hResult = 0xFFFFFFFFu;
  BaseRes* result = nullptr;
  MvModel* model = nullptr;
  const char* sourceFileName = nullptr;
  const char* modelXclName = nullptr;
  const char* modelName = nullptr;
  ULONG adjustType = 0;
  ULONG adjustNumberPerClass = 0;
  ULONG adjustPiecewiseWindowPts = 0;
  MvName* valClassVarName = nullptr;
  float predProbLimit = 0.0f;
  ULONG augmentSampleResiduals = 0;
  STOR_VANE_ID svNode = 0;

 private:
  TransformOptionsTR* trnOpts_ = nullptr;
  ULONG trnTag_ = 0;
};
