// The project file: the bytes loaded into a fresh workspace through the native adapter's reader,
// with one algorithm available. A refused file leaves the workspace empty; a loaded one holds a
// main table whose names and counts fit it.
#include "components/storvane/share_data.h"
#include "fuzz/fuzz_support.h"
#include "interfaces/storvane.h"
#include "platform/com/class_factory.h"
#include "platform/com/com.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/files/solvarine_file.h"
#include "qem/files/solvarine_io.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast.h"
#include "qem/tests/table_core.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

// Loaded results complete without charts.
struct LoadingDriver : AlgorithmServer {
  // The requested type is ignored: every call makes a new BaseRes over a new PCAResTR.
  DataType* InstVar(VarType) override { return new BaseRes(new PCAResTR); }
  bool CompleteLoading(AlgResultID*, AlgContext*) override { return true; }
};

IUnknown* makeStore() { return NewShareData(); }

// Loading a run pushes its input into the library's store, served in this process.
void serveStore() {
  // Static because the registration made below outlasts this call, and COM goes on using the
  // factory it was given.
  static platform::ClassFactory factory(makeStore);
  DWORD cookie = 0;
  CoRegisterClassObject(CLSID_Storvane, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  qemSetAppFString(APP_SOLVARINE);
  qemSvInterface();
}

void buildWorkspace() {
  serveStore();
  LibraryState& s = qemLibraryState();
  s.hub = new CentralBroadcastFacility;
  s.hub->AddRef();
  qemtest::WireTableCore(s);
  s.algorithms = new AlgSetManager;
  s.algorithms->AddRef();
  MvName* name = new MvName("PCA", 0);
  // This reference keeps the name alive across Add; the Release after it gives back only this
  // function's share.
  name->AddRef();
  s.algorithms->Add(2, name, new LoadingDriver, 2);
  name->Release();
}

// The enumeration's buffer is deleted here once its size is taken, and a null buffer counts as
// zero subsets.
size_t subsetCount() {
  Buffer<ULONG>* handles = qemXSMGenHXclEnum(true);
  size_t n = handles ? handles->Size() : 0;
  delete handles;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression runs buildWorkspace on the first input only. Later inputs share its hub
  // and algorithm set, so each run has to reset the workspace itself.
  static bool built = (buildWorkspace(), true);
  (void)built;
  fuzz::ErrorScope errors;
  std::string path = fuzz::ScratchPath("project.slv");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  qemWorkspaceReset();
  SolvarineFile adapter;
  auto* io = new SolvarineIO;
  MvNames* algorithms = qemASMEnumAvailNames();
  io->SetAvailableAlgs(algorithms);
  // The list may be null; otherwise this function drops its own reference before Load runs.
  if (algorithms) algorithms->Release();
  bool loaded = io->Load(&adapter, path.c_str());
  // Close and delete follow a refused load as well, and the checks below then look at the
  // workspace after the reader is gone.
  io->Close();
  delete io;
  Matrix* m = qemGetMainDataMatrix();
  // A load that succeeds without a main matrix passes unchecked.
  if (!loaded) {
    fuzz::Require(!m && subsetCount() == 0, "a refused file leaves the workspace empty");
  } else if (m) {
    fuzz::Require(qemGetMainVarNames() && qemGetMainVarNames()->Size() == m->GetCols(), "names fit the columns");
    fuzz::Require(qemGetMainSmpNames() && qemGetMainSmpNames()->Size() == m->GetRows(), "names fit the rows");
    // Five columns pass as 3 independent, 1 class and 1 dependent, since 3 + 1 + 1 = 5; a sum of 4
    // or 6 fails.
    fuzz::Require(qemGetNumIndepVars() + qemGetNumClassVars() + qemGetNumDepVars() == m->GetCols(),
                  "the counts partition the columns");
  }
  qemWorkspaceReset();
  return 0;
}
