// The verbs of a factor regression with a driver table (plot data on demand, builders 0 to 28),
// the prediction tables they assemble, the outlier-threshold lines and the factor count a script
// chooses.
#include <new>
#include <string>
#include <vector>

#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Answers a verb number with a new object, taken from a stored item, the run server or the
// prediction server, or assembled from several of their items. RegressionVerb is the entry: it
// picks the item number from the driver table and, for most server items, first asks for the Y's
// optimal factor count. Ys are numbered from 1 throughout, and null means there is nothing to
// show. Verbs that only prepare a plot change the plot state and answer a Ulong of 1 instead of
// data. ForceBestFactors stands apart, since it changes the stored factor choice.
constexpr ULONG kErrorAnalysisRows = 8;

// A copy (count 0, the caller's) of Y y's stored matrix, as every verb answers; null when missing.
Matrix* storedCopy(AlgResultID* id, const char* item, ULONG y, const std::string& source) {
  const std::string sub = std::to_string(y);
  // The availability test comes first, so a missing item or a null id ends in null without a
  // fetch.
  auto* m = id && qemAlgResAvailable(id, item, sub.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, sub.c_str()))
                                                            : nullptr;
  Matrix* copy = m ? new Matrix(m) : nullptr;
  // Testing m first keeps a missing item from being reported as a lack of memory.
  return m && NoMemoryFor(copy, source.c_str()) ? nullptr : copy;
}

// Unlike storedCopy this hands out the stored matrix itself: callers read from it at once and must
// not change or release it.
Matrix* stored(AlgResultID* id, const char* item, ULONG y) {
  const std::string sub = std::to_string(y);
  return id && qemAlgResAvailable(id, item, sub.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, sub.c_str()))
                                                         : nullptr;
}

// Column 1 of m as a new vector of its own.
Vector* firstColumn(Matrix* m, const std::string& source) {
  // Matrix access takes the column first, then the row, so Get(1, r) walks down column 1. A null
  // matrix is accepted, which lets callers pass on a failed fetch unchecked.
  if (!m || m->GetCols() < 1) return nullptr;
  auto* v = new Vector(m->GetRows(), 0);
  if (NoMemoryFor(v, source.c_str())) return nullptr;
  for (ULONG r = 1; r <= m->GetRows(); ++r) v->Set(r, m->Get(1, r));
  return v;
}

// The answer of verbs that have done their work but have no data to return.
DataType* one(const std::string& source) {
  auto* u = new Ulong(1);
  return NoMemoryFor(u, source.c_str()) ? nullptr : u;
}

}  // namespace

// The server counts Ys from 0, so Y 1 is asked for as 0. Y 0 is refused, as the unsigned
// subtraction would otherwise wrap to the largest ULONG.
DataType* FactorBasedReg::RunItemAt(AlgResultID* id, ULONG which, ULONG y, ULONG count) {
  IUnknown* server = GetEngineObject(id, false);
  return server && y ? RunServerItem(*Table().servers, server, which, y - 1, count) : nullptr;
}

// The stored copy spares a call on the server, which is asked only when no copy could be made.
DataType* FactorBasedReg::StoredOrRun(AlgResultID* id, const char* item, ULONG which, ULONG y, ULONG count) {
  if (Matrix* copy = storedCopy(id, item, y, SourceOf("DoAlgVerb"))) return copy;
  return RunItemAt(id, which, y, count);
}

DataType* FactorBasedReg::OutlierLinesVerb(AlgResultID* id, ULONG y, bool prediction) {
  RefLineTable* lines = GenOutlierThresholdLines(id, y, prediction);
  // Once the plot stack accepts the table it is no longer ours; a refused one must be deleted
  // here.
  if (lines && !qemPDStackSetRefLines(lines)) delete lines;
  // A prediction without threshold lines still answers 1, while a run without them answers null.
  return lines || prediction ? one(SourceOf("DoAlgVerb")) : nullptr;
}

