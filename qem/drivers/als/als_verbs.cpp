// The ALS driver's verbs (plot data on demand), the solution kept in step with the chosen number
// of sources, and the answers it gives about a result from its record.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <cstring>

#include "interfaces/algservers/als.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/als/als_alg.h"
#include "qem/drivers/als/als_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kVerbSource[] = "ALSAlg::DoAlgVerb";
constexpr ULONG kTitleWidth = 43;
constexpr size_t kTextBytes = 64;

// Null for a null result, for one of another class and for an ALS result without an ALS record, so
// callers need a single test.
ALSResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<ALSRes*>(result);
  return res ? res->GetAlgResTR() : nullptr;
}

// Gives the stored item itself, not a copy: writing to it changes the result, which
// RefreshPaddedResults relies on.
Matrix* storedMatrix(AlgResultID* id, const char* item) {
  return qemAlgResAvailable(id, item, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, nullptr)) : nullptr;
}

// A new 64-byte text the caller frees with delete[].
char* newText(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* newText(const char* format, ...) {
  char* text = new (std::nothrow) char[kTextBytes];
  if (NoMemoryFor(text, "ALSAlg::GetText")) return nullptr;
  va_list args;
  va_start(args, format);
  // Longer text is cut to 63 characters and still gets its terminating zero.
  std::vsnprintf(text, kTextBytes, format, args);
  va_end(args);
  return text;
}

const char* bothText(bool amounts, bool profiles) {
  if (amounts && profiles) return "Amounts & Profiles";
  if (amounts) return "Amounts";
  return profiles ? "Profiles" : "None";
}

}  // namespace

// --- verbs ---

DataType* ALSAlg::EngineMatrixAt(AlgResultID* id, ULONG which, ULONG count) {
  // The matrix is made anew at each call, unlike those from storedMatrix. Null means no engine, a
  // refused request or an array that could not be converted.
  auto* engine = static_cast<IUALSRun*>(GetEngineObject(id, false));
  if (!engine) return nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = engine->GetResultMatrix(BYTE(which), BYTE(count), &cols, &rows, &values);
  DataType* made = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return made;
}

// Asks the engine for the profiles and amounts at the chosen number of sources and copies them
// over the stored ones. It is called before these matrices are handed out and after the chosen
// number may have changed.
void ALSAlg::RefreshPaddedResults(AlgResultID* id) {
  if (!id) return;
  const ULONG n = GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  // The items are replaced in place, so the plots that hold them show the new solution.
  const struct {
    ULONG which;
    const char* item;
  } padded[] = {{ALS_MAT_PROFILES, "ALSProfilesPadded"}, {ALS_MAT_AMOUNTS, "ALSAmountsPadded"}};
  for (const auto& p : padded) {
    Matrix* held = storedMatrix(id, p.item);
    // An item the result lacks is skipped, not created.
    if (!held) continue;
    Counted<DataType> fresh = Counted<DataType>::Hold(EngineMatrixAt(id, p.which, n));
    // When the engine gives no matrix, m is null and the stored values stay as they were.
    if (auto* m = dynamic_cast<Matrix*>(fresh.get())) held->Copy(m);
  }
}

// Joins the lack of fit to the eigenvalue table as its last column. If one of the two is missing,
// the answer is the stored eigenvalue matrix, or null without it.
DataType* ALSAlg::SolutionSelectTable(AlgResultID* id) {
  RefreshPaddedResults(id);
  Matrix* eigen = storedMatrix(id, "ALSEigenval");
  Matrix* fit = storedMatrix(id, "ALSLackOfFit");
  if (!eigen || !fit) return eigen;
  // With three eigenvalue columns and one of lack of fit, cols is 4 and the loop below fills
  // column 4. These are the four columns GenVarianceColumnNames names for kind 5.
  const ULONG a = eigen->GetCols(), cols = a + fit->GetCols(), rows = fit->GetRows();
  // The table is widened on a copy, so the stored eigenvalues keep their shape.
  auto* table = new Matrix(eigen);
  if (NoMemoryFor(table, kVerbSource)) return nullptr;
  if (!table->Resize(cols, rows)) {
    delete table;
    return nullptr;
  }
  // Matrix columns and rows count from 1.
  for (ULONG r = 1; r <= rows; ++r) table->Set(cols, r, fit->Get(1, r));
  return table;
}

