// Data sets merged inside the data store: the tree of a store file made of the input is read by
// the library's store, pruned, standardised and merged into a fixed data set by rows and by
// columns. A merge that succeeds keeps the fixed set's values where they were and, by rows, gives
// it the sample names of both. The file header's payload size and checksum are set from the input,
// so the fuzzer reaches the tree instead of the checksum.
#include "components/storvane/share_data.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "interfaces/storvane.h"
#include "platform/com/class_factory.h"
#include "platform/com/com.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/file_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"

namespace {

constexpr size_t kPayloadSizeAt = 16;
constexpr size_t kChecksumAt = 20;
constexpr ULONG kCols = 2, kRows = 3;

Bytes withSoundHeader(const uint8_t* data, size_t size) {
  Bytes bytes(data, data + size);
  if (size < kSvFileHeaderSize) return bytes;
  fuzz::PutWord(bytes, kPayloadSizeAt, static_cast<uint32_t>(size - kSvFileHeaderSize));
  fuzz::PutWord(bytes, kChecksumAt, SvCrc32(bytes.data() + kSvFileHeaderSize, size - kSvFileHeaderSize));
  return bytes;
}

IUnknown* makeStore() { return NewShareData(); }

// The library's store, served in this process.
IShareData* libraryStore() {
  static platform::ClassFactory factory(makeStore);
  static IShareData* sv = [] {
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_Storvane, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    qemSetAppFString(APP_SOLVARINE);
    return qemSvInterface();
  }();
  return sv;
}

float fixedValue(ULONG c, ULONG r) { return static_cast<float>(10 * c + r); }

STOR_VANE_ID child(IShareData* sv, STOR_VANE_ID parent, ULONG type) {
  STOR_VANE_ID c = 0;
  return SUCCEEDED(sv->FindChildByType(type, parent, &c)) ? c : 0;
}

TagRef* recordAt(IShareData* sv, STOR_VANE_ID node) {
  TagRef* r = nullptr;
  return node && SUCCEEDED(sv->GetRecord(node, &r)) ? r : nullptr;
}

STOR_VANE_ID addNode(IShareData* sv, STOR_VANE_ID parent, ULONG type, TagRef* record) {
  STOR_VANE_ID n = 0;
  if (FAILED(sv->CreateNode(parent, 0, &n))) return 0;
  sv->SetNodeType(n, type);
  if (record && FAILED(sv->PutRecord(n, record))) record->ShakeTag();
  return n;
}

// Two X columns over three samples, with names.
STOR_VANE_ID fixedSet(IShareData* sv) {
  auto* x = new NVectorFloat(2, kCols, kRows);
  auto* columns = new NStringChar(1, kCols);
  auto* samples = new NStringChar(1, kRows);
  for (ULONG c = 0; c < kCols; ++c) {
    columns->Set(c ? "b" : "a", c);
    for (ULONG r = 0; r < kRows; ++r) x->Set(fixedValue(c, r), c, r);
  }
  for (ULONG r = 0; r < kRows; ++r) samples->Set("t", r);
  STOR_VANE_ID set = addNode(sv, 0, kSvDataSet, nullptr);
  STOR_VANE_ID block = addNode(sv, set, kSvXBlock, x);
  addNode(sv, block, kSvColumnNames, columns);
  addNode(sv, set, kSvSampleNames, samples);
  return set;
}

ULONG namesCount(IShareData* sv, STOR_VANE_ID set) {
  TagRef* r = recordAt(sv, child(sv, set, kSvSampleNames));
  return r && r->GetType() == kTypeNStringChar ? static_cast<NStringChar*>(r)->DimensionSize(0) : 0;
}

void mergeInto(IShareData* sv, STOR_VANE_ID source, bool byRows) {
  STOR_VANE_ID target = fixedSet(sv);
  ULONG sourceNames = 0;
  if (qemSvStandardizeDataSet(source)) sourceNames = namesCount(sv, source);
  if (qemSvMergeDataSets(target, source, byRows)) {
    TagRef* r = recordAt(sv, child(sv, target, kSvXBlock));
    fuzz::Require(r && r->GetType() == kTypeNVectorFloat, "a merged set keeps a float block");
    auto* x = static_cast<NVectorFloat*>(r);
    for (ULONG c = 0; c < kCols; ++c)
      for (ULONG r2 = 0; r2 < kRows; ++r2)
        fuzz::Require(x->Get(c, r2) == fixedValue(c, r2), "a merge keeps the target's values in place");
    if (byRows) fuzz::Require(namesCount(sv, target) == kRows + sourceNames, "by rows the names are appended");
  }
  sv->DeleteNode(target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  IShareData* sv = libraryStore();
  std::string path = fuzz::ScratchPath("input.svt");
  if (!sv || !fuzz::WriteFile(path, withSoundHeader(data, size))) return 0;
  STOR_VANE_ID source = 0, file = 0;
  ULONG kind = kSvFileRecognise;
  if (FAILED(sv->CreateNode(0, 0, &source))) return 0;
  if (SUCCEEDED(sv->OpenFile(source, path.c_str(), 0, &kind, &file))) {
    sv->CloseFile(file);
    qemSvPruneDataSet(source);
    mergeInto(sv, source, true);
    mergeInto(sv, source, false);
  }
  sv->DeleteNode(source);
  return 0;
}