// For the verbs of a single Y, a is the Y number; b is used by the contribution verbs alone, as
// their factor count.
DataType* FactorBasedReg::RegressionVerb(ULONG verb, AlgResultID* id, ULONG a, ULONG b) {
  if (!id) return nullptr;
  const FactorRegRunItems& items = Table().items;
  const FactorRegPdtItems& pdt = Table().pdtItems;
  const std::string source = SourceOf("DoAlgVerb");
  // Being a lambda, the lookup is made just in the cases that call it, not for verbs that ignore
  // the factor count.
  auto factors = [&] { return GetOptimalFactors(id, a); };
  switch (verb) {
    case kBuildFacSel: return RunItemAt(id, items.factorSelect, a, factors());
    case kBuildYFit: return RunItemAt(id, items.yFit, a, factors());
    case kBuildOutD: return RunItemAt(id, items.outlierDiagnostics, a, factors());
    case kBuildXRes: return RunItemAt(id, items.xResiduals, a, factors());
    case kBuildRegression: return RunItemAt(id, items.regression, a, factors());
    case kBuildXReconstructed: return RunItemAt(id, items.xReconstructed, a, factors());
    case kBuildCorrelationSpectrum: return RunItemAt(id, items.correlation, a, factors());
    // The preprocessed X is requested under Y 1 whatever a holds, because RunItemAt refuses Y 0.
    case kFetchXPreprocessed: return RunItemAt(id, items.preprocessedX, 1, 0);
    case kFetchXScores: return storedCopy(id, "Score", a, source);
    case kBuildYFitPlotDesc: return one(source);
    case kBuildOutDPlotDesc: return OutlierLinesVerb(id, a, false);
    case kGetLoadings: return storedCopy(id, "V", a, source);
    case kBuildPdtSE: factors(); return storedCopy(id, "Factor Select", a, source);
    case kBuildPdtErrorAnalysis: return GenPdtErrorAnalysis(id);
    case kBuildPdtYPredAll: return GenPdtYPredAll(id);
    // The names go into the plot state; the values themselves come from the verb before.
    case kBuildPdtYPredAllPlotDesc: SetPdtYPredictionsNames(id); return one(source);
    case kBuildPdtXRes: return GetPdtItem(id, pdt.xResiduals, a, factors());
    case kBuildPdtXRecon: return GetPdtItem(id, pdt.xReconstructed, a, factors());
    case kBuildPdtOutD: return GetPdtItem(id, pdt.outlierDiagnostics, a, factors());
    case kBuildPdtOutDPlotDesc: return OutlierLinesVerb(id, a, true);
    case kBuildPdtYFit: return GetPdtItem(id, pdt.yFit, a, factors());
    case kBuildPdtScores: return storedCopy(id, "Projected Scores", a, source);
    // The caller's b is used here in place of the optimal count, so contributions can be shown for
    // other numbers of factors.
    case kBuildContributionScores: return GetContributionScores(id, a, b, false);
    case kBuildPdtContributionScores: return GetContributionScores(id, a, b, true);
    case kComputeXosc: return StoredOrRun(id, "DOSCcorrectedX", items.xOsc, a, 0);
    // Same order as StoredOrRun, but the fallback is the prediction server.
    case kComputePdtXosc:
      if (Matrix* copy = storedCopy(id, "DOSCcorrectedX", a, source)) return copy;
      return GetPdtItem(id, pdt.xOsc, a, 0);
    // 7, 9, 16 give nothing, as do those past 28 (a subclass's own).
    default: return nullptr;
  }
}

// Builds one column per matched Y: eight rows from the prediction server, then the model's
// residual ESS as the ninth. One missing server item gives up the whole table.
Matrix* FactorBasedReg::GenPdtErrorAnalysis(AlgResultID* id) {
  const std::string source = SourceOf("DoAlgVerb");
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  const ULONG n = GetNumSubModels(result);
  auto* match = qemAlgResAvailable(id, "YVar Name Match", nullptr)
                    ? dynamic_cast<Vector*>(qemGetAlgResult(id, "YVar Name Match", nullptr))
                    : nullptr;
  std::vector<ULONG> matched;
  // Nonzero entries mark the matched Ys, so a match of 1, 0, 1 gives columns for Y 1 and Y 3.
  // Without a match vector the table has no columns.
  for (ULONG j = 1; match && j <= n && j <= match->Size(); ++j)
    if (match->Get(j) != 0) matched.push_back(j);
  auto* table = new Matrix(ULONG(matched.size()), kErrorAnalysisRows + 1);
  if (NoMemoryFor(table, source.c_str())) return nullptr;
  // Holding the table frees it on the early return in the loop.
  Counted<Matrix> held = Counted<Matrix>::Hold(table);
  for (ULONG c = 1; c <= matched.size(); ++c) {
    // c is the table's column and j the Y's own number; server and stored items must be asked for
    // with j.
    const ULONG j = matched[c - 1], f = GetOptimalFactors(id, j);
    Counted<Matrix> item = Counted<Matrix>::Hold(GetPdtItem(id, Table().pdtItems.errorAnalysis, j, f));
    if (!item) return nullptr;
    for (ULONG r = 1; r <= kErrorAnalysisRows && r <= item->GetRows(); ++r) table->Set(c, r, item->Get(1, r));
    Matrix* ess = stored(id, "Model Residual ESS Vector", j);
    // The ESS matrix has a row per factor count, so f = 3 reads row 3; a missing matrix or a count
    // outside it gives 0.
    table->Set(c, kErrorAnalysisRows + 1, ess && f >= 1 && f <= ess->GetRows() ? ess->Get(1, f) : 0.0f);
  }
  held.Release()->DecRef();  // handed out new, as the verbs answer
  return table;
}

