// The HCA driver's run, extraction and plots.
#include "qem/drivers/hca/hca_alg.h"

#include <cstring>

#include "interfaces/algservers/hca.h"
#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/algorithms/run_value.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/hca/hca_options.h"
#include "qem/drivers/hca/hca_results.h"
#include "qem/library/library_functions.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kRunSource[] = "HCAAlg::Run";
constexpr char kPutSource[] = "HCAAlg::PutRunOptions";
constexpr char kExtractSource[] = "HCAAlg::ExtractResults";
constexpr char kClusterData[] = "Cluster Data";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;

void declare(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, text);
}

// Null when the value is null or is not a RunValue. ExtractResults uses the pointer without
// releasing it, so the run value has to outlive that use.
IHCARun* serverOf(AlgResultID* made) {
  auto* run = dynamic_cast<RunValue*>(made);
  return run ? static_cast<IHCARun*>(run->EngineInterface()) : nullptr;
}

// Builds the number from single bytes, lowest first, so neither alignment nor the machine's byte
// order matters: 01 02 00 00 gives 1 + 512 = 513.
uint32_t u32(const unsigned char* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The server's merge list as a cluster set; null (nothing declared beyond the server's own text)
// when GetClusters fails or answers a list that does not hold its merges.
ClusterDataSet* clusterData(IHCARun* server) {
  float dmax = 0;
  ULONG merges = 0;
  SAFEARRAY* list = nullptr;
  if (!server || FAILED(server->GetClusters(&dmax, &merges, &list))) {
    if (server) ProcessCOMErrorBSTR(server, IID_IHCARun);
    return nullptr;
  }
  ULONG bytes = 0;
  unsigned char* data = nullptr;
  ClusterDataSet* set = nullptr;
  // The division is tested first: once merges fits into bytes / kHCAMergeBytes, the product in the
  // next test cannot wrap around, and the equality then rules out spare bytes at the end.
  if (list && platform::SafeArrayIsVectorOf(list, VT_UI1, &bytes) && merges <= bytes / kHCAMergeBytes &&
      bytes == merges * kHCAMergeBytes && SUCCEEDED(SafeArrayAccessData(list, reinterpret_cast<void**>(&data)))) {
    set = new ClusterDataSet(merges);
    if (!NoMemoryFor(set, kExtractSource) && set->ClusterCount() == merges) {
      set->DistMax_Set(dmax);
      for (ULONG i = 0; i < merges; ++i) {
        const unsigned char* m = data + i * kHCAMergeBytes;
        // The distance travels as the bit pattern of a float, so it is copied rather than
        // converted: bytes 00 00 80 3F make 0x3F800000, which is 1.0.
        const uint32_t bits = u32(m + 12);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        set->IdxHigh_Set(i, static_cast<LONG>(u32(m)));
        set->IdxLo_Set(i, static_cast<LONG>(u32(m + 4)));
        set->NumSamps_Set(i, static_cast<LONG>(u32(m + 8)));
        set->MrDist_Set(i, value);
      }
    } else if (set) {
      // Taking and dropping a reference is how a new set that nobody holds yet is disposed of.
      set->AddRef(), set->Release(), set = nullptr;
    }
    // The access lock has to go before SafeArrayDestroy below, which refuses an array that is
    // still locked.
    SafeArrayUnaccessData(list);
  } else {
    // Also reached when the list is null, is not a byte vector or cannot be locked.
    declare(kExtractSource, "The cluster server's merge list does not hold its merges.");
  }
  if (list) SafeArrayDestroy(list);
  return set;
}

// The "TransformOptions" item over the context's transform record, prepared as the frame's own.
bool addTransformOptions(AlgContext* context, ULONG root) {
  TransformOptionsTR* record = context->TrnOpts();
  // Without a transform record in the context the item is still added, with default options.
  TransformOptions* options = record ? new TransformOptions(record) : new TransformOptions;
  if (NoMemoryFor(options, kExtractSource)) return false;
  options->Validate();
  Counted<TransformOptions> held = Counted<TransformOptions>::Hold(options);
  return qemAddDatum(root, "TransformOptions", options, nullptr, true);
}

}  // namespace

