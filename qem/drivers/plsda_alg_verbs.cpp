// The PLS-DA driver's verbs (plot data on demand), its class tables and the outlier-threshold
// lines.
#include <new>
#include <string>

#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/pls.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/calib_run_items.h"
#include "qem/drivers/plsda_alg.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Turns a verb number into the data of one plot. DoAlgVerb looks up the chosen factor count where
// a verb needs it, then takes a copy of a stored matrix, asks the run server for an item, or asks
// GetPdtItem for one of a prediction. Verbs that just prepare a plot answer with a Ulong of 1, and
// null means no data. The class tables cover all classes in one call, so they send a vector of
// factor counts, one for each class, instead of a single count.
constexpr char kVerbSource[] = "PLSDAalg::DoAlgVerb";

// The values are the verb numbers DoAlgVerb receives, so the order is fixed. The first thirty
// match the builder names in the factor regression base by position: kGetNipalsScores is 29 here
// and "GetNipalsScores" stands at index 29 there. A new verb belongs at the end.
enum Verb : ULONG {
  kBuildFacSel, kBuildYFit, kBuildOutD, kBuildXRes, kBuildRegression, kBuildXReconstructed,
  kBuildCorrelationSpectrum, kBuildModRes, kFetchXPreprocessed, kFetchPdtXPreprocessed, kFetchXScores,
  kBuildYFitPlotDesc, kBuildOutDPlotDesc, kGetLoadings, kBuildPdtSE, kBuildPdtErrorAnalysis,
  kBuildPdtErrorAnalysisPlotDesc, kBuildPdtYPredAll, kBuildPdtYPredAllPlotDesc, kBuildPdtXRes, kBuildPdtXRecon,
  kBuildPdtOutD, kBuildPdtOutDPlotDesc, kBuildPdtYFit, kBuildPdtScores, kBuildContributionScores,
  kBuildPdtContributionScores, kComputeXosc, kComputePdtXosc, kGetNipalsScores, kGetNipalsLoadings,
  kBuildClassPredicted, kBuildClassPredictedPlotDesc, kBuildMisclassification, kBuildPdtClassPredicted,
  kBuildPdtClassPredictedPlotDesc, kBuildPdtMisclassification
};

// Prediction-server items the verbs ask.
enum PdtItem : ULONG {
  kPdtOutlierDiagnostics = 2, kPdtOutlierThresholds = 3, kPdtYFit = 4, kPdtXResiduals = 5,
  kPdtXReconstructed = 6, kPdtXOsc = 7, kPdtContributionScores = 8
};

// A copy (count 0, the caller's) of a stored matrix of class cls (0: the root); null when missing.
Matrix* storedCopy(AlgResultID* id, const char* item, ULONG cls) {
  const std::string digits = std::to_string(cls);
  const char* sub = cls ? digits.c_str() : nullptr;
  auto* m = id && qemAlgResAvailable(id, item, sub) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, sub)) : nullptr;
  // The copy keeps a caller's changes and its release away from the result's own matrix. A missing
  // item gives null without reaching the memory check, so that check speaks for a failed
  // allocation alone.
  Matrix* copy = m ? new Matrix(m) : nullptr;
  return m && NoMemoryFor(copy, kVerbSource) ? nullptr : copy;
}

// The answer of a verb that has no table to give: a non-null value tells the caller that it was
// carried out.
DataType* one() {
  auto* u = new Ulong(1);
  return NoMemoryFor(u, kVerbSource) ? nullptr : u;
}

// A class table of a run or prediction server with one factor count per class.
template <class Server>
Matrix* classTableOf(Server* server, ULONG which, Vector* factors) {
  if (!server) return nullptr;
  // The server wants the factor counts as an array, made here and destroyed straight after the
  // call, before the outcome is looked at, so that neither path leaks it. Without a vector the
  // server gets null.
  SAFEARRAY* counts = factors ? GenSAFromDatatype(factors, DT_Vector) : nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = server->GetClassTable(calibrun::AsByte(which), counts, &cols, &rows, &values);
  if (counts) SafeArrayDestroy(counts);
  if (FAILED(hr)) {
    // A server may have filled the array before it failed, and nobody else would free it.
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Matrix*>(calibrun::FromArray(values, DT_Matrix, cols, rows));
}

}  // namespace

