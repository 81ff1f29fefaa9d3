// The CLS driver's run: the server run on the written run options, the result set made from its
// answers under the five baselines, and a stored result rebound to a new server.
#include <string>

#include "interfaces/algservers/cls.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/drivers/cls/cls_alg.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kRunSource[] = "CLSAlg::Run";
constexpr char kExtractSource[] = "CLSAlg::ExtractResults";
// Compared with the validation option as a plain number; at this value ExtractResults also stores
// the name of the class variable.
constexpr ULONG kClassValidation = 3;

// A null or foreign made passes through the dynamic_cast as null, so callers have one null check
// to make.
IUCLSRun* engineOf(AlgResultID* made) {
  auto* run = dynamic_cast<RunValue*>(made);
  return run ? static_cast<IUCLSRun*>(run->EngineInterface()) : nullptr;
}

// A server answer as a new matrix (the caller's), or null; the array is destroyed either way.
DataType* runMatrix(IUCLSRun* engine, BYTE which, ULONG argument, ULONG baseline) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = engine->GetResult(which, argument, baseline, &cols, &rows, &values);
  // A call that succeeds without handing over an array counts as no answer, just like a failed
  // one.
  DataType* item = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return item;
}

// An item whose request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item, bool flag = true) {
  // Holding the item across the store call means a fresh one that is not stored is let go on
  // return. A caller that needs the item afterwards must hold it as well.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  // A null item counts as success, so one missing server answer does not end the extraction; false
  // means that storing a real item failed.
  return !item || qemAddDatum(root, name, item, nullptr, flag);
}

// Per Y column: row 1 its largest, row 2 its smallest value; null for a block without rows.
Matrix* concentrationLimits(Matrix* ys) {
  if (!ys || !ys->GetRows()) return nullptr;
  auto* limits = new Matrix(ys->GetCols(), 2);
  if (NoMemoryFor(limits, kExtractSource)) return nullptr;
  for (ULONG c = 1; c <= ys->GetCols(); ++c) {
    // Both limits start from row 1, so they are values of the column itself. A column of 0.2, 0.9
    // and 0.5 ends with 0.9 as high and 0.2 as low.
    float high = ys->Get(c, 1), low = high;
    for (ULONG r = 2; r <= ys->GetRows(); ++r) {
      const float v = ys->Get(c, r);
      high = v > high ? v : high;
      low = v < low ? v : low;
    }
    limits->Set(c, 1, high);
    limits->Set(c, 2, low);
  }
  return limits;
}

// Used on loading, for a result that lacks the limits. Here a missing Y block is a failure,
// whereas addItem alone would pass over the null.
bool addConcentrationLimits(ULONG root, ULONG xcl) {
  Counted<Matrix> ys = Counted<Matrix>::Hold(qemGenIncludedYBlock(xcl));
  Matrix* limits = concentrationLimits(ys.get());
  return limits && addItem(root, "CLSModConcLims", limits, false);
}

// "YMeans" and "YCovar" of the set's Y data; false, "YCovar" missing, when the covariance has no
// cells.
bool addYStatistics(ULONG root, ULONG xcl) {
  Counted<Matrix> ys = Counted<Matrix>::Hold(qemGenDependentData(qemXSMGet(xcl), nullptr, nullptr));
  if (!ys) return false;
  Counted<Vector> means = Counted<Vector>::Hold(new Vector(ys->GetCols(), 0));
  if (NoMemoryFor(means.get(), kExtractSource) || !ys->ColMean(means.get()) ||
      !qemAddDatum(root, "YMeans", means.get(), nullptr, true))
    return false;
  Counted<Matrix> covariance = Counted<Matrix>::Hold(new Matrix);
  if (NoMemoryFor(covariance.get(), kExtractSource)) return false;
  covariance->ColCov(ys.get());
  // "YMeans" is already in the result at this point. ExtractResults answers the false by
  // discarding the whole set, and CompleteLoading by refusing to load.
  if (!covariance->GetCols() || !covariance->GetRows()) return false;
  return qemAddDatum(root, "YCovar", covariance.get(), nullptr, true);
}

}  // namespace

