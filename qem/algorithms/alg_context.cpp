/*
 * Holds the context's transform record through a tag, withdrawn when the record is replaced or the
 * context ends.
 */
#include "qem/algorithms/alg_context.h"

#include "shared/transform_options_tr.h"

AlgContext::~AlgContext() { TrnOpts_Share(nullptr); }

void AlgContext::TrnOpts_Share(TransformOptionsTR* record) {
  ULONG tag = record ? record->Tag() : 0;
  if (trnOpts_) trnOpts_->UnTag(trnTag_);
  trnOpts_ = record;
  trnTag_ = tag;
}
