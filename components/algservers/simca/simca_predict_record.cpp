// The SIMCA model record as the prediction server keeps it.
#include <cmath>
#include <string>

#include "components/algservers/simca/simca_predict.h"
#include "shared/model_simca.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"
#include "velmar/numerics/factor_tests.h"

namespace simca {

namespace {

bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// A float-array record as rows by columns: a one-dimensional one is one column.
bool AsMatrix(NVectorFloat* v, Eigen::MatrixXd& out) {
  if (!v || v->NumDimensions() < 1 || v->NumDimensions() > 2) return false;
  // In a two-dimensional record dimension 0 is the columns, so Get takes the column first.
  // Swapping the two would transpose every matrix read here.
  const ULONG cols = v->NumDimensions() == 1 ? 1 : v->DimensionSize(0);
  const ULONG rows = v->NumDimensions() == 1 ? v->DimensionSize(0) : v->DimensionSize(1);
  out.resize(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) out(r, c) = v->NumDimensions() == 1 ? v->Get(r) : v->Get(c, r);
  return true;
}

// Takes a single row or a single column and flattens either to a row vector, the shape
// ClassModel's offset and factor are filled with.
bool Vector(NVectorFloat* v, Eigen::RowVectorXd& out) {
  Eigen::MatrixXd m;
  if (!AsMatrix(v, m) || (m.cols() != 1 && m.rows() != 1)) return false;
  out = m.reshaped().transpose();
  return true;
}

// The model columns over every X variable: the bitmap marks an excluded one.
bool Columns(const ModelSIMCA& record, Eigen::Index m, std::vector<bool>& columns) {
  auto* bitmap = static_cast<NMark*>(record.m_pColumnBitmap);
  const ULONG total = record.m_uXVarsTotal;
  // Without a usable bitmap all m variables count as model columns, so new data must then have
  // exactly m of them.
  if (!bitmap || bitmap->GetType() != kTypeNMark) {
    columns.assign(size_t(m), true);
    return true;
  }
  // The map spans the total X variables, excluded ones too. Whether the kept ones number m is left
  // to CheckPredictModel.
  if (bitmap->NumDimensions() != 1 || bitmap->DimensionSize(0) != total) return false;
  columns.assign(total, false);
  for (ULONG v = 0; v < total; ++v) columns[v] = bitmap->Get(v) == 0;
  return true;
}

// Fills one class from its stored arrays. It leaves reduce and fitted to ReadPredictModel and does
// not compare the class with the others.
bool ReadClass(const ModelSIMCA& record, ULONG i, ClassModel& c, std::string& error) {
  const std::string name = "Class " + std::to_string(i + 1) + " of the SIMCA model";
  const ModelSIMCAClass* stored = record.GetClass(i);
  if (!stored) return Fail(error, name + " is missing.");
  Eigen::MatrixXd s;
  if (!AsMatrix(stored->GetMember(kSimcaClassU), c.u) || !AsMatrix(stored->GetMember(kSimcaClassS), s) ||
      !AsMatrix(stored->GetMember(kSimcaClassV), c.v))
    return Fail(error, name + " has no U, S and V.");
  // S is stored as a full square matrix of which the diagonal is kept. A one-dimensional S reads
  // as one column, so it passes only with a single value.
  if (s.rows() != s.cols()) return Fail(error, name + " has an S that is not square.");
  c.s = s.diagonal();
  // Under global scope the offset and factor belong to the whole record. Each class gets its own
  // copy, so the prediction needs no case for the scope.
  const bool global = record.GetScope() == SCOPE_GLOBAL;
  NVectorFloat* offset = global ? record.GetMember(kSimcaOffset) : stored->GetMember(kSimcaClassOffset);
  NVectorFloat* factor = global ? record.GetMember(kSimcaFactor) : stored->GetMember(kSimcaClassFactor);
  if (!Vector(offset, c.offset) || !Vector(factor, c.factor))
    return Fail(error, name + " has no preprocessing offset and factor.");
  c.value = stored->GetClassValue();
  // The size comes from the file: it must be the row count of U before it sizes anything.
  if (Eigen::Index(stored->GetClassSize()) != c.u.rows())
    return Fail(error, name + " has " + std::to_string(stored->GetClassSize()) + " samples but U has " +
                           std::to_string(c.u.rows()) + " rows.");
  c.members.resize(size_t(c.u.rows()));
  for (size_t r = 0; r < c.members.size(); ++r) c.members[r] = Eigen::Index(r);
  c.optimal = stored->GetOptimalFactors();
  c.variance = stored->GetClassVariance();
  return true;
}

}  // namespace

// Reads all classes first, then derives what depends on the model's dimensions, then checks the
// whole. The caller's model is replaced only after the check has passed.
bool ReadPredictModel(const ModelSIMCA& record, SimcaPredictModel& model, std::string& error) {
  const ULONG count = record.GetNumClasses();
  // The loop below trusts count, so it must agree with the slots the record really has.
  if (count == 0 || record.GetClassSlots() != count) return Fail(error, "The SIMCA model holds no class table.");
  SimcaPredictModel read;
  read.scaling = SCALING(record.m_uScaling);
  read.scope = record.GetScope() == SCOPE_GLOBAL ? SCOPE_GLOBAL : SCOPE_LOCAL;
  // The class table holds what the file held; each class is checked against its own arrays.
  for (ULONG i = 0; i < count; ++i) {
    ClassModel c;
    if (!ReadClass(record, i, c, error)) return false;
    read.classes.push_back(std::move(c));
  }
  read.factors = unsigned(read.classes[0].v.cols());
  // The first class stands for the model's dimensions here; classes that differ are refused by
  // CheckPredictModel further down.
  const auto m = read.classes[0].v.rows();
  for (ClassModel& c : read.classes) {
    const Eigen::Index n = c.Size();
    // The check has not run yet, so empty arrays can still occur and must not reach CompsReduce.
    c.reduce = n > 0 && m > 0 ? CompsReduce(read.scaling, unsigned(n), unsigned(m)) : 0;
    // 5 stored columns on 3 variables give 3.
    c.fitted = unsigned(std::min<Eigen::Index>(c.v.cols(), m));
  }
  if (!Columns(record, m, read.columns))
    return Fail(error, "The SIMCA model's column map does not cover its X variables.");
  if (!CheckPredictModel(read, error)) return false;
  model = std::move(read);
  return true;
}

// Collects the usable rows of all classes before sizing the outputs, since the number of rows is
// known only then. rows and classes stay parallel: entry i of one belongs to row i of the other.
void AdjustmentSpectra(const ModelSIMCA& record, const SimcaPredictModel& model, Eigen::MatrixXd& rows,
                       Eigen::VectorXd& classes) {
  std::vector<std::pair<Eigen::RowVectorXd, double>> kept;
  const Eigen::Index m = model.Variables();
  for (ULONG c = 0; c < ULONG(model.classes.size()); ++c) {
    NVectorFloat* s = record.GenAdjustmentSpectra(c);
    Eigen::MatrixXd block;
    const bool read = AsMatrix(s, block);
    // The generated array belongs to this loop; its values are already copied to block, and
    // deleting a null pointer does nothing.
    delete s;
    // A class without readable spectra of the model's width is skipped. If that leaves none, rows
    // comes back with 0 rows, which the caller must test.
    if (!read || block.cols() != m) continue;
    for (Eigen::Index r = 0; r < block.rows(); ++r) kept.emplace_back(block.row(r), model.classes[c].value);
  }
  rows.resize(Eigen::Index(kept.size()), m);
  classes.resize(Eigen::Index(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) {
    rows.row(Eigen::Index(i)) = kept[i].first;
    classes(Eigen::Index(i)) = kept[i].second;
  }
}

}  // namespace simca