// Hands RunOnOptionsNode three steps that share one storage node: the first writes the options and
// fills in the node, the second runs the server on it, and the third stores the align anchor for
// it. Without a context, current options or a server, it returns null.
AlgResultID* CLSAlg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  CLSOptions* o = Current();
  if (!context || !o) return nullptr;
  auto* engine = static_cast<IUCLSRun*>(GetCOMInterface(CLSID_CLSRun, IID_IUCLSRun, false));
  if (!engine) return nullptr;
  // The server refuses a set without an included Y or with missing Y values, with its text.
  AlgResultID* made = RunOnOptionsNode(
      engine, IID_IUCLSRun, kRunSource,
      [&](STOR_VANE_ID& node) {
        // The run takes its options from the driver's current set and passes the leave-out number;
        // ReloadEngine makes the same call with the values of a stored record.
        return PutRunOptions(context, qemSvInterface(), o->GetModPro(), o->GetValidation(), o->GetLeaveOut(), true,
                             node);
      },
      [&](STOR_VANE_ID node) { return engine->RunNode(node, 0); },
      [&](STOR_VANE_ID node) { StoreAlignAnchor(context, node); });
  // Drops the reference taken above. ExtractResults reaches the server again through made.
  engine->Release();
  return made;
}

// Builds the result set from the finished run. The record is filled first, then items are added
// under the root, and each step runs only while added is still true, so the first failure skips
// the rest and reaches the one discard before the commit.
AlgResultID* CLSAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  auto* run = dynamic_cast<RunValue*>(made);
  IUCLSRun* engine = engineOf(made);
  CLSOptions* o = Current();
  if (!engine || !context || !o) {
    err_Declare(kExtractSource, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, "There is no CLS run to extract.");
    return nullptr;
  }
  const VALIDATING validation = o->GetValidation();
  Counted<MvNames> yNames = Counted<MvNames>::Hold(qemGenInclDependentNames(context->hXcl));
  Counted<Matrix> ys = Counted<Matrix>::Hold(qemGenIncludedYBlock(context->hXcl));
  if (!ys || !yNames) return nullptr;
  // CLS uses one component for each included Y variable, so the column count of the Y block also
  // sets how many sub-results are made below.
  const ULONG components = ys->GetCols();
  Counted<CLSSETRes> result = Counted<CLSSETRes>::Hold(new CLSSETRes(false));
  if (NoMemoryFor(result.get(), kExtractSource) || !result->GetResTR()) return nullptr;
  CLSResTR* r = result->GetResTR();
  r->SetComponents(components);
  r->SetValidation(validation);
  r->SetLeaveOut(o->GetLeaveOut());
  r->SetProbThreshold(o->GetModPro());
  r->SetCalibTransfer(o->GetCalibTransfer() != 0);
  // The ID is made once the basic record values are set. r stays usable afterwards because result
  // holds the object until the function ends.
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // "INFO" goes in as an empty name and gets its text after the commit. The server is kept as
  // "IDoAlgRun", the name CompleteLoading uses for a rebound one.
  bool added = addItem(root, "INFO", new MvName) && qemAddDatum(root, "IDoAlgRun", run->Engine(), nullptr, false);
  added = added && addItem(root, "CLSModConcLims", concentrationLimits(ys.get()), false);
  ULONG best = 1;
  // A failed call or a baseline outside 1 to kBaselines falls back to the first baseline.
  if (FAILED(engine->GetBestBaseline(&best)) || best < 1 || best > kBaselines) best = 1;
  // The server counts baselines from 1 and the record from 0: baseline 3 is stored as setting 2.
  r->SetThingySetting(static_cast<BYTE>(best - 1));
  added = added && addItem(root, "PureComponent", runMatrix(engine, CLS_RES_PURES, 0, 0)) &&
          addItem(root, "ModelResidualEtc", runMatrix(engine, CLS_RES_MODEL_RESIDUAL, 0, 0));
  // The server is asked with the number from 1, but the item name counts from 0, so b = 1 gives
  // "XresVal0" and "PredYVal0". DoAlgVerb and ReloadEngine build the same names.
  for (ULONG b = 1; added && validation != VALIDATING_NONE && b <= kBaselines; ++b) {
    const std::string k = std::to_string(b - 1);
    added = addItem(root, ("XresVal" + k).c_str(), runMatrix(engine, CLS_RES_VAL_X_RESIDUALS, 0, b)) &&
            addItem(root, ("PredYVal" + k).c_str(), runMatrix(engine, CLS_RES_VAL_PREDICTIONS, 0, b));
  }
  // Without a covariance of the Ys there is nothing a model could be made from.
  added = added && addYStatistics(root, context->hXcl);
  if (added && ULONG(validation) == kClassValidation) {
    Counted<MvNames> classes = Counted<MvNames>::Hold(qemGenMainClassNames());
    // qemACGet counts from 1, with 0 for no class variable, while names start at the base index.
    // With base index 0, class 2 is read at position 1.
    const char* name = classes && qemACGet() ? classes->Ref(classes->GetBaseIndex() + qemACGet() - 1) : nullptr;
    Counted<MvName> text = Counted<MvName>::Hold(new MvName(name ? name : "", 0));
    added = text && qemAddDatum(root, "ValClassVarName", text.get(), nullptr, true);
    if (added) {
      // The context owns a reference to its name, so the old one is released before the pointer is
      // replaced, and the new one gets its own because text lets go at the end of this block.
      if (context->valClassVarName) context->valClassVarName->Release();
      context->valClassVarName = text.get();
      context->valClassVarName->AddRef();
    }
  }
  if (added) StoreTrnOptsVectors(context, root);
  if (added && o->GetCalibTransfer()) {
    DataType* transformed = runMatrix(engine, CLS_RES_TRANSFORMED_X, 0, 0);
    // addItem lets go of its item on return, and the matrix is still needed below for the sample
    // order.
    Counted<DataType> heldX = Counted<DataType>::Hold(transformed);
    added = addItem(root, "TransformedXData", transformed, false);
    // The cast relies on runMatrix asking for DT_Matrix. Without a transformed matrix the order is
    // left out and the extraction goes on.
    if (added && transformed) added = addItem(root, "BestOrderOfSamples", PdtSampleSelectPrefs(static_cast<Matrix*>(transformed)));
  }
  // SetBestI takes the number from 1, unlike the record's setting above.
  if (added) SetBestI(id, best, nullptr);
  // One sub-result for each Y, stored under its number as text, "1", "2" and so on.
  // CompleteLoading looks them up by these names.
  for (ULONG i = 1; added && i <= components; ++i) {
    Counted<CLSRes> y = Counted<CLSRes>::Hold(new CLSRes(false));
    added = !NoMemoryFor(y.get(), kExtractSource) && y->GetResTR();
    if (!added) break;
    y->GetResTR()->SetIndex(i);
    // i counts from 1, so i = 1 reads the name at the base index itself.
    Counted<MvName> name = Counted<MvName>::Hold(new MvName(yNames->Ref(yNames->GetBaseIndex() + i - 1), 0));
    y->SetYVarName(name.get());
    y->SetXclHandle(context->hXcl);
    y->Validate();
    added = qemAddDatum(root, std::to_string(i).c_str(), y.get(), nullptr, true);
  }
  if (added) {
    // Columns are diagnostics and rows are baselines. ReferenceLinesVerb relies on this order when
    // it reads Get(k, c) for baseline c.
    Counted<Matrix> thresholds = Counted<Matrix>::Hold(new Matrix(kDiagnostics, kBaselines));
    added = !NoMemoryFor(thresholds.get(), kExtractSource);
    for (ULONG b = 1; added && b <= kBaselines; ++b) {
      Counted<DataType> t = Counted<DataType>::Hold(runMatrix(engine, CLS_RES_THRESHOLDS, 0, b));
      auto* m = dynamic_cast<Matrix*>(t.get());
      // The server answers with the diagnostics down column 1, so each answer is turned into a row
      // here: its row 2 for baseline 4 lands in column 2, row 4. A missing answer leaves its row
      // unwritten, and a short one is copied as far as it goes.
      for (ULONG k = 1; m && k <= kDiagnostics && k <= m->GetRows(); ++k) thresholds->Set(k, b, m->Get(1, k));
    }
    added = added && qemAddDatum(root, "OutlierDiagThresholds", thresholds.get(), nullptr, true);
  }
  // A failure anywhere, before the commit or in it, leaves no half-made result behind.
  if (!added || !qemCommitAlgResults(id, false)) return DiscardResultSet(id);
  // The context learns of the result after the commit has succeeded.
  context->hResult = root;
  if (auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(context, info);
  SaveOptionsPrefs();
  ShowRunStatus(1019);
  const bool plotted = MakeAlgPlots(id);
  ShowRunStatus(0);
  // A result whose plots fail is taken back out rather than reported missing while it stays.
  if (!plotted) return DiscardResultSet(id);
  return id;
}

