// Data files through the data store. The first byte chooses the reader: 'c' comma- and 't'
// tab-separated text, read by the store's text reader; anything else a data-store tree (its
// header made sound) loaded into a fresh workspace through the file object of type 1.
// A text that reads writes a text that reads back into the same tree and writes the same bytes;
// a refused tree leaves the workspace empty, a loaded one holds names and counts that fit.
#include "components/storvane/delimited_text.h"
#include "components/storvane/share_data.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "interfaces/storvane.h"
#include "platform/com/class_factory.h"
#include "platform/com/com.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/files/file.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast.h"
#include "qem/tests/table_core.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

struct LoadingDriver : AlgorithmServer {
  DataType* InstVar(VarType) override { return new BaseRes(new PCAResTR); }
  bool CompleteLoading(AlgResultID*, AlgContext*) override { return true; }
};

IUnknown* makeStore() { return NewShareData(); }

void buildWorkspace() {
  static platform::ClassFactory factory(makeStore);
  DWORD cookie = 0;
  CoRegisterClassObject(CLSID_Storvane, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  qemSetAppFString(APP_SOLVARINE);
  qemSvInterface();
  LibraryState& s = qemLibraryState();
  s.hub = new CentralBroadcastFacility;
  s.hub->AddRef();
  qemtest::WireTableCore(s);
  s.algorithms = new AlgSetManager;
  s.algorithms->AddRef();
  MvName* name = new MvName("PCA", 0);
  name->AddRef();
  s.algorithms->Add(2, name, new LoadingDriver, 2);
  name->Release();
}

size_t subsetCount() {
  Buffer<ULONG>* handles = qemXSMGenHXclEnum(true);
  size_t n = handles ? handles->Size() : 0;
  delete handles;
  return n;
}

// The text the tree writes as, once it is the root of a store of its own; empty when refused.
Bytes encodeInStore(DetachedNode&& tree, const DelimitedFormat& format) {
  NodeStore store;
  STOR_VANE_ID root = 0;
  if (FAILED(store.Create(0, 0, &root)) || FAILED(store.Graft(root, std::move(tree)))) return {};
  std::vector<BYTE> bytes;
  if (!EncodeDelimitedText(store, root, format, bytes, nullptr)) return {};
  return Bytes(bytes.begin(), bytes.end());
}

void text(const uint8_t* data, size_t size, const DelimitedFormat& format) {
  DetachedNode tree;
  if (!DecodeDelimitedText(data, size, format, &tree, nullptr)) return;
  Bytes first = encodeInStore(std::move(tree), format);
  fuzz::Require(!first.empty(), "a text that was read writes again");
  DetachedNode back;
  fuzz::Require(DecodeDelimitedText(first.data(), first.size(), format, &back, nullptr), "a written text reads back");
  Bytes second = encodeInStore(std::move(back), format);
  fuzz::Require(second == first, "a text read back writes the same bytes");
}

void tree(const uint8_t* data, size_t size) {
  static bool built = (buildWorkspace(), true);
  (void)built;
  Bytes input = fuzz::WithSoundStoreHeader(data, size);
  std::string path = fuzz::ScratchPath("data.svt");
  if (!fuzz::WriteFile(path, input)) return;
  qemWorkspaceReset();
  File file(kFileTypeStoreTree, qemSvInterface());
  bool loaded = file.Load(path.c_str(), nullptr) == 1;
  Matrix* m = qemGetMainDataMatrix();
  if (!loaded) {
    fuzz::Require(!m && subsetCount() == 0, "a refused tree leaves the workspace empty");
  } else {
    fuzz::Require(m != nullptr && subsetCount() > 0, "a loaded tree gives a table and a subset");
    fuzz::Require(qemGetMainVarNames() && qemGetMainVarNames()->Size() == m->GetCols(), "names fit the columns");
    fuzz::Require(qemGetMainSmpNames() && qemGetMainSmpNames()->Size() == m->GetRows(), "names fit the rows");
    fuzz::Require(qemGetNumIndepVars() + qemGetNumClassVars() + qemGetNumDepVars() == m->GetCols(),
                  "the counts partition the columns");
  }
  STOR_VANE_ID leftover = 0;
  qemSvInterface()->FirstChild(0, &leftover);
  fuzz::Require(leftover == 0, "no tree is left in the store");
  qemWorkspaceReset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size == 0) return 0;
  if (data[0] == 'c' || data[0] == 't')
    text(data + 1, size - 1, data[0] == 'c' ? kCsvFormat : kTsvFormat);
  else
    tree(data + 1, size - 1);
  return 0;
}