HCAAlg::HCAAlg() : AlgorithmServer(1), dialogName_(new MvName("HCA_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  // Index 0 is the verb number that DoAlgVerb answers, so the two have to change together.
  if (VerbList()) VerbList()->Set(0, "BuildDendPlotDesc");
}

HCAAlg::~HCAAlg() {
  if (dialogName_) dialogName_->Release();
}

AlgorithmServer* NewHCAAlg() { return new HCAAlg; }

AlgResultID* HCAAlg::NewEngineValue(IHCARun* server) { return WrapRunEngine(server, kRunSource); }

HCAOptions* HCAAlg::Current() const { return dynamic_cast<HCAOptions*>(CurrentOptions()); }

// Clustering has no prediction step here: building its items succeeds with nothing done, while
// CreateModel and Predict answer null.
bool HCAAlg::BuildPdtItems(AlgResultID*) { return true; }
MvModel* HCAAlg::CreateModel(MvName*, ModelBase*) { return nullptr; }
bool HCAAlg::CanSaveObject() { return false; }
AlgResultID* HCAAlg::Predict(AlgContext*) { return nullptr; }
const char* HCAAlg::ShortName() { return "HCA"; }
ALGO_ID HCAAlg::GetAlgoID() { return kAlgoID; }

DataType* HCAAlg::InstVar(VarType type) { return type == DT_AlgResults ? new HCARes : nullptr; }

// Writes the current options and transforms as a record in a new node under context->svNode. node
// receives the new id on success and is 0 after every failure, so a caller never sees the id of a
// node that was removed.
bool HCAAlg::PutRunOptions(AlgContext* context, IShareData* store, STOR_VANE_ID& node) {
  node = 0;
  HCAOptions* o = Current();
  if (!context || !o || !store) {
    declare(kPutSource, "The cluster analysis has no options or no data store to run with.");
    return false;
  }
  bool failed = false;
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  // A null here is an error only if failed is set; otherwise the run simply has no transforms.
  if (!transforms && failed) return false;  // the step declared its own error
  auto* record = new RunOptionsHCA;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  // The sample flag is stored as -1 or 0, the COM form of true and false, whatever nonzero value
  // the option holds.
  record->Init(o->GetScaling(), o->GetClusterMethod(), o->GetDistance(), int16_t(o->GetSmpVectors() ? -1 : 0));
  record->TrnOpts_Share(transforms);
  // This function's own tag is dropped only after the record has been given the transforms.
  if (transforms) transforms->ShakeTag();
  // The calls run in this order because the later two need the node the first one makes; the first
  // failure skips the rest, and a node already made is deleted below.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare(kPutSource, "The run options could not be written to the data store.");
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}

AlgResultID* HCAAlg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  auto* server = static_cast<IHCARun*>(GetCOMInterface(CLSID_HCARun, IID_IHCARun, false));
  if (!server) return nullptr;
  // The first callback writes the options node and the second runs the server on it; a failure in
  // PutRunOptions has already been declared there.
  AlgResultID* made = RunOnOptionsNode(
      server, IID_IHCARun, kRunSource,
      [&](STOR_VANE_ID& node) { return PutRunOptions(context, qemSvInterface(), node); },
      [&](STOR_VANE_ID node) { return server->RunNode(node, 0); });
  // Gives back the reference from GetCOMInterface; ExtractResults later reaches the server through
  // the returned value.
  server->Release();
  return made;
}

// Turns a finished run into a committed result set: it fills a record from the current options,
// adds the items under the root datum, commits, and only then makes the plots. A failed add or
// commit discards the set and returns null.
AlgResultID* HCAAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  IHCARun* server = serverOf(made);
  HCAOptions* o = Current();
  if (!server || !context || !o) {
    declare(kExtractSource, "There is no run of the cluster analysis to extract.");
    return nullptr;
  }
  auto* record = new HCAResTR;
  if (NoMemoryFor(record, kExtractSource)) return nullptr;
  // The tag keeps the record alive while it is filled and handed to HCARes, and is dropped once
  // the result has been constructed.
  const ULONG first = record->Tag();
  record->SetScaling(o->GetScaling());
  // Larger settings are cut to the highest value kept in the record: a distance of 5 is stored as
  // 2, and a cluster method of 9 as 7.
  record->SetDistance(o->GetDistance() > 2 ? 2 : static_cast<LONG>(o->GetDistance()));
  record->SetClusterMethod(o->GetClusterMethod() > 7 ? 7 : static_cast<LONG>(o->GetClusterMethod()));
  record->SetSmpVectors(o->GetSmpVectors() != 0);
  Counted<HCARes> result = Counted<HCARes>::Hold(new HCARes(record));
  record->UnTag(first);
  if (NoMemoryFor(result.get(), kExtractSource)) return nullptr;
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  bool added = qemAddDatum(root, "INFO", new MvName, nullptr, true) && addTransformOptions(context, root);
  if (added) {
    // A null cluster set does not fail the extraction; only a failed add does. The result can
    // therefore be committed without its "Cluster Data" item.
    if (ClusterDataSet* clusters = clusterData(server)) added = qemAddDatum(root, kClusterData, clusters, nullptr, true);
  }
  // No server stays bound to the result: the run value that holds it goes with the caller.
  if (!added || !qemCommitAlgResults(id, false)) return DiscardResultSet(id);
  context->hResult = root;
  // INFO was added as an empty name before the commit; its text is composed into the stored object
  // now.
  if (auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(context, info);
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  // The result is already committed, so a plot that cannot be made does not undo it.
  MakeAlgPlots(id);
  ShowRunStatus(0);
  return id;
}

