// The KNN and SIMCA enhanced text models (*.MD2), put together from the shared pieces.
#include <cstdio>

#include "qem/models/knn_model.h"
#include "qem/models/simca_model.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// The lines both files start with, up to the count of included X variables.
void header(MvModel* m, FILE* f, const char* method, ULONG categories) {
  ModelBase* r = m->GetModelBase();
  std::fprintf(f, "Calibration Method: %s\n", method);
  if (const char* source = r->GetSourceFile()) std::fprintf(f, "Original data file: %s\n", source);
  std::fprintf(f, "Class variable: %s\n", r->GetClassVarName() ? r->GetClassVarName() : "???");
  std::fprintf(f, "Number of categories: %i\n", static_cast<int>(categories));
  std::fprintf(f, "Number of variables: %i\n", static_cast<int>(r->GetXVarsTotal()));
  std::fprintf(f, "Number of included x variables: %i\n", static_cast<int>(r->GetXVarsIncl()));
}

// A working object, or one made from the record's store for a model read from a file; the
// caller holds one reference on what it gets.
template <class T>
T* held(T* working, NVectorFloat* store) {
  // The one AddRef serves both cases: a working object gains a reference beside its owner's, and a
  // fresh wrapper gets its first. With neither object nor store the result is null.
  T* object = working ? working : store ? new T(store, false) : nullptr;
  if (object) object->AddRef();
  return object;
}

// Gives back what held() took: a wrapper made there goes away, a working object lives on under the
// model's own reference. Null is accepted, so callers need no test.
template <class T>
void let(T* object) {
  if (object) object->Release();
}

// Copies row r into a new vector with one entry per matrix column; Get takes the column first,
// then the row, both from 1. The vector comes back without a reference, so it has to go to line(),
// which frees it.
Vector* rowOf(Matrix* m, ULONG r) {
  Vector* row = new Vector(m->GetCols(), 0);
  for (ULONG c = 1; row && c <= m->GetCols(); ++c) row->Set(c, m->Get(c, r));
  return row;
}

// One vector through the writer, taking and giving back a reference on it.
void line(MvModel* m, FILE* f, Vector* v, bool asInteger) {
  // The reference taken here and given back below is what frees an unowned temporary, such as a
  // rowOf() result, once it is written. A vector owned elsewhere comes through unchanged.
  if (v) v->AddRef();
  m->WriteEntireVector(f, v, asInteger);
  if (v) v->Release();
}

}  // namespace

bool KnnModel::WriteAsciiEnhancedModel(FILE* f) {
  // Tested before the first print, so a refusal leaves the file untouched.
  if (!knn_) return false;
  header(this, f, "KNN", GetClassTotal());
  WriteAsciiNumSamples(f);
  WriteAsciiEnhancedTransforms(f);
  WriteAsciiScaling(f);
  WriteAsciiValidation(f);
  std::fprintf(f, "Optimal neighbors: %i\n\n", static_cast<int>(Get_kBest()));
  WriteAsciiInclusionBitmap(f);
  Vector* offset = held(offset_, knn_->GetMember(kKnnOffset));
  Vector* factor = held(factor_, knn_->GetMember(kKnnFactor));
  // Excluded variables get offset 0 and factor 1, values that change nothing when subtracted and
  // scaled by. The comma ties label and values to one condition, so a missing vector leaves no
  // bare label.
  if (offset) std::fputs("X-Offset: ", f), WriteXVector(f, offset, 0.0f, false);
  if (factor) std::fputs("X-Factor: ", f), WriteXVector(f, factor, 1.0f, false);
  let(offset);
  let(factor);
  std::fputs("\n", f);

  Matrix* indices = held(classIndices_, knn_->GetMember(kKnnClassIndices));
  Matrix* info = held(classInfo_, knn_->GetMember(kKnnClassInfo));
  Matrix* train = held(trainSet_, knn_->GetMember(kKnnTrainSet));
  // Without indices the count is 0, which keeps the loop below from touching a null matrix and
  // leaves the class names empty.
  ULONG samples = indices ? indices->GetRows() : 0;
  Vector* names = new Vector(samples, 0);
  for (ULONG s = 1; names && s <= samples; ++s) {
    // Column 1 of the indices gives, for each sample, a row of the class info, whose column 1 is
    // the class name as a number. An index of 2 takes info->Get(1, 2); with 3 info rows, an index
    // of 0 or 4 gives 0. The range is tested as a float, before the cast to unsigned.
    float row = indices->GetCols() ? indices->Get(1, s) : 0.0f;
    bool known = info && info->GetCols() && row >= 1.0f && row <= static_cast<float>(info->GetRows());
    names->Set(s, known ? info->Get(1, static_cast<ULONG>(row)) : 0.0f);
  }
  std::fputs("Class Names: ", f);
  line(this, f, names, true);
  std::fputs("Included X matrix: ", f);
  // The loop ends a line for each row it writes, the first row sharing the label's line. With no
  // rows, the label's line has to be ended here.
  if (!train || train->GetRows() == 0) std::fputs("\n", f);
  for (ULONG r = 1; train && r <= train->GetRows(); ++r) line(this, f, rowOf(train, r), false);
  let(indices);
  let(info);
  let(train);
  std::fputs("\n", f);

  Vector* mean = held(nearMean_, knn_->GetMember(kKnnNearDistMean));
  Vector* stdDev = held(nearStdDev_, knn_->GetMember(kKnnNearDistStdDev));
  if (mean) std::fputs("Near dist mean: ", f), WriteEntireVector(f, mean, false);
  if (stdDev) std::fputs("Near dist stddev: ", f), WriteEntireVector(f, stdDev, false);
  let(mean);
  let(stdDev);
  return true;
}

