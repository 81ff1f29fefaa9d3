/*
 * Turns literal lists into vectors and matrices and reads them back as std::vector, counting from
 * 1 and addressing a matrix by column, then row.
 */
#pragma once
// Vectors and matrices from literal values, and the error store per test, for the numerics tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "testing/declared_error_test.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace numtest {

inline void fill(Vector& v, std::initializer_list<float> values) {
  v.Resize(static_cast<ULONG>(values.size()));
  ULONG i = 1;
  for (float x : values) v.Set(i++, x);
}

inline std::vector<float> values(Vector& v) {
  std::vector<float> out;
  for (ULONG i = 1; i <= v.Size(); ++i) out.push_back(v.Get(i));
  return out;
}

// One list per column.
inline void fill(Matrix& m, std::initializer_list<std::initializer_list<float>> columns) {
  // The first list sets the row count for the whole matrix, so all lists must be equally long;
  // with no lists there is no first one to ask.
  ULONG rows = columns.size() ? static_cast<ULONG>(columns.begin()->size()) : 0;
  m.Resize(static_cast<ULONG>(columns.size()), rows);
  ULONG c = 1;
  for (auto& column : columns) {
    ULONG r = 1;
    for (float x : column) m.Set(c, r++, x);
    ++c;
  }
}

inline std::vector<float> column(Matrix& m, ULONG c) {
  std::vector<float> out;
  for (ULONG r = 1; r <= m.GetRows(); ++r) out.push_back(m.Get(c, r));
  return out;
}

// Shared base of the numeric fixtures, which get their error store handling from
// DeclaredErrorTest.
class NumericTest : public testkit::DeclaredErrorTest {};

}  // namespace numtest
