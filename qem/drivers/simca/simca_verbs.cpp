// The SIMCA driver's verbs: the data of its plots and tables, asked from the run server kept in
// the result or taken from the result's items, and the verbs that adjust the plot being updated.
#include <algorithm>
#include <string>

#include "interfaces/algservers/simca.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kVerbSource[] = "SIMCAAlg::DoAlgVerb";

// A copy (count 0, the caller's) of a matrix item, under the class's sub-name when one is given.
Matrix* itemCopy(AlgResultID* id, const char* item, ULONG a) {
  // Class 0 stands for an item directly under the root and is asked without a sub-name; class 2 is
  // asked as "2", the name its folder got at extraction.
  const std::string sub = a ? std::to_string(a) : std::string();
  const char* subName = a ? sub.c_str() : nullptr;
  auto* m =
      id && qemAlgResAvailable(id, item, subName) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, subName)) : nullptr;
  // The copy lets the caller free its answer without touching the item that the result keeps.
  Matrix* copy = m ? new Matrix(m) : nullptr;
  // An item that is absent also returns null, but memory is checked only when there was something
  // to copy, so absence is not reported as a shortage.
  return m && NoMemoryFor(copy, kVerbSource) ? nullptr : copy;
}

// The first column of m as a new one-column matrix; m is let go.
Matrix* firstColumn(Matrix* m) {
  if (!m) return nullptr;
  // The hold frees an unreferenced server answer on return, also when the new matrix cannot be
  // made.
  Counted<Matrix> held = Counted<Matrix>::Hold(m);
  auto* out = new Matrix(1, m->GetRows());
  if (NoMemoryFor(out, kVerbSource)) return nullptr;
  for (ULONG r = 1; r <= m->GetRows(); ++r) out->Set(1, r, m->Get(1, r));
  return out;
}

}  // namespace

Matrix* SIMCAAlg::ServerMatrix(AlgResultID* id, BYTE item, ULONG classIndex, Vector* parameter) {
  ISimcaRun* engine = GetRunEngine(id);
  // The index is tested before it is narrowed, since 256 would turn into 0 and ask for the whole
  // set.
  if (!engine || classIndex > 0xFF) return nullptr;
  return GetRunMatrix(engine, item, static_cast<BYTE>(classIndex), parameter);
}

// Asks for an item of one class at the factor count currently chosen for that class in the result.
// Class 0 is refused because a count belongs to a single class.
Matrix* SIMCAAlg::ServerMatrixChosen(AlgResultID* id, BYTE item, ULONG a) {
  ISimcaRun* engine = GetRunEngine(id);
  if (!engine || a == 0 || a > 0xFF) return nullptr;
  return GetRunMatrixAt(engine, item, static_cast<BYTE>(a), GetOptimalComponents(id->GetAlgResRootHDtm(), a));
}

// Asks for an item that spans the classes, so the class index is 0 and the parameter carries the
// vector of optimal factor counts.
Matrix* SIMCAAlg::ServerMatrixOptimal(AlgResultID* id, BYTE item) {
  Counted<Vector> counts = Counted<Vector>::Hold(GenOptimalFactorsVector(id));
  return counts ? ServerMatrix(id, item, 0, counts.get()) : nullptr;
}

// Gives the self-prediction answer a fixed shape of two columns. A server answer with one column
// gets zeros in the second, and columns after the second are dropped.
Matrix* SIMCAAlg::GenSelfPredClass(AlgResultID* id) {
  if (!id) return nullptr;
  Counted<Matrix> answer = Counted<Matrix>::Hold(ServerMatrixOptimal(id, SIMCA_ITEM_SELF_PREDICTION));
  if (!answer) return nullptr;
  const ULONG rows = answer->GetRows(), cols = std::min<ULONG>(answer->GetCols(), 2);
  auto* out = new Matrix(2, rows);
  if (NoMemoryFor(out, "SIMCAAlg::GenSelfPredClass")) return nullptr;
  for (ULONG r = 1; r <= rows; ++r)
    for (ULONG c = 1; c <= 2; ++c) out->Set(c, r, c <= cols ? answer->Get(c, r) : 0.0f);
  return out;
}

