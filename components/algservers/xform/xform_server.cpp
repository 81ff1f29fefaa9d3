// The transform server's object and the library's entry points.
#include "interfaces/algservers/xform.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/xform/apply_transforms.h"
#include "platform/com/class_factory.h"
#include "velmar/com/com_access.h"

namespace {

// The run-options and data-subset nodes of the node given, or false.
bool RunNodes(IShareData* store, STOR_VANE_ID node, STOR_VANE_ID& options, STOR_VANE_ID& subset) {
  ULONG type = 0;
  if (FAILED(store->GetNodeType(node, &type))) return false;
  // Either node of the pair may be given: from the options node the subset is the parent, from the
  // subset node the options are looked up among the children. A zero id counts as a failure in
  // both cases.
  if (type == kSvNodeRunOptions) {
    options = node;
    return SUCCEEDED(store->GetParent(node, &subset)) && subset;
  }
  subset = node;
  return type == kSvNodeDataSubset && SUCCEEDED(store->FindChildByType(kSvNodeRunOptions, node, &options)) && options;
}

// The 1-based data numbers of the included samples, for the texts of refusals.
std::vector<ULONG> IncludedSampleNumbers(IShareData* store, STOR_VANE_ID subsetNode, Eigen::Index rows) {
  std::vector<ULONG> numbers;
  TagRef* record = nullptr;
  // The type is checked first because the cast to SubsetTR below has no check of its own.
  if (FAILED(store->GetRecord(subsetNode, &record)) || !record || record->GetType() != MVXTR_TYPE_DATASUBSET)
    return numbers;
  auto* subset = static_cast<SubsetTR*>(record);
  NMark* marks = subset->GetDimRef(0);
  NVectorFloat* x = subset->GetDataRef(1);
  // Samples run along dimension 1 of the data. A missing or not two-dimensional table counts as no
  // samples.
  const ULONG samples = x && x->NumDimensions() == 2 ? x->DimensionSize(1) : 0;
  // Without marks every sample is included; marks on j = 0 and j = 2 give the numbers 1 and 3.
  for (ULONG j = 0; j < samples; ++j)
    if (!marks || marks->IsMarked(0, j)) numbers.push_back(j + 1);
  // Numbers that don't match the matrix row for row would name the wrong samples, so none are
  // given instead.
  if (Eigen::Index(numbers.size()) != rows) numbers.clear();
  return numbers;
}

// Role 12 of the node's own transform record, where the driver reads Align's positions back.
bool WriteAnchors(IShareData* store, STOR_VANE_ID optionsNode, const Eigen::RowVectorXd& targets) {
  TagRef* record = nullptr;
  if (FAILED(store->GetRecord(optionsNode, &record)) || !record || !IsRunOptionsType(record->GetType())) return false;
  TransformOptionsTR* xfm = static_cast<RunOptionsBase*>(record)->TrnOpts();
  if (!xfm) return false;
  auto* v = new NVectorFloat(1, ULONG(targets.size()));
  if (!v) return false;
  for (Eigen::Index k = 0; k < targets.size(); ++k) v->Set(float(targets(k)), ULONG(k));
  if (xfm->MemberShare(kXfmRoleAlignAnchor, v)) return true;
  // The record did not take the table, so it is still ours to delete, unless something else holds
  // a reference to it.
  if (!v->IsReferenced()) delete v;
  return false;
}

// Holds the outcome of the last successful Run for GetResult to hand out. The members change
// together at the end of RunWith, so a run that fails leaves the earlier result readable.
class XFormRun final : public ServerObject<IXFormRun> {
 public:
  XFormRun() : ServerObject(kIids) {}

  HRESULT Reserved3() override { return NotUsed(); }
  HRESULT Reserved4() override { return NotUsed(); }
  HRESULT Reserved5() override { return NotUsed(); }

  HRESULT GetResult(ULONG index, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the result.");
    *values = nullptr;
    if (!run_) return ServerFail(E_FAIL, "No transforms have been run.");
    // Tested apart from the range check below, since this index is valid but has content only
    // after an Align run.
    if (index == XFORM_RESULT_ANCHORS && !aligned_)
      return ServerFail(E_INVALIDARG, "The found anchors exist only for the Align transform.");
    if (index > XFORM_RESULT_ANCHORS) {
      char text[64];
      std::snprintf(text, sizeof text, "The transform server has no result %u.", index);
      return ServerFail(E_INVALIDARG, text);
    }
    *values = MatrixToSafeArray(index == XFORM_RESULT_DATA ? x_ : found_, cols, rows);
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the result.");
  }

  HRESULT Run(STOR_VANE_ID node) override {
    // The reference obtained here is given back after the try block, on success, failure and lack
    // of memory alike.
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    HRESULT hr = E_FAIL;
    try {
      hr = RunWith(store, node);
    } catch (const std::bad_alloc&) {
      hr = ServerFail(E_OUTOFMEMORY, "No memory for the transforms.");
    }
    if (store) store->Release();
    return hr;
  }

 private:
  static HRESULT NotUsed() { return ServerFail(E_NOTIMPL, "The transform server does not serve this call."); }

  // Reads the input, transforms a copy of its matrix, writes found anchors back and only then
  // replaces the stored result. The error text that each step fills becomes the description the
  // caller can fetch.
  HRESULT RunWith(IShareData* store, STOR_VANE_ID node) {
    RunInput input;
    std::string error;
    HRESULT hr = ReadRunNode(store, node, input, error);
    if (FAILED(hr)) return ServerFail(hr, error.c_str());
    STOR_VANE_ID optionsNode = 0, subsetNode = 0;
    if (!RunNodes(store, node, optionsNode, subsetNode)) return ServerFail(E_INVALIDARG, "The run nodes are missing.");
    Eigen::MatrixXd x = input.x;
    TransformOutcome outcome;
    // Without transform options the matrix passes through unchanged and the outcome keeps its
    // initial state.
    if (const TransformOptionsTR* xfm = input.Transforms()) {
      const std::vector<ULONG> samples = IncludedSampleNumbers(store, subsetNode, x.rows());
      if (!ApplyTransforms(*xfm, x, input.y, samples, outcome, error)) return ServerFail(E_INVALIDARG, error.c_str());
    }
    // Written back before the members are touched, so a refusal here does not leave a new result
    // beside old anchor positions.
    if (outcome.aligned && !WriteAnchors(store, optionsNode, outcome.targets))
      return ServerFail(E_OUTOFMEMORY, "The anchor positions could not be written back to the run options.");
    x_ = std::move(x);
    found_ = std::move(outcome.found);
    aligned_ = outcome.aligned;
    run_ = true;
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IXFormRun};
  Eigen::MatrixXd x_, found_;
  bool aligned_ = false;
  bool run_ = false;
};

IUnknown* makeXForm() {
  // The nothrow form turns lack of memory into a null return instead of an exception thrown
  // through the class factory.
  auto* server = new (std::nothrow) XFormRun;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

// Pairs the class id with its factory; DllGetClassObject passes the whole table on to be searched.
platform::ServedClass served[] = {{&CLSID_XFormRun, platform::ClassFactory(makeXForm)}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  // S_FALSE keeps the library loaded while any server object is alive, as its code is still
  // needed.
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