DataType* ALSAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG, ULONG) {
  if (!id) return nullptr;
  // A lambda, so the store is consulted just for the verbs that need the number, 5 to 8.
  auto chosen = [&] { return GetOptimalComponents(id->GetAlgResRootHDtm(), 0); };
  switch (verb) {
    case 0: return SolutionSelectTable(id);
    case 1: return storedMatrix(id, "ALSLoading");
    case 2: return storedMatrix(id, "ALSScore");
    // Verbs 3 and 4 refresh first, so that the stored matrix matches the chosen number even if it
    // changed since the last call.
    case 3: RefreshPaddedResults(id); return storedMatrix(id, "ALSAmountsPadded");
    case 4: RefreshPaddedResults(id); return storedMatrix(id, "ALSProfilesPadded");
    // Verbs 5 to 8 are computed by the engine on request and are not filed with the result, so
    // they give null without an engine.
    case 5: return EngineMatrixAt(id, ALS_MAT_INIT_AMOUNTS, chosen());
    case 6: return EngineMatrixAt(id, ALS_MAT_INIT_PROFILES, chosen());
    case 7: return EngineMatrixAt(id, ALS_MAT_RESIDUALS, chosen());
    case 8: return EngineMatrixAt(id, ALS_MAT_RECONSTRUCTED, chosen());
    case 9: return storedMatrix(id, "ALSPdtXResiduals");
    case 10: return storedMatrix(id, "ALSPdtXReconstructed");
    default: return nullptr;
  }
}

// Answers 1 when the wanted number is in force at the end and 0 when it is not.
ULONG ALSAlg::ForceScriptBestI(AlgResultID* id, ULONG wanted) {
  auto* engine = id ? static_cast<IUALSRun*>(GetEngineObject(id, false)) : nullptr;
  if (!engine) return 0;
  if (wanted == GetOptimalComponents(id->GetAlgResRootHDtm(), 0)) return 1;
  // Asking for the solution makes the engine compute it and take it as its current one.
  Counted<DataType> solution = Counted<DataType>::Hold(EngineMatrixAt(id, ALS_MAT_PROFILES, wanted));
  if (!solution) return 0;
  ULONG current = 0;
  if (FAILED(engine->GetOptimalSources(&current))) return 0;
  // The engine has the last word. If 5 is wanted and it reports 3, neither the store nor the
  // record is touched and the answer is 0.
  const bool taken = current == wanted;
  if (taken) {
    // Store and record are set together, since GetOptimalComponents falls back on the record when
    // the store has no entry.
    SetBestI(id, wanted, nullptr);
    if (ALSResTR* r = recordOf(id->GetBaseRes())) r->SetThingySetting(BYTE(wanted));
  }
  // Done after a refusal too: the request above may have moved the engine, and this asks it for
  // the number that still holds.
  RefreshPaddedResults(id);
  return taken ? 1 : 0;
}

// --- the record's answers ---

MvNames* ALSAlg::GenSourceNames(ULONG n) {
  auto* names = new MvNames(n, 1u);
  if (NoMemoryFor(names, "ALSAlg::GenSourceNames")) return nullptr;
  // The reference taken here goes to the caller along with the list.
  names->AddRef();
  // The longest text is "Source " with ten digits, 17 characters and the zero, so 32 bytes are
  // enough.
  char text[32];
  for (ULONG i = 1; i <= n; ++i) {
    std::snprintf(text, sizeof text, "Source %u", unsigned(i));
    names->Set(i, text);
  }
  return names;
}

MvNames* ALSAlg::GenVarianceColumnNames(ULONG kind, AlgResultID* id) {
  if (kind == 0) return AlgorithmServer::GenVarianceColumnNames(kind, id);
  // Kind 0 is left to the base class, kind 5 is the table of SolutionSelectTable, and other kinds
  // have no names here.
  if (kind != 5) return nullptr;
  auto* names = new MvNames(4u, 1u);
  if (NoMemoryFor(names, "ALSAlg::GenVarianceColumnNames")) return nullptr;
  names->AddRef();
  const char* texts[] = {"Variance", "Percent", "Cumulative", "Lack of Fit"};
  // Names count from 1 and the array from 0, so name 4 is texts[3].
  for (ULONG i = 1; i <= 4; ++i) names->Set(i, texts[i - 1]);
  return names;
}

