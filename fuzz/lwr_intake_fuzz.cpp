// What LWR takes in from outside: the first byte chooses the reader. 0: the archive of an LWR
// result from a project file; a refused block drops the record, a restored one archives again
// to the same values. 1: a binary model file whose ModelLWR records go into the in-memory model
// and are asked what the host and the prediction ask. 2: the training set and targets of the
// local models, of any shape and content; a refusal says why, an answer has the targets' shape.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "components/algservers/lwr/lwr_local.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "qem/drivers/lwr/lwr_results.h"
#include "qem/models/lwr_model.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

// --- the result archive ---

struct Fields {
  ULONG scaling, factors, neighbours, algo;
  bool operator==(const Fields& o) const {
    return scaling == o.scaling && factors == o.factors && neighbours == o.neighbours && algo == o.algo;
  }
};

Fields fieldsOf(LWRRes* res) {
  LWRResTR* r = res->GetResTR();
  return {ULONG(r->GetScaling()), r->GetBestNumFactors(), r->GetNeighbors(), r->GetAlgoID()};
}

LWRRes* target() {
  auto* res = new LWRRes;
  res->AddRef();
  res->OMFolderName_Share(new MvName("before", 0));
  return res;
}

bool restore(LWRRes* res, const Bytes& bytes, size_t& used) {
  Bytes copy = bytes;  // exactly as long as the block, so a read past it shows
  unsigned char* end = res->Restore(copy.data(), static_cast<ULONG>(copy.size()));
  used = end ? static_cast<size_t>(end - copy.data()) : 0;
  return end != nullptr;
}

void resultArchive(const Bytes& input) {
  LWRRes* res = target();
  size_t used = 0;
  if (restore(res, input, used)) {
    fuzz::Require(used <= input.size(), "a restore answers an address inside its block");
    const Fields f = fieldsOf(res);
    Bytes first = fuzz::ArchiveOf(res);
    fuzz::Require(!first.empty(), "a restored result archives again");
    LWRRes* back = target();
    fuzz::Require(restore(back, first, used) && used == first.size(), "an archive restores whole");
    fuzz::Require(fieldsOf(back) == f, "an archive restores its values");
    back->Release();
  } else {
    fuzz::Require(res->GetResTR() == nullptr, "a refused block drops the record");
  }
  res->Release();
}

// --- the model file ---

void useModel(ModelLWR* record) {
  record->SetFromAlgResult(false);
  auto* model = new LWRModel("fuzz", record);
  model->AddRef();
  for (float p : {0.95f, 0.5f, 2.0f}) {
    model->GetCutoffMDist(p, 1);
    model->GetCutoffFRatio(p, 1);
  }
  model->GetCutoffLeverage(1);
  model->GetYMinLimit(1);
  model->GetYMaxLimit(1);
  if (MvName* name = model->GenYVarName(1)) name->Shake();
  if (CharBuff* info = model->GenInfo()) info->ShakeTag();
  i_free(model->GetNumSmpInfo());
  for (Matrix* m : {model->GetXData(), model->GetYData()})
    if (m) m->Shake();
  if (FILE* f = std::tmpfile()) {
    fuzz::Require(!model->WriteAsciiModel(f) && std::ftell(f) == 0, "no text form is written");
    std::fclose(f);
  }
  model->Release();
}

void walk(DetachedNode& node) {
  if (node.record && node.record->GetType() == kTypeModelLWR) useModel(static_cast<ModelLWR*>(node.record));
  for (DetachedNode& child : node.children) walk(child);
}

void modelFile(const uint8_t* data, size_t size) {
  Bytes input = fuzz::WithSoundStoreHeader(data, size);
  ULONG kind = 0;
  DetachedNode tree;
  if (!DecodeStoreFile(input.data(), input.size(), &kind, &tree)) return;
  walk(tree);
}

// --- the local models ---

void localModels(const uint8_t* data, size_t size) {
  if (size < 7) return;
  lwr::LwrTraining t;
  const Eigen::Index n = data[0] % 40, m = data[1] % 24, targets = data[2] % 12;
  t.settings = lwr::LwrSettings{SCALING(data[3] % 7), unsigned(data[4]), unsigned(data[5]), 4u + data[6] % 4};
  data += 7;
  size -= 7;
  auto next = [&]() {
    float v = 0;
    if (size >= 4) std::memcpy(&v, data, 4), data += 4, size -= 4;
    return double(v);
  };
  t.x.resize(n, m);
  t.y.resize(n);
  Eigen::MatrixXd x(targets, m);
  for (Eigen::Index i = 0; i < t.x.size(); ++i) t.x(i) = next();
  for (Eigen::Index i = 0; i < n; ++i) t.y(i) = next();
  for (Eigen::Index i = 0; i < x.size(); ++i) x(i) = next();
  lwr::LwrOutcome out;
  std::string error;
  if (!lwr::PredictLocal(t, x, out, error)) {
    fuzz::Require(!error.empty(), "a refusal says why");
    return;
  }
  fuzz::Require(out.predicted.size() == targets && out.diagnostics.rows() == targets &&
                    out.reconstructed.rows() == targets && out.reconstructed.cols() == m,
                "an answer has the targets' shape");
  fuzz::Require(out.neighbours <= n && out.factors <= Eigen::Index(t.settings.factors), "counts stay within the asked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ErrorScope errors;
  switch (data[0] % 3) {
    case 0: resultArchive(Bytes(data + 1, data + size)); break;
    case 1: modelFile(data + 1, size - 1); break;
    default: localModels(data + 1, size - 1); break;
  }
  return 0;
}
