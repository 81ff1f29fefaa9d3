// Binary model files into the model set: the input (its store header made sound) is a file that
// the library's store reads for the model set and for the file's information text. Every model
// that joins the set is one of a whole model's record, and is asked for its information; the
// store holds no tree of the file afterwards.
#include <string>

#include "components/storvane/share_data.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "interfaces/storvane.h"
#include "platform/com/class_factory.h"
#include "platform/com/com.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/models/als_model.h"
#include "qem/models/cls_model.h"
#include "qem/models/cres_model.h"
#include "qem/models/knn_model.h"
#include "qem/models/lwr_model.h"
#include "qem/models/model_set_manager.h"
#include "qem/models/pca_model.h"
#include "qem/models/pcr_model.h"
#include "qem/models/pls_model.h"
#include "qem/models/plsda_model.h"
#include "qem/models/simca_model.h"
#include "qem/workspace/file_functions.h"
#include "shared/char_buff.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

// The record when it is of the type the model takes; the model is blank otherwise, as a
// driver's would be.
template <class Record>
Record* ifType(ModelBase* stored, ULONG type) {
  return stored && stored->GetType() == type ? static_cast<Record*>(stored) : nullptr;
}

// Makes the model of its algorithm over the stored record, as each algorithm's driver does.
class ModelMaker : public AlgorithmServer {
 public:
  explicit ModelMaker(ULONG algorithm) : algorithm_(algorithm) {}
  MvModel* CreateModel(MvName* name, ModelBase* stored) override {
    const char* n = name && name->Text() ? name->Text() : "";
    switch (algorithm_) {
      case kAlgoPCA: return new PcaModel(n, ifType<ModelPCA>(stored, kTypeModelPCA));
      case kAlgoKNN: return new KnnModel(n, ifType<ModelKNN>(stored, kTypeModelKNN));
      case kAlgoSIMCA: return new SimcaModel(n, ifType<ModelSIMCA>(stored, kTypeModelSIMCA));
      case kAlgoPLS: return new PlsModel(n, ifType<ModelFBReg>(stored, kTypeModelFBReg));
      case kAlgoPCR: return new PcrModel(n, ifType<ModelFBReg>(stored, kTypeModelFBReg));
      case kAlgoCLS: return new ClsModel(n, ifType<ModelCLS>(stored, kTypeModelCLS));
      case kAlgoMCR: return new CResModel(n, ifType<ModelSMCR>(stored, kTypeModelSMCR));
      case kAlgoALS: return new ALSModel(n, ifType<ModelALS>(stored, kTypeModelALS));
      case kAlgoPLSDA: return new PlsDAModel(n, ifType<ModelFBReg>(stored, kTypeModelFBReg));
      case kAlgoLWR: return new LWRModel(n, ifType<ModelLWR>(stored, kTypeModelLWR));
      default: return nullptr;
    }
  }

 private:
  ULONG algorithm_;
};

IUnknown* makeStore() { return NewShareData(); }

void buildLibrary() {
  static platform::ClassFactory factory(makeStore);
  DWORD cookie = 0;
  CoRegisterClassObject(CLSID_Storvane, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  qemSetAppFString(APP_SOLVARINE);
  qemSvInterface();
  LibraryState& s = qemLibraryState();
  s.algorithms = new AlgSetManager;
  s.algorithms->AddRef();
  const ULONG algorithms[] = {kAlgoPCA, kAlgoKNN, kAlgoSIMCA, kAlgoPLS, kAlgoPCR,
                              kAlgoCLS, kAlgoMCR, kAlgoALS,   kAlgoPLSDA, kAlgoLWR};
  ULONG order = 0;
  for (ULONG id : algorithms) {
    MvName* name = new MvName(("A" + std::to_string(id)).c_str(), 0);
    name->AddRef();
    s.algorithms->Add(static_cast<ALGO_ID>(id), name, new ModelMaker(id), ++order);
    name->Release();
  }
}

bool wholeModelType(ULONG type) {
  return type == kTypeModelALS || type == kTypeModelSMCR || type == kTypeModelCLS || type == kTypeModelKNN ||
         type == kTypeModelPCA || type == kTypeModelSIMCA || type == kTypeModelFBReg || type == kTypeModelLWR;
}

void askModels() {
  ModelSetManager* set = qemLibraryState().modelSet;
  for (MvModel* m = set->Begin(); m; m = set->Next()) {
    ModelBase* record = m->GetModelBase();
    fuzz::Require(record && wholeModelType(record->GetType()), "a model of the set holds a whole model's record");
    CharBuff info;
    if (record->RichInfo) record->RichInfo(record, &info);
    if (CharBuff* text = m->GenInfo()) text->ShakeTag();
  }
}

void noTreeLeft() {
  STOR_VANE_ID leftover = 0;
  qemSvInterface()->FirstChild(0, &leftover);
  fuzz::Require(leftover == 0, "no tree of the file is left in the store");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool built = (buildLibrary(), true);
  (void)built;
  fuzz::ErrorScope errors;
  std::string path = fuzz::ScratchPath("models.slm");
  if (!fuzz::WriteFile(path, fuzz::WithSoundStoreHeader(data, size))) return 0;
  LibraryState& s = qemLibraryState();
  s.modelSet = new ModelSetManager;
  s.modelSet->AddRef();
  if (CharBuff* info = qemGenRichModInfo(path.c_str())) info->ShakeTag();
  noTreeLeft();
  auto* paths = new MvNames(1, 1);
  paths->AddRef();
  paths->Set(1, path.c_str());
  qemMSMLoadModels(paths);
  paths->Release();
  noTreeLeft();
  askModels();
  s.modelSet->Release();
  s.modelSet = nullptr;
  return 0;
}
