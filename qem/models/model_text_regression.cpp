// The PCR and PLS text models (*.MDL plain, *.MD2 enhanced), put together from the shared pieces.
#include <cstdio>
#include <vector>

#include "qem/models/pcr_model.h"
#include "qem/models/pls_model.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr int kPrecision = 5;
// Close to the largest float (about 3.4e38), so it can be printed like a number: 1.00000e+38.
constexpr float kMissing = 1e38f;

// Entry k (from 1) of column 1, or the missing value.
float entry(Matrix* m, ULONG k) {
  // A factor count of 0, one past the last row, or a null matrix falls back to the missing value
  // instead of reading out of range.
  return m && k >= 1 && k <= m->GetRows() && m->GetCols() >= 1 ? m->Get(1, k) : kMissing;
}

void header(CalModel* m, FILE* f, const char* method) {
  std::fprintf(f, "Calibration Method: %s\n", method);
  const char* source = m->GetModelBase()->GetSourceFile();
  if (source) std::fprintf(f, "Original data file: %s\n", source);
  std::fprintf(f, "Number of dependent variables: %d\n", static_cast<int>(m->GetDpVarTotal()));
  std::fprintf(f, "Number of variables: %d\n", static_cast<int>(m->GetXVarsTotal()));
}

// The X vectors are spread over all variables, with 0 and 1 as neutral fills for the excluded
// ones. The Y vectors have no exclusions to fill and are written as they are. A vector that is
// null leaves its line out.
void offsetsAndFactors(CalModel* m, FILE* f) {
  if (Vector* v = m->GetMeansX()) std::fputs("X-Offset: ", f), m->WriteXVector(f, v, 0.0f, false);
  if (Vector* v = m->GetNormsX()) std::fputs("X-Factor: ", f), m->WriteXVector(f, v, 1.0f, false);
  if (Vector* v = m->GetMeansY()) std::fputs("Y-Offset: ", f), m->WriteEntireVector(f, v, false);
  if (Vector* v = m->GetNormsY()) std::fputs("Y-Factor: ", f), m->WriteEntireVector(f, v, false);
}

// The lines every Y starts with, up to the standard error.
void yHead(CalModel* m, FILE* f, ULONG i, ULONG k) {
  // Y indexes count from 0 here, but sub-result names from 1, hence i + 1.
  const char* name = m->GetSubResultName(i + 1);
  std::fprintf(f, "Dependent variable: %s\n", name ? name : "");
  std::fprintf(f, "Range:  %.*e to %.*e\n", kPrecision, m->GetYMinLimit(i), kPrecision, m->GetYMaxLimit(i));
  std::fprintf(f, "Optimal number of components: %d\n", static_cast<int>(k));
  std::fprintf(f, "Standard error: %.*e\n", kPrecision, entry(m->GetStdErrorVec(i), k));
}

// Computes the coefficients from the first k factors of Y number i and writes column 1 of the
// result. It returns false before printing the label when they can't be computed, so the caller
// has to stop with the file incomplete.
bool regressionVector(CalModel* m, FILE* f, ULONG i, ULONG k) {
  Matrix* b = MvModel::CalcRegression(k, m->GetS(i), m->GetV(i), m->GetUY(i));
  if (!b) return false;
  Vector* first = new Vector(b, 1);
  if (first) first->AddRef();
  std::fputs("Regression vector: ", f);
  // A coefficient of 0 at the excluded variables keeps them from adding anything to a prediction.
  m->WriteXVector(f, first, 0.0f, false);
  if (first) first->Release();
  // CalcRegression hands over one reference, which ends here, apart from the one on the column
  // vector.
  b->Release();
  return true;
}

// Column j of a matrix as its own vector, written over all X variables with fill 0.
void columnLine(CalModel* m, FILE* f, Matrix* from, ULONG j) {
  Vector* column = from && j <= from->GetCols() ? new Vector(from, j) : nullptr;
  if (column) column->AddRef();
  m->WriteXVector(f, column, 0.0f, false);
  if (column) column->Release();
}

// Means of the first k score columns, and the inverse of their covariance (n - 1), row by row.
bool scoreStatistics(Matrix* scores, ULONG k, std::vector<double>& means, Matrix*& inverse) {
  ULONG n = scores ? scores->GetRows() : 0;
  // Two samples are the least that work, because the covariance divides by n - 1. Refusing here
  // leaves the caller's inverse pointer as it was, so it should start as null.
  if (!scores || k == 0 || k > scores->GetCols() || n < 2) return false;
  means.assign(k, 0.0);
  for (ULONG a = 1; a <= k; ++a) {
    for (ULONG r = 1; r <= n; ++r) means[a - 1] += scores->Get(a, r);
    means[a - 1] /= n;
  }
  inverse = new Matrix(k, k);
  if (!inverse) return false;
  // On success this reference passes to the caller, who must release the matrix.
  inverse->AddRef();
  for (ULONG a = 1; a <= k; ++a)
    for (ULONG b = 1; b <= k; ++b) {
      // Scores 1, 2, 3 in one column have mean 2 and squared deviations 1 + 0 + 1 = 2; divided by
      // n - 1 = 2 the covariance is 1. Sums are kept in double and narrowed to float once stored.
      double sum = 0;
      for (ULONG r = 1; r <= n; ++r) sum += (scores->Get(a, r) - means[a - 1]) * (scores->Get(b, r) - means[b - 1]);
      inverse->Set(b, a, static_cast<float>(sum / (n - 1)));
    }
  // The matrix is inverted in place, so the covariance itself is gone afterwards. If that fails,
  // the matrix is released and the pointer cleared, leaving the caller nothing to release.
  if (inverse->Invert()) return true;
  inverse->Release();
  inverse = nullptr;
  return false;
}

}  // namespace