namespace {

// The minima, maxima and standard deviations of the score columns; empty for no columns, and
// standard deviations of 0 for a single sample.
void scoreLines(MvModel* m, FILE* f, Matrix* scores) {
  ULONG k = scores ? scores->GetCols() : 0;
  Vector* mins = new Vector(k, 0);
  Vector* maxs = new Vector(k, 0);
  Vector* sd = new Vector(k, 0);
  // Minima and maxima need one row, a standard deviation two, since a single sample has no spread.
  if (k && scores->GetRows()) {
    scores->ColMins(mins);
    scores->ColMaxs(maxs);
    if (scores->GetRows() > 1) scores->ColStdDev(sd);
  }
  std::fputs("Model scores min: ", f);
  line(m, f, mins, false);
  std::fputs("Model scores max: ", f);
  line(m, f, maxs, false);
  std::fputs("Model scores std dev: ", f);
  line(m, f, sd, false);
}

}  // namespace

bool SimcaModel::WriteAsciiEnhancedModel(FILE* f) {
  if (!simca_) return false;
  header(this, f, "SIMCA", GetClassTotal());
  WriteAsciiEnhancedTransforms(f);
  WriteAsciiScaling(f);
  WriteAsciiValidation(f);
  WriteAsciiInclusionBitmap(f);
  std::fputs("\n", f);
  // With scope 1 the classes share the model's own offset and factor; otherwise each class
  // supplies its own pair.
  bool global = GetScope() == 1;
  for (ULONG i = 0; i < classCount_; ++i) {
    SimcaClass& c = classes_[i];
    ULONG k = GetOptimalFactors(i);
    std::fprintf(f, "Class Name: %.0f\n", GetClassNameA(i));
    std::fprintf(f, "Number of model samples: %i\n", static_cast<int>(GetNumModelSamples(i)));
    std::fprintf(f, "Optimal number of factors: %i\n", static_cast<int>(k));
    std::fprintf(f, "Model residual: %f\n", simca_->ComputeModelResidual(i));
    Vector* offset = global ? offset_ : c.GetOffset();
    Vector* factor = global ? factor_ : c.GetFactor();
    if (offset) std::fputs("X-Offset: ", f), WriteEntireVector(f, offset, false);
    if (factor) std::fputs("X-Factor: ", f), WriteEntireVector(f, factor, false);
    Matrix* v = c.GetV();
    // The loadings stop at the smaller of the optimal count and the columns held: k = 5 with 3
    // columns writes Loading1 to Loading3. Classes count from 0, loadings from 1.
    for (ULONG a = 1; v && a <= k && a <= v->GetCols(); ++a) {
      std::fprintf(f, "Loading%i: ", static_cast<int>(a));
      line(this, f, new Vector(v, a), false);
    }
    Matrix* scores = GenScores(i);
    // The reference keeps the scores alive through the statistics, and giving it back frees them
    // if nobody else holds them.
    if (scores) scores->AddRef();
    scoreLines(this, f, scores);
    if (scores) scores->Release();
    std::fputs("\n", f);
  }
  return true;
}