// Answers true for any non-null id, even if an entry could not be added. The notes entry depends
// on the INFO item being there.
bool HCAAlg::MakeAlgPlots(AlgResultID* id) {
  if (!id) return false;
  AddResultPlotEntry(id);
  AddDendrogramEntry(id);
  if (AlgResAvailable(id, "INFO", nullptr)) AddNotesEntry(id);
  qemPDStackCommit(id->GetAlgResRootDatum());
  return true;
}

namespace {

// The record's linkage method and orientation, read while holding a tag on it.
bool readRecord(HCAResTR* record, ULONG& linkage, bool& samples) {
  if (!record) return false;
  const ULONG tag = record->Tag();
  linkage = static_cast<ULONG>(record->GetClusterMethod());
  samples = record->GetSmpVectors();
  record->UnTag(tag);
  return true;
}

// Null for a null id or a result that is not an HCARes; readRecord accepts that null, so callers
// can chain the two.
HCAResTR* recordOf(AlgResultID* id) {
  auto* res = id ? dynamic_cast<HCARes*>(id->GetBaseRes()) : nullptr;
  return res ? res->GetAlgResTR() : nullptr;
}

// The view comes back without a reference held, so both callers wrap it in Counted at once.
ViewInfo* treeView(ULONG linkage) {
  ViewInfo* view = new ViewInfo(VCL_ClusterTree);
  if (NoMemoryFor(view, "HCAAlg::AddDendrogramEntry")) return nullptr;
  view->LinkageMethodSet(linkage);
  return view;
}

}  // namespace

bool HCAAlg::AddDendrogramEntry(AlgResultID* id) {
  ULONG linkage = 0;
  bool samples = true;
  if (!id || !readRecord(recordOf(id), linkage, samples)) return false;
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(treeView(linkage));
  if (!view) return false;
  Counted<PlotInfo> info = Counted<PlotInfo>::Hold(new PlotInfo(VID_Dendrogram, VCL_ClusterTree, view.get(), id->GetHXcl()));
  if (NoMemoryFor(info.get(), "HCAAlg::AddDendrogramEntry")) return false;
  info->SetOMDisplay("Clusters", "OM_CLUSTER");
  // The qemPDStackSet calls below name no entry, so they belong between this add and the commit.
  if (!qemPDStackAdd(info.get())) return false;
  Datum* root = id->GetAlgResRootDatum();
  qemPDStackSetDataDatum(root, kClusterData, nullptr);
  qemPDStackSetNameParts("Clusters", nullptr, nullptr);
  // The selection follows what was clustered: samples when the record's sample flag is set,
  // otherwise variables.
  qemPDStackSetSelectionID(samples ? "Sample" : "Variable", 0);
  return qemPDStackCommit(root) != nullptr;
}

DataType* HCAAlg::FillDendrogramDescriptor(AlgResultID* id) {
  ULONG linkage = 0;
  bool samples = true;
  // An existing view is left as it is; one is built from the record only when there is none.
  if (!qemPDViewInfo() && readRecord(recordOf(id), linkage, samples)) {
    Counted<ViewInfo> view = Counted<ViewInfo>::Hold(treeView(linkage));
    if (view) {
      qemPDStackSetSelectionID(samples ? "Sample" : "Variable", 0);
      qemPDViewInfoUpdate(view.get());
    }
  }
  // The answer is 1 whether or not a view was filled in.
  return new Ulong(1);
}

DataType* HCAAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG, ULONG) {
  return verb == 0 ? FillDendrogramDescriptor(id) : nullptr;
}