bool PcrModel::DoASCIIModelWrite(FILE* f, bool enhanced) {
  if (!f || !GetRecord()) return false;
  header(this, f, "PCR");
  enhanced ? WriteAsciiEnhancedTransforms(f) : WriteAsciiTransforms(f);
  WriteAsciiScaling(f);
  WriteAsciiValidation(f);
  offsetsAndFactors(this, f);
  for (ULONG i = 0; i < GetDpVarTotal(); ++i) {
    ULONG k = GetBestComponent(i);
    yHead(this, f, i, k);
    // Everything up to the standard error of this Y is already in the file by now, so false means
    // a partial file, not an empty one.
    if (!regressionVector(this, f, i, k)) return false;
    std::fputs("\n", f);
  }
  if (enhanced) {
    WriteAsciiEnhancedTransformMasks(f);
    WriteAsciiEnhancedTransformOther(f);
  }
  return true;
}

// Writes what the enhanced form adds for one Y after its regression vector: loadings, score
// statistics and, if there are any, the OSC weights and loadings. A false result comes after the
// loadings have been written.
bool PlsModel::writeEnhancedY(FILE* f, ULONG i, ULONG k) {
  for (ULONG j = 1; j <= k; ++j) {
    std::fprintf(f, "Loading%i: ", static_cast<int>(j));
    columnLine(this, f, GetV(i), j);
  }
  std::vector<double> means;
  Matrix* inverse = nullptr;
  if (!scoreStatistics(GetTrainingSetScores(i), k, means, inverse)) return false;
  std::fputs("Model scores mean: ", f);
  for (double mean : means) std::fprintf(f, " %.*e\t", kPrecision, static_cast<float>(mean));
  std::fputs("\nScores covariance inverse: ", f);
  // Rows run outermost, all on one line: for k = 2 the order is (1,1), (1,2), (2,1), (2,2) as row
  // and column.
  for (ULONG a = 1; a <= k; ++a)
    for (ULONG b = 1; b <= k; ++b) std::fprintf(f, " %.*e\t", kPrecision, inverse->Get(b, a));
  std::fputs("\n", f);
  inverse->Release();
  ULONG osc = GetNumOSCcomps();
  if (!osc) return true;
  Matrix* weights = GenOSCWeights(i);
  Matrix* loadings = GenOSCLoadings(i);
  // Both matrices are referenced before use and given back after the last line, which frees those
  // that have no other holder. Either may be null, and its lines are then left out.
  for (Matrix* m : {weights, loadings})
    if (m) m->AddRef();
  // A count read from a file is not trusted past the columns actually held.
  for (ULONG j = 1; j <= osc && weights && j <= weights->GetCols(); ++j) {
    std::fprintf(f, "OSC Weight%i: ", static_cast<int>(j));
    columnLine(this, f, weights, j);
  }
  for (ULONG j = 1; j <= osc && loadings && j <= loadings->GetCols(); ++j) {
    std::fprintf(f, "OSC Loading%i: ", static_cast<int>(j));
    columnLine(this, f, loadings, j);
  }
  for (Matrix* m : {weights, loadings})
    if (m) m->Release();
  return true;
}

bool PlsModel::DoASCIIModelWrite(FILE* f, bool enhanced) {
  if (!f || !GetRecord()) return false;
  header(this, f, "PLS");
  if (enhanced) WriteAsciiNumSamples(f);
  enhanced ? WriteAsciiEnhancedTransforms(f) : WriteAsciiTransforms(f);
  WriteAsciiScaling(f);
  WriteAsciiValidation(f);
  // The plain form has just a blank line where the enhanced one puts the OSC count and the
  // inclusion bitmap.
  if (enhanced) {
    std::fprintf(f, "Number of OSC components: %i\n\n", static_cast<int>(GetNumOSCcomps()));
    WriteAsciiInclusionBitmap(f);
  } else {
    std::fputs("\n", f);
  }
  offsetsAndFactors(this, f);
  for (ULONG i = 0; i < GetDpVarTotal(); ++i) {
    ULONG k = GetBestComponent(i);
    // The blank line comes before each Y in the enhanced form and after it in the plain one.
    if (enhanced) std::fputs("\n", f);
    yHead(this, f, i, k);
    // The residual is read at the same factor count k as the standard error, with the same missing
    // value.
    if (enhanced) std::fprintf(f, "Model residual: %.*e\n", kPrecision, entry(GetModResVec(i), k));
    if (!regressionVector(this, f, i, k)) return false;
    if (!enhanced) {
      std::fputs("\n", f);
      continue;
    }
    if (!writeEnhancedY(f, i, k)) return false;
  }
  // The transform masks and other transform data follow the last Y, so a failure in any Y leaves
  // them out.
  if (enhanced) {
    std::fputs("\n", f);
    WriteAsciiEnhancedTransformMasks(f);
    WriteAsciiEnhancedTransformOther(f);
  }
  return true;
}
