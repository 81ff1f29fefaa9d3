// What a CLS result brings in from outside: the archives of a CLS result set and of one of its Y
// results from a project file, and a binary model file holding a CLS model. The first byte picks
// the reader (0 the set, 1 a Y result, anything else the model file). A refused archive drops
// its record; a restored one archives again and that archive restores whole to the same values.
// Every CLS model of a model file is taken into the in-memory model and asked what the host and
// the prediction ask of it; it refuses the text files and writes itself again.
#include <cstdio>

#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/models/cls_model.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "shared/record_streamer.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr ULONG kMaxAskedYs = 64;

struct Fields {
  ULONG components, validation, leaveOut, chosen, transfer, index;
  float probability;
  bool operator==(const Fields& o) const {
    return components == o.components && validation == o.validation && leaveOut == o.leaveOut &&
           chosen == o.chosen && transfer == o.transfer && index == o.index &&
           (probability == o.probability || (probability != probability && o.probability != o.probability));
  }
};

Fields fieldsOf(BaseRes* res) {
  if (auto* set = dynamic_cast<CLSSETRes*>(res)) {
    CLSResTR* r = set->GetResTR();
    return {r->GetComponents(), ULONG(r->GetValidation()), r->GetLeaveOut(), r->GetThingySetting(),
            r->GetCalibTransfer() ? 1u : 0u, 0, r->GetProbThreshold()};
  }
  CLSSubResTR* r = static_cast<CLSRes*>(res)->GetResTR();
  return {0, 0, 0, 0, 0, r->GetIndex(), 0.0f};
}

BaseRes* target(bool set) {
  BaseRes* res = set ? static_cast<BaseRes*>(new CLSSETRes(false)) : static_cast<BaseRes*>(new CLSRes(false));
  res->AddRef();
  res->OMFolderName_Share(new MvName("before", 0));
  return res;
}

bool restore(BaseRes* res, const Bytes& bytes, size_t& used) {
  Bytes copy = bytes;  // exactly as long as the block, so a read past it shows
  unsigned char* end = res->Restore(copy.data(), static_cast<ULONG>(copy.size()));
  used = end ? static_cast<size_t>(end - copy.data()) : 0;
  return end != nullptr;
}

void archives(bool set, const Bytes& bytes) {
  BaseRes* res = target(set);
  size_t used = 0;
  if (restore(res, bytes, used)) {
    fuzz::Require(used <= bytes.size(), "a restore answers an address inside its block");
    const Fields f = fieldsOf(res);
    Bytes first = fuzz::ArchiveOf(res);
    fuzz::Require(!first.empty(), "a restored result archives again");
    BaseRes* back = target(set);
    fuzz::Require(restore(back, first, used) && used == first.size(), "an archive restores whole");
    fuzz::Require(fieldsOf(back) == f, "an archive restores its values");
    fuzz::Require(fuzz::ArchiveOf(back).size() == first.size(), "an archive restored archives to the same size");
    back->Release();
  } else {
    fuzz::Require(res->GetAlgResTR() == nullptr, "a refused block drops the record");
  }
  res->Release();
}

void useModel(ModelCLS* record) {
  record->SetFromAlgResult(false);
  auto* model = new ClsModel("fuzz", record);
  model->AddRef();
  const ULONG ys = record->GetNumPures() < kMaxAskedYs ? record->GetNumPures() : kMaxAskedYs;
  for (ULONG i = 0; i <= ys + 1; ++i) {
    for (float p : {0.95f, 0.5f, 1.5f}) {
      model->GetCutoffMDist(p, i);
      model->GetCutoffFRatio(p, i);
      model->GetCutoffSmpResid(p, i);
    }
    model->GetYMinLimit(i);
    model->GetYMaxLimit(i);
    if (MvName* name = model->GenYVarName(i)) name->Shake();
  }
  if (CharBuff* info = model->GenInfo()) info->ShakeTag();
  if (Matrix* spectra = model->GenAdjustmentSpectra(0)) spectra->Shake();
  i_free(model->GetNumSmpInfo());
  if (FILE* f = std::tmpfile()) {
    fuzz::Require(!model->WriteAsciiModel(f) && !model->WriteAsciiEnhancedModel(f), "a CLS model has no text file");
    StreamProxy proxy(f);
    fuzz::Require(RecordStreamWrite(record, &proxy), "a model read whole from a file writes itself again");
    std::fclose(f);
  }
  model->Release();
}

void walk(DetachedNode& node) {
  if (node.record && node.record->GetType() == kTypeModelCLS) useModel(static_cast<ModelCLS*>(node.record));
  for (DetachedNode& child : node.children) walk(child);
}

void modelFile(const uint8_t* data, size_t size) {
  Bytes input = fuzz::WithSoundStoreHeader(data, size);
  ULONG kind = 0;
  DetachedNode tree;
  if (!DecodeStoreFile(input.data(), input.size(), &kind, &tree) || kind != kSvFileBinaryModel) return;
  walk(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ErrorScope errors;
  const uint8_t reader = data[0];
  if (reader <= 1)
    archives(reader == 0, Bytes(data + 1, data + size));
  else
    modelFile(data + 1, size - 1);
  return 0;
}
