/*
 * Copies a stored model's float members into matrices and turns its column bitmap into a keep
 * list, which then picks the matching columns out of full-width rows.
 */
#include "components/algservers/common/model_columns.h"

#include "shared/n_mark.h"

bool FloatMember(const NVectorFloat* member, Eigen::MatrixXd& out) {
  auto* v = const_cast<NVectorFloat*>(member);
  if (!v || v->GetType() != kTypeNVectorFloat || v->NumDimensions() < 1 || v->NumDimensions() > 2) return false;
  const bool flat = v->NumDimensions() == 1;
  // The record's first dimension becomes the matrix columns: a 5 by 20 record gives 20 rows and 5
  // columns.
  const ULONG cols = flat ? 1 : v->DimensionSize(0), rows = flat ? v->DimensionSize(0) : v->DimensionSize(1);
  out.resize(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) out(r, c) = flat ? v->Get(r) : v->Get(c, r);
  return true;
}

bool ModelColumnMap(const ModelBase& record, Eigen::Index m, std::vector<bool>& columns) {
  auto* bitmap = static_cast<NMark*>(record.m_pColumnBitmap);
  const ULONG total = record.m_uXVarsTotal;
  if (!bitmap || bitmap->GetType() != kTypeNMark) {
    columns.assign(size_t(m), true);
    return true;
  }
  if (bitmap->NumDimensions() != 1 || bitmap->DimensionSize(0) != total) return false;
  columns.assign(total, false);
  // A nonzero mark excludes the variable, so the entry is the inverse of the mark.
  for (ULONG v = 0; v < total; ++v) columns[v] = bitmap->Get(v) == 0;
  return true;
}

Eigen::MatrixXd ModelColumns(const Eigen::MatrixXd& full, const std::vector<bool>& columns) {
  Eigen::Index kept = 0;
  for (bool c : columns) kept += c ? 1 : 0;
  // Kept columns close up in order: true, false, true takes columns 0 and 2 into 0 and 1.
  Eigen::MatrixXd out(full.rows(), kept);
  for (size_t v = 0, c = 0; v < columns.size(); ++v)
    if (columns[v]) out.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  return out;
}