// Puts the preprocessed blocks, which the server keeps per class, back into one matrix in the
// order of the included samples. With classes 1, 2, 1, 2 the samples of class 2 are 2 and 4, so
// rows 1 and 2 of its block go to rows 2 and 4.
Matrix* SIMCAAlg::ComputeXPreprocessed(AlgResultID* id) {
  BaseRes* result = id ? GetAlgResult(id) : nullptr;
  if (!result) return nullptr;
  ULONG xVars = 0, samples = 0;
  if (!IncludedCountsOf(id->GetHXcl(), xVars, samples)) return nullptr;
  // The class variable is the one recorded in the result, not the one active now, which the user
  // may have changed since the run.
  Counted<Vector> classes = Counted<Vector>::Hold(qemGenClassVar(id->GetHXcl(), GetClassVarIndex(result)));
  Counted<Matrix> table = Counted<Matrix>::Hold(classes ? GetSlvClassInfo(classes.get()) : nullptr);
  if (!table) return nullptr;
  Counted<Matrix> out = Counted<Matrix>::Hold(new Matrix(xVars, samples));
  if (NoMemoryFor(out.get(), "SIMCAAlg::ComputeXPreprocessed")) return nullptr;
  for (ULONG i = 1; i <= table->GetRows(); ++i) {
    Counted<Matrix> block = Counted<Matrix>::Hold(ServerMatrix(id, SIMCA_ITEM_PREPROCESSED_X, i, nullptr));
    Counted<Vector> rows = Counted<Vector>::Hold(classes->GenIndicesMatching(table->Get(1, i)));
    // One missing block makes the whole answer null, so a matrix lacking a class is not returned.
    if (!block || !rows) return nullptr;
    // The server's rows are the class's samples in sample order, as the matches are.
    const ULONG n = std::min(block->GetRows(), rows->Size()), m = std::min(block->GetCols(), xVars);
    for (ULONG j = 1; j <= n; ++j) {
      const auto row = static_cast<ULONG>(rows->Get(j));
      // The row test sits in the loop condition, so an index outside the matrix writes nothing.
      for (ULONG c = 1; row >= 1 && row <= samples && c <= m; ++c) out->Set(c, row, block->Get(c, j));
    }
  }
  // Takes the matrix out of its holder with the reference still on it. Letting the holder drop
  // that reference would free the answer.
  Matrix* made = out.Release();
  made->DecRef();  // handed over with no reference, as every verb's answer
  return made;
}

// Replaces the axis names of the plot being updated. A null argument leaves that axis as it is,
// and false means only that there is no view.
bool SIMCAAlg::NamePlotForUpdate(MvNames* x, MvNames* y) {
  ViewInfo* view = qemPDViewInfo();
  if (!view) return false;
  if (x) view->AxisNamesXShareContents(x);
  if (y) view->AxisNamesYShareContents(y);
  return true;
}

// Maps a verb number to its data. The argument a is the class for the verbs that work on one class
// and is ignored by those that cover the set. Null means that the data is not available.
DataType* SIMCAAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG a, ULONG) {
  if (!id) return nullptr;
  auto chosen = [&](BYTE item) { return ServerMatrixChosen(id, item, a); };
  auto optimal = [&](BYTE item) { return ServerMatrixOptimal(id, item); };
  switch (verb) {
    case 0: return chosen(SIMCA_ITEM_EIGENVALUES);
    case 1: return chosen(SIMCA_ITEM_SCORES);
    case 2: return chosen(SIMCA_ITEM_X_RESIDUALS);
    // Only the first column of this answer is plotted, so the rest is cut off here.
    case 3: return firstColumn(chosen(SIMCA_ITEM_MODELING_POWER));
    case 4: return chosen(SIMCA_ITEM_OUTLIER_DIAGNOSTICS);
    case 5: return optimal(SIMCA_ITEM_INTERCLASS_RESIDUALS);
    case 6: return optimal(SIMCA_ITEM_INTERCLASS_DISTANCES);
    case 7: return optimal(SIMCA_ITEM_DISCRIMINATING_POWER);
    case 8: return optimal(SIMCA_ITEM_TOTAL_MODELING_POWER);
    case 9: return ComputeXPreprocessed(id);
    case 10: return itemCopy(id, "V", a);
    case 11: return ServerMatrix(id, SIMCA_ITEM_GLOBAL_SCORES, 0, nullptr);
    case 12:
    case 13:
    case 14:
    case 16:
    case 19: return PlotDescVerb(id, verb, a);
    case 15: return optimal(SIMCA_ITEM_MISCLASSIFIED);
    case 17: return chosen(SIMCA_ITEM_X_RECONSTRUCTED);
    case 18: return optimal(SIMCA_ITEM_DISTANCES);
    case 20: return GenSelfPredClass(id);
    case 21: return itemCopy(id, "DistanceClassPredict", 0);
    case 22: return itemCopy(id, "ProbMatrix", 0);
    case 23: return itemCopy(id, "DistanceMatrix", 0);
    case 24: return itemCopy(id, "PdtGlobalPCAScores", 0);
    case 25: {
      // Here a missing item gives a matrix of one cell instead of null, so the caller still gets
      // something to show.
      if (Matrix* m = itemCopy(id, "PdtMisclassifications", 0)) return m;
      auto* empty = new Matrix(1, 1);
      return NoMemoryFor(empty, kVerbSource) ? nullptr : empty;
    }
    case 26: return itemCopy(id, "Scores", a);
    case 27: return itemCopy(id, "PredXRes", a);
    case 28: return itemCopy(id, "PredXRecon", a);
    default: return nullptr;
  }
}
