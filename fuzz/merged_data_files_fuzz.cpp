// Data and project files merged in memory: the first byte chooses the file kind the merge asks
// for ('p' project, 's' data-store tree, 't' text, anything else none, so that the project reader
// and then the text reader try), the second whether the files join as samples (odd) or as
// variables; the rest is the file, merged after a fixed file of the same kind that our writers
// made. A merged set's names and block counts fit its matrix, and the store holds no tree after.
#include <string>

#include "components/storvane/share_data.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "interfaces/storvane.h"
#include "platform/com/class_factory.h"
#include "platform/com/com.h"
#include "qem/files/file.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/slv_data.h"
#include "qem/files/solvarine_io.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/file_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

IUnknown* makeStore() { return NewShareData(); }

// The list is returned with a reference already taken, which the caller must release.
MvNames* names(std::initializer_list<const char*> texts) {
  auto* n = new MvNames(0u, 1u);
  n->AddRef();
  for (const char* t : texts) n->Add(t);
  return n;
}

// Two columns, the second a Y variable, over three samples.
void writeProject(const std::string& path) {
  auto* m = new Matrix(2, 3);
  m->AddRef();
  // The matrix counts from one, column first: column 2, row 3 holds 23, the same value as in the
  // fixed text file.
  for (ULONG c = 1; c <= 2; ++c)
    for (ULONG r = 1; r <= 3; ++r) m->Set(c, r, float(10 * c + r));
  MvNames* cols = names({"a", "b"});
  MvNames* rows = names({"s1", "s2", "s3"});
  SolvarineIO io;
  fuzz::Require(io.SaveMatrix(nullptr, path.c_str(), nullptr, m, cols, rows), "the fixed project file is written");
  io.Close();
  // The list needs one element type, hence the casts to the shared base. The references given back
  // are the one taken above and the two taken in names.
  for (RefClass* o : {static_cast<RefClass*>(m), static_cast<RefClass*>(cols), static_cast<RefClass*>(rows)})
    o->Release();
}

void writeTree(const std::string& path) {
  // This store is a local one, so building the tree puts nothing in the library's own store, which
  // the target later requires to be empty.
  NodeStore store;
  STOR_VANE_ID root = 0, block = 0, leaf = 0;
  store.Create(0, 0, &root);
  store.SetType(root, kSvDataSet);
  store.Create(root, 0, &block);
  store.SetType(block, kSvXBlock);
  auto* x = new NVectorFloat(2, 2, 3);
  // The vector counts from zero, unlike the matrix of the project file, so this block holds 0 to 2
  // and 10 to 12.
  for (ULONG c = 0; c < 2; ++c)
    for (ULONG r = 0; r < 3; ++r) x->Set(float(10 * c + r), c, r);
  store.PutRecord(block, x);
  store.Create(block, 0, &leaf);
  store.SetType(leaf, kSvColumnNames);
  auto* cols = new NStringChar(1, 2);
  cols->Set("a", 0);
  cols->Set("b", 1);
  store.PutRecord(leaf, cols);
  std::vector<BYTE> bytes;
  fuzz::Require(EncodeStoreFile(store, root, kSvFileNative, bytes), "the fixed tree is written");
  fuzz::Require(fuzz::WriteFile(path, Bytes(bytes.begin(), bytes.end())), "the fixed tree is kept");
}

struct Fixed {
  std::string project = fuzz::ScratchPath("fixed.slv");
  std::string tree = fuzz::ScratchPath("fixed.svt");
  std::string text = fuzz::ScratchPath("fixed.csv");
};

const Fixed& buildLibrary() {
  // Static because the registration refers to the factory after this function returns; the cookie
  // is dropped, as the class object is never revoked.
  static platform::ClassFactory factory(makeStore);
  DWORD cookie = 0;
  // Registered before the first qemSvInterface call below, so that a store asked for by this class
  // identifier can come from makeStore.
  CoRegisterClassObject(CLSID_Storvane, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  qemSetAppFString(APP_SOLVARINE);
  LibraryState& s = qemLibraryState();
  s.fileSet = new FileSetManager(qemSvInterface());
  s.fileSet->AddRef();
  for (FILE_TYPE_TAG type : {kFileTypeStoreTree, kFileTypeAscii, kFileTypeNative}) s.fileSet->Create(type);
  static Fixed fixed;
  writeProject(fixed.project);
  writeTree(fixed.tree);
  const std::string text = ",a,$b\ns1,11,21\ns2,12,22\ns3,13,23\n";
  fuzz::WriteFile(fixed.text, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return fixed;
}

void checkMerged(SlvData* merged) {
  Matrix* m = merged->GetData();
  // Required first, since the checks after it read through the matrix.
  fuzz::Require(m != nullptr, "a merged set has a matrix");
  fuzz::Require(merged->GetNumColumns() == m->GetCols() && merged->GetNumRows() == m->GetRows(),
                "a merged set's shape is its matrix's");
  // Widened so that the sum cannot wrap: in 32 bits, 4294967295 + 1 + 2 would come to 2 and pass
  // for a two-column set.
  fuzz::Require(uint64_t(merged->GetNumIndepVars()) + merged->GetNumClassVars() + merged->GetNumDepVars() ==
                    m->GetCols(),
                "the block counts partition the columns");
  MvNames* vars = merged->GetVariableNames();
  MvNames* samples = merged->GetSampleNames();
  fuzz::Require(vars && vars->Size() == m->GetCols(), "the variable names fit the columns");
  fuzz::Require(samples && samples->Size() == m->GetRows(), "the sample names fit the rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the readers are set up and the fixed files written once, on the first call, even if
  // that input is too short to go on.
  static const Fixed& fixed = buildLibrary();
  if (size < 2) return 0;
  fuzz::ErrorScope errors;
  const FILE_TYPE_TAG type = data[0] == 'p'   ? kFileTypeNative
                             : data[0] == 's' ? kFileTypeStoreTree
                             : data[0] == 't' ? kFileTypeAscii
                                              : kFileTypeUnknown;
  // Only the low bit counts: the character '1' (49) joins as samples, '0' (48) as variables.
  const bool asSamples = data[1] & 1;
  // An unknown kind starts from the project file, the same one that 'p' uses.
  const std::string& first = type == kFileTypeStoreTree ? fixed.tree : type == kFileTypeAscii ? fixed.text : fixed.project;
  std::string path = fuzz::ScratchPath(type == kFileTypeAscii ? "input.csv" : "input.dat");
  // Only a tree goes through the header helper, so that changed bytes can get as far as the nodes.
  // The other kinds are written as they come, and an input of just two bytes gives them an empty
  // file.
  Bytes file = type == kFileTypeStoreTree ? fuzz::WithSoundStoreHeader(data + 2, size - 2) : Bytes(data + 2, data + size);
  if (!fuzz::WriteFile(path, file)) return 0;
  MvNames* paths = names({first.c_str(), path.c_str()});
  SlvData* merged = qemMergeSlvDataFiles(paths, type, 0, asSamples);
  paths->Release();
  // A null result is a refusal and is accepted as it is. Otherwise a reference is held while the
  // checks read the set, and given back after them.
  if (merged) {
    merged->AddRef();
    checkMerged(merged);
    merged->Release();
  }
  // Asked after a refused merge as well, and only once a merged set has been released, so a tree
  // left behind on either path shows here.
  STOR_VANE_ID leftover = 0;
  qemSvInterface()->FirstChild(0, &leftover);
  fuzz::Require(leftover == 0, "no tree of a file is left in the store");
  return 0;
}