// Classes count from 1 in the driver and from 0 in the server, so class 3 is asked for as 2. Class
// 0 is turned away first, because the unsigned subtraction would wrap to a huge index.
DataType* PLSDAalg::RunItemAt(AlgResultID* id, ULONG which, ULONG cls, ULONG count) {
  auto* server = static_cast<IUPLSDARun*>(GetEngineObject(id, false));
  return server && cls ? GetRunItem(server, which, cls - 1, count) : nullptr;
}

// A stored matrix wins over the server, so an item kept with the result is returned as it was
// saved and the engine object is not needed for it.
DataType* PLSDAalg::StoredOrRun(AlgResultID* id, const char* item, ULONG which, ULONG cls, ULONG count) {
  if (Matrix* copy = storedCopy(id, item, cls)) return copy;
  return RunItemAt(id, which, cls, count);
}

DataType* PLSDAalg::OutlierLinesVerb(AlgResultID* id, ULONG cls, bool prediction) {
  RefLineTable* lines = GenOutlierThresholdLines(id, cls, prediction);
  // The plot stack takes the table over when it accepts it; a refused one is still owned here and
  // has to be deleted.
  if (lines && !qemPDStackSetRefLines(lines)) delete lines;
  // A fit without threshold lines answers null, while a prediction answers 1 with or without them.
  return lines || prediction ? one() : nullptr;
}

DataType* PLSDAalg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG a, ULONG b) {
  if (!id) return nullptr;
  // A lambda, so that the count is looked up just for the verbs that use it; the lookup also
  // writes the count into the class's sub-result.
  auto factors = [&] { return GetOptimalFactors(id, a); };
  switch (verb) {
    case kBuildFacSel: return RunItemAt(id, PLS_MAT_FACTOR_SELECT, a, factors());
    case kBuildYFit: return RunItemAt(id, PLS_MAT_Y_FIT, a, factors());
    case kBuildOutD: return RunItemAt(id, PLS_MAT_OUTLIER_DIAGNOSTICS, a, factors());
    case kBuildXRes: return RunItemAt(id, PLS_MAT_X_RESIDUALS, a, factors());
    case kBuildRegression: return RunItemAt(id, PLS_MAT_REGRESSION, a, factors());
    case kBuildXReconstructed: return RunItemAt(id, PLS_MAT_X_RECONSTRUCTED, a, factors());
    case kBuildCorrelationSpectrum: return RunItemAt(id, PLS_MAT_CORRELATION, a, factors());
    case kFetchXPreprocessed:
      if (Matrix* copy = storedCopy(id, "PreprocessedX", 0)) return copy;
      // Preprocessed X is asked for under class 1, since RunItemAt refuses class 0, and with a
      // factor count of 0.
      return RunItemAt(id, PLS_MAT_PREPROCESSED_X, 1, 0);
    case kFetchXScores: return storedCopy(id, "Score", a);
    case kBuildYFitPlotDesc: return one();
    case kBuildOutDPlotDesc: return OutlierLinesVerb(id, a, false);
    case kGetLoadings: return storedCopy(id, "V", a);
    // The count itself is dropped here. The call is made for its side effect: GetOptimalComponents
    // brings the sub-result's record up to date with the chosen count.
    case kBuildPdtSE: factors(); return storedCopy(id, "Factor Select", a);
    case kBuildPdtYPredAll: return GenPdtYPredAll(id);
    case kBuildPdtYPredAllPlotDesc: SetPdtYPredictionsNames(id); return one();
    case kBuildPdtXRes: return GetPdtItem(id, kPdtXResiduals, a, factors());
    case kBuildPdtXRecon: return GetPdtItem(id, kPdtXReconstructed, a, factors());
    case kBuildPdtOutD: return GetPdtItem(id, kPdtOutlierDiagnostics, a, factors());
    case kBuildPdtOutDPlotDesc: return OutlierLinesVerb(id, a, true);
    case kBuildPdtYFit: return GetPdtItem(id, kPdtYFit, a, factors());
    case kBuildPdtScores: return storedCopy(id, "Projected Scores", a);
    // The contribution verbs take the factor count from the caller's second argument instead of
    // the stored choice.
    case kBuildContributionScores: return RunItemAt(id, PLS_MAT_CONTRIBUTION_SCORES, a, b);
    case kBuildPdtContributionScores: return GetPdtItem(id, kPdtContributionScores, a, b);
    case kComputeXosc: return StoredOrRun(id, "DOSCcorrectedX", PLS_MAT_X_OSC, a, 0);
    case kComputePdtXosc:
      if (Matrix* copy = storedCopy(id, "DOSCcorrectedX", a)) return copy;
      return GetPdtItem(id, kPdtXOsc, a, 0);
    case kGetNipalsScores: return StoredOrRun(id, "Scores Nipals", PLS_MAT_NIPALS_SCORES, a, factors());
    case kGetNipalsLoadings: return StoredOrRun(id, "Loading Nipals", PLS_MAT_NIPALS_LOADINGS, a, factors());
    case kBuildClassPredicted: return GenClassPredicted(id, false);
    case kBuildMisclassification: return GenMisclassification(id, false);
    case kBuildPdtClassPredicted: return GenClassPredicted(id, true);
    case kBuildPdtMisclassification: return GenMisclassification(id, true);
    default: return nullptr;  // 7, 9, 15, 16, 32, 35 and unknown verbs give nothing
  }
}

