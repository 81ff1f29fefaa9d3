// What an algorithm server takes in: a run's tree read from a store file, assembled into the
// data-subset and run-options records the host attaches, then read by the servers' node reader;
// or an array handed to a server. The first byte chooses: odd a tree (bit 1: read from the
// data-subset node rather than the run-options node), even an array.
// Tree layout: root, X (2), class (4) and Y (3) blocks, the data subset (7) with marks k as
// children of type 20 + k and the run options (11) holding the run's transform settings.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/storvane/share_data.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"

namespace {

// Byte offsets, within the store file's header, of the two words that withSoundHeader rewrites.
constexpr size_t kPayloadSizeAt = 16;
constexpr size_t kChecksumAt = 20;
constexpr ULONG kMarksNodeBase = 20;
constexpr ULONG kMaxArrayElements = 1u << 16;

// Makes the size and checksum words agree with the payload, so a changed payload is not left with
// stale ones. The other header bytes stay as given, and an input shorter than a header is returned
// unchanged. The checksum covers only what follows the header, so the order of the two writes does
// not matter.
Bytes withSoundHeader(const uint8_t* data, size_t size) {
  Bytes bytes(data, data + size);
  if (size < kSvFileHeaderSize) return bytes;
  fuzz::PutWord(bytes, kPayloadSizeAt, static_cast<uint32_t>(size - kSvFileHeaderSize));
  fuzz::PutWord(bytes, kChecksumAt, SvCrc32(bytes.data() + kSvFileHeaderSize, size - kSvFileHeaderSize));
  return bytes;
}

// Answers null when the node is missing, holds no record or holds one of another type. The type
// check is what makes the callers' static_cast valid.
TagRef* recordOf(IShareData* sv, STOR_VANE_ID parent, ULONG type, ULONG recordType) {
  STOR_VANE_ID node = 0;
  TagRef* record = nullptr;
  if (FAILED(sv->FindChildByType(type, parent, &node)) || !node || FAILED(sv->GetRecord(node, &record))) return nullptr;
  return record && record->GetType() == recordType ? record : nullptr;
}

// Attaches the records the host would and reads the run node back as a server does.
void readRun(IShareData* sv, STOR_VANE_ID root, bool fromSubset) {
  STOR_VANE_ID subsetNode = 0, optionsNode = 0;
  if (FAILED(sv->FindChildByType(kSvNodeDataSubset, root, &subsetNode)) || !subsetNode) return;
  auto* subset = new SubsetTR;
  // Maps the subset's data slot to a node type: slot 1 is X, slot 2 the class block, slot 3 Y. The
  // node types are not in slot order, and entry 0 is unused because slots start at 1.
  const ULONG blockNodes[] = {0, 2, 4, 3};
  for (ULONG k = 1; k <= 3; ++k)
    subset->SetDataRef(k, static_cast<NVectorFloat*>(recordOf(sv, root, blockNodes[k], kTypeNVectorFloat)));
  // Slot 0 marks the samples and slot 1 the X variables, as the counts checked at the end show. A
  // missing block or mark is passed on as null.
  for (ULONG k = 0; k <= 3; ++k)
    subset->SetDimRef(k, static_cast<NMark*>(recordOf(sv, subsetNode, kMarksNodeBase + k, kTypeNMark)));
  fuzz::Require(SUCCEEDED(sv->PutRecord(subsetNode, subset)), "a subset record is attached");
  if (SUCCEEDED(sv->FindChildByType(kSvNodeRunOptions, subsetNode, &optionsNode)) && optionsNode) {
    auto* options = new RunOptionsPCA;
    TagRef* xfm = nullptr;
    // The transform settings sit in the same node that is about to receive the options, so they
    // must be fetched and shared before PutRecord.
    if (SUCCEEDED(sv->GetRecord(optionsNode, &xfm)) && xfm && xfm->GetType() == kTypeTransformOptionsTR)
      options->TrnOpts_Share(static_cast<TransformOptionsTR*>(xfm));
    fuzz::Require(SUCCEEDED(sv->PutRecord(optionsNode, options)), "a run-options record is attached");
  }
  RunInput input;
  std::string error;
  // Without a run-options node optionsNode can still be 0, and it is handed to the reader like
  // that.
  if (FAILED(ReadRunNode(sv, fromSubset ? subsetNode : optionsNode, input, error))) {
    fuzz::Require(!error.empty() && input.x.size() == 0, "a refused node says why and keeps nothing");
    return;
  }
  fuzz::Require(input.x.rows() == subset->CountIncluded(0), "every included sample is read");
  // Excluded variables are still read into X and only marked in the mask; IncludedX drops them.
  // With 5 variables and 2 excluded, X has 5 columns, the mask 5 entries and IncludedX 3 columns.
  fuzz::Require(input.x.cols() == subset->NumVariables(1), "every X variable is read");
  fuzz::Require(input.xIncluded.size() == size_t(input.x.cols()), "the column mask covers X");
  fuzz::Require(input.IncludedX().cols() == subset->CountIncluded(1), "the included columns are kept");
}

// The store opens files by path, so the bytes go through a scratch file first.
void tree(const uint8_t* data, size_t size, bool fromSubset) {
  Bytes file = withSoundHeader(data, size);
  const std::string path = fuzz::ScratchPath("run.svt");
  if (!fuzz::WriteFile(path, file)) return;
  IShareData* sv = NewShareData();
  STOR_VANE_ID root = 0, handle = 0;
  ULONG kind = 0;
  if (SUCCEEDED(sv->CreateNode(0, 3, &root)) && SUCCEEDED(sv->OpenFile(root, path.c_str(), 0, &kind, &handle))) {
    // The nodes read from the file stay in the store after its handle is closed, and readRun works
    // on those.
    sv->CloseFile(handle);
    readRun(sv, root, fromSubset);
  }
  sv->DeleteNode(root);
  sv->Release();
}

void array(const uint8_t* data, size_t size) {
  // The fields are packed without padding: type at 0, dimension count at 2, columns at 3, rows at
  // 7, values from 11. The masks cut off the neighbouring fields that a whole word also picks up.
  const VARTYPE vt = static_cast<VARTYPE>(fuzz::WordAt(data, size, 0) & 0xFFFF);
  const USHORT dims = static_cast<USHORT>(fuzz::WordAt(data, size, 2) & 0xFF);
  // Columns and rows are claims from the input, unrelated to how many elements follow, so
  // SafeArrayToMatrix has to check them.
  const ULONG cols = fuzz::WordAt(data, size, 3), rows = fuzz::WordAt(data, size, 7);
  const size_t body = size > 11 ? size - 11 : 0;
  // An empty array is made first only to learn the element size of the type; a type that cannot be
  // created ends the run here.
  SAFEARRAY* in = SafeArrayCreateVector(vt, 0, 0);
  if (!in) return;
  // Only whole elements count: a body of 50 bytes holds 6 doubles and the last 2 bytes are
  // ignored.
  const ULONG elements = static_cast<ULONG>(std::min<size_t>(body / (in->cbElements ? in->cbElements : 1), kMaxArrayElements));
  SafeArrayDestroy(in);
  in = SafeArrayCreateVector(vt, 0, elements);
  if (!in) return;
  // Raw bytes go only into plain number types. Elements such as strings or interfaces are pointers
  // that SafeArrayDestroy would free, so those arrays stay zeroed.
  if (elements && (vt == VT_R4 || vt == VT_R8 || vt == VT_I4 || vt == VT_UI1))
    std::memcpy(in->pvData, data + 11, size_t(elements) * in->cbElements);
  in->cDims = dims;
  Eigen::MatrixXd m;
  std::string error;
  HRESULT hr = SafeArrayToMatrix(in, cols, rows, m, error);
  // The true dimension count returns before either branch, since both end in SafeArrayDestroy.
  in->cDims = 1;
  if (SUCCEEDED(hr)) {
    fuzz::Require(m.rows() == rows && m.cols() == cols, "an accepted array has its shape");
    ULONG outCols = 0, outRows = 0;
    SAFEARRAY* out = MatrixToSafeArray(m, &outCols, &outRows);
    fuzz::Require(out && outCols == cols && outRows == rows, "an accepted array goes back out");
    const float* a = static_cast<const float*>(in->pvData);
    const float* b = static_cast<const float*>(out->pvData);
    // A value that is not finite must come back as kServerMissing. It needs its own case because
    // NaN never equals itself; a finite 1.5 must come back as exactly 1.5.
    for (ULONG k = 0; k < elements; ++k)
      fuzz::Require(!std::isfinite(a[k]) ? b[k] == kServerMissing : a[k] == b[k], "values go back as they came");
    SafeArrayDestroy(out);
  } else {
    fuzz::Require(!error.empty() && m.size() == 0, "a refused array says why");
  }
  SafeArrayDestroy(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size == 0) return 0;
  if (data[0] % 2)
    tree(data + 1, size - 1, data[0] & 2);
  else
    array(data + 1, size - 1);
  return 0;
}
