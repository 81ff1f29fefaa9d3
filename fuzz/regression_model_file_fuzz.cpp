// Binary model files holding regression models: a data-store file of kind 4 read from the bytes,
// every stored ModelFBReg (with its per-Y records) taken into the in-memory model of its
// algorithm, which is then asked what the host, the prediction and the model writers ask of it.
// A record read whole from a file writes itself again.
#include <cstdio>

#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "qem/models/pcr_model.h"
#include "qem/models/pls_model.h"
#include "qem/models/plsda_model.h"
#include "shared/char_buff.h"
#include "shared/record_streamer.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// The text writers put one field per X variable and factor by design; counts beyond these only
// make the run long.
constexpr ULONG kMaxWrittenXVars = 4096;
constexpr ULONG kMaxAskedYs = 64;

CalModel* modelOf(ModelFBReg* record) {
  switch (record->GetModelType()) {
    case kAlgoPCR: return new PcrModel("fuzz", record);
    case kAlgoPLSDA: return new PlsDAModel("fuzz", record);
    default: return new PlsModel("fuzz", record);
  }
}

void ask(CalModel* model, ModelFBReg* record) {
  ULONG ys = record->GetNumYs() < kMaxAskedYs ? record->GetNumYs() : kMaxAskedYs;
  for (ULONG i = 0; i <= ys + 1; ++i) {
    for (float p : {0.95f, 0.5f}) {
      model->GetCutoffMDist(p, i);
      model->GetCutoffFRatio(p, i);
    }
    model->GetCutoffLeverage(i);
    model->GetYMinLimit(i);
    model->GetYMaxLimit(i);
    model->GetModRes(i);
    record->GetCSize(i);
    record->GetCNameLong(i);
    if (MvName* name = model->GenYVarName(i)) name->Shake();
  }
  model->GetMeansX();
  model->GetNormsY();
  if (CharBuff* info = model->GenInfo()) info->ShakeTag();
  if (Matrix* spectra = model->GenAdjustmentSpectra(0)) spectra->Shake();
  i_free(model->GetNumSmpInfo());
  Matrix* scores = model->GetTrainingSetScores(0);
  if (scores && model->GetBestComponent(0) <= scores->GetCols())
    if (Vector* eig = model->GenEigVals(1)) eig->Shake();
}

void write(CalModel* model, ModelFBReg* record) {
  if (record->GetXVarsTotal() > kMaxWrittenXVars) return;
  FILE* f = std::tmpfile();
  if (!f) return;
  model->WriteAsciiModel(f);
  model->WriteAsciiEnhancedModel(f);
  {
    StreamProxy proxy(f);
    fuzz::Require(RecordStreamWrite(record, &proxy), "a model read whole from a file writes itself again");
  }
  std::fclose(f);
}

void useModel(ModelFBReg* record) {
  record->SetFromAlgResult(false);
  CalModel* model = modelOf(record);
  if (!model) return;
  model->AddRef();
  ask(model, record);
  write(model, record);
  model->Release();
}

void walk(DetachedNode& node) {
  if (node.record && node.record->GetType() == kTypeModelFBReg) useModel(static_cast<ModelFBReg*>(node.record));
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
