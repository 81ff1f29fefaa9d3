/*
 * Copies a subset node of the data store into Eigen matrices. ReadSubset checks the record's type,
 * takes the included part of block 1 and has toSamples transpose it; readClasses then fetches the
 * class column when asked. One missing cell rejects the whole read, and every false from
 * ReadSubset comes with a reason in failure.
 */
#include "components/ranking/subset_reading.h"

#include "shared/subset_tr.h"

namespace ranking {
namespace {

constexpr float kMissing = 1e38f;

// The variables-by-samples record as samples by variables; false when a cell is missing.
bool toSamples(NVectorFloat* block, Eigen::MatrixXd& X) {
  const ULONG vars = block->DimensionSize(0), samples = block->DimensionSize(1);
  X.resize(samples, vars);
  for (ULONG v = 0; v < vars; ++v) {
    // When no row pointer is given, the cells are fetched one by one through Get.
    const float* row = PlainVariableRow(block, v);
    for (ULONG j = 0; j < samples; ++j) {
      const float x = row ? row[j] : block->Get(v, j);
      // Written as a negated range test so that NaN, which fails both comparisons, counts as
      // missing too.
      if (!(x < kMissing && x > -kMissing)) return false;
      X(j, v) = x;
    }
  }
  return true;
}

// The first class column the class block's mark leaves in.
bool classColumn(const SubsetTR& s, ULONG& column) {
  // Without a mark every class column is in; with one, the value 0 means included.
  NMark* marks = s.GetDimRef(2);
  for (ULONG v = 0; v < s.NumVariables(2); ++v)
    if (!marks || marks->IsMarked(0, v)) return column = v, true;
  return false;
}

bool readClasses(const SubsetTR& s, Eigen::Index rows, Eigen::VectorXd& classes, std::string& failure) {
  ULONG column = 0;
  // classColumn runs first and sets column before IncludedClassValues uses it.
  NVectorFloat* values = classColumn(s, column) ? s.IncludedClassValues(column) : nullptr;
  if (!values || values->DimensionSize(0) != static_cast<ULONG>(rows)) {
    if (values) values->ShakeTag();
    failure = "The data subset names no class variable for its samples.";
    return false;
  }
  classes.resize(rows);
  // The loop runs to its end even after a missing value, so the ShakeTag below is reached; each
  // return that follows a successful fetch makes that call first.
  bool complete = true;
  for (Eigen::Index i = 0; i < rows; ++i) {
    const float c = values->Get(static_cast<ULONG>(i));
    complete = complete && c < kMissing && c > -kMissing;
    classes(i) = c;
  }
  values->ShakeTag();
  if (!complete) failure = "The class variable holds missing values.";
  return complete;
}

}  // namespace

bool ReadSubset(IShareData* store, STOR_VANE_ID node, bool withClasses, SubsetData& data, std::string& failure) {
  TagRef* record = nullptr;
  // The checks run left to right: the type is asked only of a non-null record, and the cast below
  // relies on that type.
  if (!store || FAILED(store->GetRecord(node, &record)) || !record || record->GetType() != MVXTR_TYPE_DATASUBSET) {
    failure = "The node holds no data subset.";
    return false;
  }
  auto* subset = static_cast<SubsetTR*>(record);
  NVectorFloat* included = subset->GetSubset(1);
  if (!included || included->NumDimensions() != 2) {
    failure = "The data subset includes no sample or no X variable.";
    return false;
  }
  if (!toSamples(included, data.X)) {
    failure = "The data hold missing values.";
    return false;
  }
  // Without withClasses, data.classes is left untouched.
  return !withClasses || readClasses(*subset, data.X.rows(), data.classes, failure);
}

}  // namespace ranking
