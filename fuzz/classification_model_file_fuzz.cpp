// Binary model files holding SIMCA (with its class records), KNN, ALS and MCR models: a data-store
// file of kind 4 read from the bytes, every such record taken into the in-memory model of its
// algorithm, which is then asked what the host, the prediction and the model writers ask of it.
// A record read whole from a file writes itself again.
#include <cstdio>

#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "qem/models/als_model.h"
#include "qem/models/cres_model.h"
#include "qem/models/knn_model.h"
#include "qem/models/simca_model.h"
#include "shared/char_buff.h"
#include "shared/record_streamer.h"
#include "velmar/data/data_type.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

// The text writers put one field per X variable by design; counts beyond this only make the run
// long. The questions stop at a few classes past the end.
constexpr ULONG kMaxWrittenXVars = 4096;
constexpr ULONG kMaxAskedClasses = 64;

void let(DataType* d) {
  if (d) d->Shake();
}

void askCommon(MvModel* model) {
  if (CharBuff* info = model->GenInfo()) info->ShakeTag();
  i_free(model->GetNumSmpInfo());
  let(model->GenModClassInfo());
  let(model->GenAdjustClassInfo());
  ULONG classes = model->GetClassTotal() < kMaxAskedClasses ? model->GetClassTotal() : kMaxAskedClasses;
  for (ULONG i = 0; i <= classes + 1; ++i) {
    model->GetClassNameA(i);
    let(model->GenAdjustmentSpectra(i));
    for (float p : {0.95f, 0.5f}) {
      model->GetCutoffClassFit(p, i);
      model->GetCutoffClassDist(p, i);
    }
  }
}

void askSimca(SimcaModel* model) {
  ULONG classes = model->GetClassCount() < kMaxAskedClasses ? model->GetClassCount() : kMaxAskedClasses;
  for (ULONG i = 0; i <= classes + 1; ++i) {
    let(model->GenScores(i));
    model->ComputeOverallVariance(i);
    model->GetRecord()->ComputeModelResidual(i);
    model->GetSubResultName(i);
  }
}

void write(MvModel* model, TagRef* record) {
  FILE* f = std::tmpfile();
  if (!f) return;
  if (model->GetXVarsTotal() <= kMaxWrittenXVars) {
    model->WriteAsciiModel(f);
    model->WriteAsciiEnhancedModel(f);
  }
  {
    StreamProxy proxy(f);
    fuzz::Require(RecordStreamWrite(record, &proxy), "a model read whole from a file writes itself again");
  }
  std::fclose(f);
}

MvModel* modelOf(TagRef* record) {
  switch (record->GetType()) {
    case kTypeModelSIMCA: return new SimcaModel("fuzz", static_cast<ModelSIMCA*>(record));
    case kTypeModelKNN: return new KnnModel("fuzz", static_cast<ModelKNN*>(record));
    case kTypeModelALS: return new ALSModel("fuzz", static_cast<ModelALS*>(record));
    case kTypeModelSMCR: return new CResModel("fuzz", static_cast<ModelSMCR*>(record));
    default: return nullptr;
  }
}

void useModel(TagRef* record) {
  static_cast<ModelBase*>(record)->SetFromAlgResult(false);
  MvModel* model = modelOf(record);
  if (!model) return;
  model->AddRef();
  askCommon(model);
  if (auto* simca = dynamic_cast<SimcaModel*>(model)) askSimca(simca);
  if (auto* knn = dynamic_cast<KnnModel*>(model)) {
    for (ULONG j = 0; j <= 3; ++j) knn->GetSubResultName(j);
    knn->GetSizeSmallestClass();
  }
  if (auto* als = dynamic_cast<ALSModel*>(model)) als->GetSubResultName(1);
  if (auto* mcr = dynamic_cast<CResModel*>(model)) mcr->GetSubResultName(1);
  write(model, record);
  model->Release();
}

void walk(DetachedNode& node) {
  ULONG type = node.record ? node.record->GetType() : 0;
  if (type == kTypeModelSIMCA || type == kTypeModelKNN || type == kTypeModelALS || type == kTypeModelSMCR)
    useModel(node.record);
  for (DetachedNode& child : node.children) walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  Bytes input = fuzz::WithSoundStoreHeader(data, size);
  ULONG kind = 0;
  DetachedNode tree;
  if (!DecodeStoreFile(input.data(), input.size(), &kind, &tree) || kind != kSvFileBinaryModel) return 0;
  walk(tree);
  return 0;
}