namespace {

// A stored item as an array for the server, or null when the result lacks it.
SAFEARRAY* storedArray(ULONG root, const char* item) {
  // The item itself stays with the result; the array made from it is the caller's to destroy.
  DataType* d = qemAlgResAvailable(root, item, nullptr) ? qemGetAlgResult(root, item, nullptr) : nullptr;
  return d ? GenSAFromDatatype(d, DT_Matrix) : nullptr;
}

}  // namespace

// Gives a server back the state of a stored result. Options come from the result's record, not
// from the driver's current set, and the models go in before the validation data. From the point
// where the node exists, each path runs through the clean-up at the end.
bool CLSAlg::ReloadEngine(AlgResultID* id, IUnknown* engine, AlgContext* context, ULONG baseline) {
  CLSResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  if (!r || !engine || !context) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  IShareData* store = qemSvInterface();
  STOR_VANE_ID node = 0;
  // Nothing has been allocated yet, so this return needs no clean-up.
  if (!PutRunOptions(context, store, r->GetProbThreshold(), r->GetValidation(), 0, false, node)) return false;
  // Either array may be null when the result lacks the item; the server's answer then decides
  // whether the reload counts.
  SAFEARRAY* pures = storedArray(root, "PureComponent");
  SAFEARRAY* residual = storedArray(root, "ModelResidualEtc");
  SAFEARRAY* validation[2 * kBaselines] = {};
  IUCLSReload* reload = nullptr;
  bool done = false;
  if (SUCCEEDED(engine->QueryInterface(IID_IUCLSReload, reinterpret_cast<void**>(&reload))) && reload) {
    done = SUCCEEDED(reload->ReloadResults(node, &pures, &residual, baseline));
    if (done && r->GetValidation() != VALIDATING_NONE) {
      for (ULONG b = 0; b < kBaselines; ++b) {
        // Predictions fill the first kBaselines places and residuals the second: with five
        // baselines, b = 2 fills places 2 and 7. A missing item leaves its place null.
        validation[b] = storedArray(root, ("PredYVal" + std::to_string(b)).c_str());
        validation[kBaselines + b] = storedArray(root, ("XresVal" + std::to_string(b)).c_str());
      }
      // The ten arrays are passed one by one, so this call is tied to five baselines; another
      // kBaselines would need another argument list.
      done = SUCCEEDED(reload->ReloadValidation(
          r->GetComponents(), GetNumIncludedXVars(id->GetBaseRes()), GetNumIncludedSamples(id->GetBaseRes()),
          &validation[0], &validation[1], &validation[2], &validation[3], &validation[4], &validation[5],
          &validation[6], &validation[7], &validation[8], &validation[9]));
    }
    // The error is fetched from reload, so this has to come before its release. Without the reload
    // interface, the function returns false and reports nothing here.
    if (!done) ProcessCOMErrorBSTR(reload, IID_IUCLSReload);
    reload->Release();
  }
  for (SAFEARRAY* a : validation)
    if (a) SafeArrayDestroy(a);
  if (pures) SafeArrayDestroy(pures);
  if (residual) SafeArrayDestroy(residual);
  // The node was made for this reload alone and goes whether or not it worked.
  store->DeleteNode(node);
  return done;
}