bool ALSAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                        ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const ULONG xVars = qemGetNumIndepVars();
  // The base check sees the X columns alone, the transform check the full range. With 10 X
  // variables and columns 8 to 12, the base gets 8 to 10 and the transforms 8 to 12; columns 11 to
  // 12 skip the base.
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}

ULONG ALSAlg::GetMaxComponents(BaseRes* result) {
  ALSResTR* r = recordOf(result);
  return r ? r->GetComponents() : 0;
}

SCALING ALSAlg::GetScaling(BaseRes* result) {
  ALSResTR* r = recordOf(result);
  return r ? r->GetScaling() : static_cast<SCALING>(0);
}

ULONG ALSAlg::GetNumIncludedSamples(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  // The count is read after IncludedCountsOf has filled it, which the order of && and ?:
  // guarantees. 0 also stands for a missing result or exclusion set.
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? samples : 0;
}

ULONG ALSAlg::GetNumIncludedXVars(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? xVars : 0;
}

const char* ALSAlg::GetClosureText(BaseRes* result) {
  ALSResTR* r = recordOf(result);
  if (!r) return nullptr;
  // 1 and 2 name the closed side; any other stored value reads as "None".
  const ULONG c = ULONG(r->GetClosureChoice());
  return newText("%s", c == 1 ? "Amounts" : c == 2 ? "Profiles" : "None");
}

const char* ALSAlg::GetInitialEstimatesText(BaseRes* result) {
  ALSResTR* r = recordOf(result);
  if (!r) return nullptr;
  return newText("%s", ULONG(r->GetInitialEstimatesSource()) == 1 ? "from Columns" : "from Rows");
}

const char* ALSAlg::GetUnimodalityText(BaseRes* result) {
  ALSResTR* r = recordOf(result);
  return r ? newText("%s", bothText(r->GetUnimodalityOfAmounts(), r->GetUnimodalityOfProfiles())) : nullptr;
}

const char* ALSAlg::GetNonNegativityText(BaseRes* result) {
  ALSResTR* r = recordOf(result);
  return r ? newText("%s", bothText(r->GetNonNegativityOfAmounts(), r->GetNonNegativityOfProfiles())) : nullptr;
}

const char* ALSAlg::GetConvergenceText(BaseRes* result) {
  ALSResTR* r = recordOf(result);
  // A run that converged before its limit has no convergence value worth showing.
  if (!r || r->GetIterations() != r->GetMaxIterations()) return nullptr;
  return newText("%f (%f)", double(r->GetConvergence()), double(r->GetTolerance()));
}

const char* ALSAlg::GetIterationsText(BaseRes* result) {
  ALSResTR* r = recordOf(result);
  return r ? newText("%u of %u", unsigned(r->GetIterations()), unsigned(r->GetMaxIterations())) : nullptr;
}

MvNames* ALSAlg::GetAlgInfo(AlgContext* context) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "ALSAlg::GetAlgInfo")) return nullptr;
  list->AddRef();
  // Without a context or a result the caller gets an empty list, not null; null is kept for lack
  // of memory.
  const ULONG h = context ? context->hResult : kNoHandle;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  if (!result) return list;
  // A prediction lists its model and source, while a calibration lists its maximum sources and, at
  // the end, its iterations.
  const bool prediction = result->ID_Translate() == 23;
  char line[kStrFieldLimit + 1] = {};
  CJustify(prediction ? "ALS Predict" : "ALS", kTitleWidth, line);
  list->Add(line), list->Add("");
  InfoIncludedSamples(h, list);
  InfoIncludedXVars(h, list);
  InfoPreprocessing(h, list);
  if (prediction) {
    InfoModelName(h, list);
    InfoSourceSet(h, list);
    InfoSourceFile(h, list);
  } else {
    InfoMaxSources(h, list);
  }
  InfoNumSources(h, prediction, list);
  char constraints[kStrShortLimit + 1] = {};
  LJustify("Constraints:", kTitleWidth, constraints);
  list->Add(constraints), list->Add("");
  InfoConstraints(h, list);
  if (!prediction) InfoIterations(h, list);
  return list;
}