// Puts each Y's predictions at its optimal factor count into one column: 2 Ys and 30 included
// samples give 2 columns and 30 rows. A single missing prediction gives null instead of a partly
// filled table.
Matrix* FactorBasedReg::GenPdtYPredAll(AlgResultID* id) {
  const std::string source = SourceOf("DoAlgVerb");
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  const ULONG n = GetNumSubModels(result);
  // The names serve only to count the included samples, which fixes the number of rows.
  Counted<MvNames> names = Counted<MvNames>::Hold(id ? qemGenInclSampleNames(id->GetHXcl()) : nullptr);
  const ULONG samples = names ? names->Size() : 0;
  auto* table = new Matrix(n, samples);
  if (NoMemoryFor(table, source.c_str())) return nullptr;
  Counted<Matrix> held = Counted<Matrix>::Hold(table);
  for (ULONG i = 1; i <= n; ++i) {
    const ULONG f = GetOptimalFactors(id, i);
    Counted<Matrix> item = Counted<Matrix>::Hold(GetPdtItem(id, Table().pdtItems.predictedY, i, f));
    if (!item) return nullptr;
    // Both bounds are needed, as the server's item may have another number of rows than the table.
    for (ULONG r = 1; r <= samples && r <= item->GetRows(); ++r) table->Set(i, r, item->Get(1, r));
  }
  held.Release()->DecRef();  // handed out new, as the verbs answer
  return table;
}

Matrix* FactorBasedReg::GetContributionScores(AlgResultID* id, ULONG y, ULONG a, bool prediction) {
  if (prediction) return GetPdtItem(id, Table().pdtItems.contributionScores, y, a);
  // The cast is unchecked, so the driver table's contributionScores must number an item that comes
  // as a Matrix; null passes through.
  return static_cast<Matrix*>(RunItemAt(id, Table().items.contributionScores, y, a));
}

// Collects the thresholds for the optimal factor count in one vector, whatever their source.
// Server items hold them down column 1, while the stored table has a row per factor count and a
// column per threshold.
RefLineTable* FactorBasedReg::RegressionThresholdLines(AlgResultID* id, ULONG y, bool prediction) {
  if (!id || !y) return nullptr;
  const std::string source = SourceOf("DoAlgVerb");
  const ULONG f = GetOptimalFactors(id, y);
  Counted<Vector> values;
  if (prediction) {
    Counted<Matrix> item = Counted<Matrix>::Hold(GetPdtItem(id, Table().pdtItems.outlierThresholds, y, f));
    values = Counted<Vector>::Hold(firstColumn(item.get(), source));
  } else if (Matrix* table = Table().storedThresholds ? stored(id, "OutlierDiagThresholds", y) : nullptr) {
    // A count outside the stored table gives no lines; the run server is not tried in that case.
    if (f < 1 || f > table->GetRows()) return nullptr;
    values = Counted<Vector>::Hold(new Vector(table->GetCols(), 0));
    if (values)
      for (ULONG c = 1; c <= table->GetCols(); ++c) values->Set(c, table->Get(c, f));
  } else {
    Counted<Matrix> item = Counted<Matrix>::Hold(static_cast<Matrix*>(RunItemAt(id, Table().items.outlierThresholds, y, f)));
    values = Counted<Vector>::Hold(firstColumn(item.get(), source));
  }
  if (!values) return nullptr;
  // The nothrow form gives null on failure, which the NoMemoryFor test relies on.
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, SourceOf("GenOutlierThresholdLines").c_str())) return nullptr;
  AddOutlierThresholdLines(lines, values.get(), prediction);
  return lines;
}

// Works on Y 1 alone and answers 1 when the count is already the best or has been taken over, else
// 0.
ULONG FactorBasedReg::ForceBestFactors(AlgResultID* id, ULONG factors) {
  if (!id) return 0;
  if (factors == GetOptimalFactors(id, 1)) return 1;
  // The matrix is not read. It is requested with the wanted count, and the server's own optimal
  // factors are then checked for that count.
  Counted<Matrix> select = Counted<Matrix>::Hold(static_cast<Matrix*>(RunItemAt(id, Table().items.factorSelect, 1, factors)));
  if (!select) return 0;
  // A matrix above implies that the server was there, as RunItemAt gives null without one.
  IUnknown* server = GetEngineObject(id, false);
  Counted<Vector> best = Counted<Vector>::Hold(RunOptimalFactors(*Table().servers, server));
  if (!best || best->Size() < 1 || ULONG(best->Get(1)) != factors) return 0;
  // Reached only after the server's count agrees, so a failed attempt leaves the stored choice
  // alone. The count is set both through SetBestI and on sub-result "1"; keep the two together.
  SetBestI(id, factors, "1");
  if (auto* sub = dynamic_cast<BaseRes*>(qemGetAlgResult(id, "1", nullptr))) sub->ThingySetting_Set(factors);
  return 1;
}
