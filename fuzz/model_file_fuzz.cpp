// Binary model files: a data-store file of kind 4 read from the bytes, every stored PCA model in
// it taken into an in-memory model, which is then asked what the host and the prediction ask of
// it. A record read whole from a file writes itself again.
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "qem/models/pca_model.h"
#include "shared/char_buff.h"
#include "shared/record_streamer.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

void useModel(ModelPCA* record) {
  record->SetFromAlgResult(false);
  PcaModel* model = new PcaModel("fuzz", record);
  if (!model) return;
  model->AddRef();
  for (float p : {0.95f, 0.5f}) {
    model->GetCutoffMDist(p, 0);
    model->GetCutoffFRatio(p, 0);
    model->GetCutoffSmpResid(p, 0);
  }
  if (CharBuff* info = model->GenInfo()) info->ShakeTag();
  if (Matrix* spectra = model->GenAdjustmentSpectra(0)) spectra->Shake();
  i_free(model->GetNumSmpInfo());
  record->GetColumnBitmapAsString();
  record->GetValidationMethodDesc();
  i_free(record->GenTransformMethodDesc(1));
  FILE* f = std::tmpfile();
  if (f) {
    StreamProxy proxy(f);
    fuzz::Require(RecordStreamWrite(record, &proxy), "a model read whole from a file writes itself again");
  }
  if (f) std::fclose(f);
  model->Release();
}

void walk(DetachedNode& node) {
  if (node.record && node.record->GetType() == kTypeModelPCA) useModel(static_cast<ModelPCA*>(node.record));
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