Matrix* PLSDAalg::ClassTable(AlgResultID* id, bool prediction, bool misclassification) {
  // Each class may have its own chosen count, so the table request carries them all. Held here,
  // the vector outlives the server call and is let go on return.
  Counted<Vector> factors = Counted<Vector>::Hold(GenOptimalFactorsVector(id));
  if (prediction)
    return classTableOf(static_cast<IUPLSDAPredict*>(GetEngineObject(id, true)),
                        misclassification ? PLSDA_PDT_MISCLASSIFICATION : PLSDA_PDT_CLASS_PREDICTED, factors.get());
  return classTableOf(static_cast<IUPLSDARun*>(GetEngineObject(id, false)),
                      misclassification ? PLSDA_TABLE_MISCLASSIFICATION : PLSDA_TABLE_CLASS_PREDICTED, factors.get());
}

Matrix* PLSDAalg::GenClassPredicted(AlgResultID* id, bool prediction) {
  if (!id) return nullptr;
  Counted<Matrix> answer = Counted<Matrix>::Hold(ClassTable(id, prediction, false));
  const ULONG rows = answer ? answer->GetRows() : 0;
  // The table has two columns whatever the server gives, and without an answer it has no rows, so
  // callers get an empty table and not null. Matrix takes the column before the row, both here and
  // in Set and Get.
  auto* table = new Matrix(2, rows);
  if (NoMemoryFor(table, kVerbSource)) return nullptr;
  // A server that names only the best class leaves NextBest at 0.
  for (ULONG c = 1; answer && c <= 2 && c <= answer->GetCols(); ++c)
    for (ULONG r = 1; r <= rows; ++r) table->Set(c, r, answer->Get(c, r));
  return table;
}

Matrix* PLSDAalg::GenMisclassification(AlgResultID* id, bool prediction) {
  return id ? ClassTable(id, prediction, true) : nullptr;
}

RefLineTable* PLSDAalg::GenOutlierThresholdLines(AlgResultID* id, ULONG cls, bool prediction) {
  if (!id || !cls) return nullptr;
  // Thresholds belong to one factor count, so the lines are made for the class's chosen one and
  // must be asked for again when that choice changes.
  const ULONG f = GetOptimalFactors(id, cls);
  Counted<Matrix> item = Counted<Matrix>::Hold(
      prediction ? GetPdtItem(id, kPdtOutlierThresholds, cls, f)
                 : static_cast<Matrix*>(RunItemAt(id, PLS_MAT_OUTLIER_THRESHOLDS, cls, f)));
  Counted<Vector> values = Counted<Vector>::Hold(calibrun::FirstColumn(item.get(), kVerbSource));
  if (!values) return nullptr;
  // From here the table belongs to the caller, as OutlierLinesVerb shows by passing it to the plot
  // stack or deleting it.
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, "PLSDAalg::GenOutlierThresholdLines")) return nullptr;
  AddOutlierThresholdLines(lines, values.get(), prediction);
  return lines;
}
