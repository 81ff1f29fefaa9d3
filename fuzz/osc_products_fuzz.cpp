// The OSC products stream of a regression model: typed objects read from a file, two per Y, taken
// into a PLS model of two Ys and written back out, as a file in the enhanced text form would show them.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "qem/models/pls_model.h"
#include "velmar/numerics/matrix.h"
#include "velmar/system/mvhl_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath("osc_products");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  PlsModel* model = new PlsModel("fuzz", nullptr);
  if (!model) return 0;
  model->AddRef();
  model->SetModelVersion(500);
  model->GetRecord()->SetNumOSCComponents(1);
  model->CreateResArray(2);
  MvhlFile* in = new MvhlFile(path.c_str(), 0);
  if (in) {
    in->AddRef();
    if (in->Open(true)) {
      model->LoadOSCproducts(in);
      in->Close();
    }
    in->Release();
  }
  for (ULONG i = 0; i < 2; ++i)
    for (Matrix* m : {model->GenOSCWeights(i), model->GenOSCLoadings(i)})
      if (m) m->Shake();
  model->SetAlgResultSource(0);
  MvhlFile* out = new MvhlFile(fuzz::ScratchPath("osc_products_out").c_str(), 0);
  if (out) {
    out->AddRef();
    if (out->Create()) {
      model->SaveOSCproducts(out);
      out->Close();
    }
    out->Release();
  }
  model->Release();
  return 0;
}
