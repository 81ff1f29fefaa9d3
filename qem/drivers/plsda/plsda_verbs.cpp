// The PLS-DA driver's verbs (plot data on demand), its class tables and the outlier-threshold
// lines.
#include <string>

#include "interfaces/algservers/pls.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/plsda/plsda_alg.h"
#include "qem/workspace/result_functions.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kVerbSource[] = "PLSDAalg::DoAlgVerb";

// Builders 29 to 36; 0 to 28 are the shared ones.
enum OwnVerb : ULONG {
  kGetNipalsScores = 29, kGetNipalsLoadings, kBuildClassPredicted, kBuildClassPredictedPlotDesc,
  kBuildMisclassification, kBuildPdtClassPredicted, kBuildPdtClassPredictedPlotDesc, kBuildPdtMisclassification
};

// A copy (count 0, the caller's) of a stored matrix of class cls (0: the root); null when missing.
Matrix* storedCopy(AlgResultID* id, const char* item, ULONG cls) {
  const std::string digits = std::to_string(cls);
  const char* sub = cls ? digits.c_str() : nullptr;
  auto* m = id && qemAlgResAvailable(id, item, sub) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, sub)) : nullptr;
  Matrix* copy = m ? new Matrix(m) : nullptr;
  return m && NoMemoryFor(copy, kVerbSource) ? nullptr : copy;
}

// A class table of a run or prediction server with one factor count per class.
template <class Server>
Matrix* classTableOf(Server* server, ULONG which, Vector* factors) {
  if (!server) return nullptr;
  SAFEARRAY* counts = factors ? GenSAFromDatatype(factors, DT_Vector) : nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = server->GetClassTable(static_cast<BYTE>(which), counts, &cols, &rows, &values);
  if (counts) SafeArrayDestroy(counts);
  if (FAILED(hr)) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  DataType* made = values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return static_cast<Matrix*>(made);
}

}  // namespace

// The verbs of a PLS-DA result are those of a PLS one, but for its own tables and these.
DataType* PLSDAalg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG a, ULONG b) {
  if (!id) return nullptr;
  auto factors = [&] { return GetOptimalFactors(id, a); };
  switch (verb) {
    case kFetchXPreprocessed:
      if (Matrix* copy = storedCopy(id, "PreprocessedX", 0)) return copy;
      break;
    case kBuildPdtErrorAnalysis: return nullptr;  // classes are not measured Ys
    case kBuildPdtYPredAll: return GenPdtYPredAll(id);
    case kGetNipalsScores: return StoredOrRun(id, "Scores Nipals", PLS_MAT_NIPALS_SCORES, a, factors());
    case kGetNipalsLoadings: return StoredOrRun(id, "Loading Nipals", PLS_MAT_NIPALS_LOADINGS, a, factors());
    case kBuildClassPredicted: return GenClassPredicted(id, false);
    case kBuildMisclassification: return GenMisclassification(id, false);
    case kBuildPdtClassPredicted: return GenClassPredicted(id, true);
    case kBuildPdtMisclassification: return GenMisclassification(id, true);
    default: break;  // 32, 35 and unknown verbs give nothing there
  }
  return RegressionVerb(verb, id, a, b);
}

Matrix* PLSDAalg::ClassTable(AlgResultID* id, bool prediction, bool misclassification) {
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

// The lines come from the servers, never from the stored thresholds.
RefLineTable* PLSDAalg::GenOutlierThresholdLines(AlgResultID* id, ULONG cls, bool prediction) {
  return RegressionThresholdLines(id, cls, prediction);
}