// Makes a loaded result usable again: it refreshes the Y names, adds items the result lacks, sets
// the best baseline, and finally binds a new server and reloads it. The items come first because
// ReloadEngine reads them from the result.
bool CLSAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  CLSResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  if (!r || !context) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  const ULONG components = r->GetComponents();
  Counted<MvNames> yNames = Counted<MvNames>::Hold(qemGenInclDependentNames(context->hXcl));
  // Bounded by both counts, so when the table has fewer included Y variables than the result has
  // components, the remaining sub-results keep the names they came with.
  for (ULONG i = 1; yNames && i <= components && i <= yNames->Size(); ++i) {
    auto* y = dynamic_cast<CLSRes*>(qemGetAlgResult(root, std::to_string(i).c_str(), nullptr));
    Counted<MvName> name = Counted<MvName>::Hold(new MvName(yNames->Ref(yNames->GetBaseIndex() + i - 1), 0));
    if (y && name) y->SetYVarName(name.get());
  }
  if (!qemAlgResAvailable(root, "CLSModConcLims", nullptr) && !addConcentrationLimits(root, context->hXcl))
    return false;
  ULONG baseline = 1;
  if (qemAlgResAvailable(root, "ModelResidualEtc", nullptr)) {
    // Turns the setting back into a number from 1: setting 2 gives baseline 3. One that is not
    // below kBaselines gives baseline 1.
    baseline = r->GetThingySetting() < kBaselines ? r->GetThingySetting() + 1u : 1u;
  } else {
    // An older result kept no model residual: the chosen setting is all it shows, at "None".
    Counted<Matrix> residual = Counted<Matrix>::Hold(new Matrix(components + 1, kBaselines));
    if (NoMemoryFor(residual.get(), "CLSAlg::CompleteLoading")) return false;
    // Cell (1, 1) is column 1 at the first baseline, which matches baseline = 1 above.
    residual->Set(1, 1, float(r->GetThingySetting()));
    if (!qemAddDatum(root, "ModelResidualEtc", residual.get(), nullptr, true)) return false;
  }
  SetBestI(id, baseline, nullptr);
  if (!qemAlgResAvailable(root, "YMeans", nullptr) && !addYStatistics(root, context->hXcl)) return false;
  if (!TrnOptsValidForLoad(context->hXcl, root)) return false;
  auto* engine = static_cast<IUCLSRun*>(GetCOMInterface(CLSID_CLSRun, IID_IUCLSRun, false));
  if (!engine) return false;
  // The wrapper lets the server be stored as a datum beside the other items.
  Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(engine)));
  bool ok = kept && qemAddDatum(root, "IDoAlgRun", kept.get(), nullptr, false) &&
            ReloadEngine(id, engine, context, baseline);
  // Asked for after the reload, since the server needs the stored model before it can answer. A
  // null answer leaves the item out and the loading still succeeds.
  if (ok && r->GetCalibTransfer() && !qemAlgResAvailable(root, "TransformedXData", nullptr))
    ok = addItem(root, "TransformedXData", runMatrix(engine, CLS_RES_TRANSFORMED_X, 0, 0), false);
  // Drops the reference taken above, whether or not the reload worked.
  engine->Release();
  return ok;
}
