#pragma once
// Vectors and matrices from literal values, and the newest declared error, for the numerics tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "velmar/errors/error_manager.h"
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

class NumericTest : public ::testing::Test {
 protected:
  void SetUp() override { handle_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(handle_); }

  // The code of the newest declared error (0 when none) and its source; clears every error.
  static ULONG takeError(std::string* source = nullptr) {
    void* e = err_IsError();
    if (!e) return 0;
    ULONG code = 0;
    err_GetCode(e, code);
    char* s = nullptr;
    if (source && err_GetSource(e, s)) *source = s;
    err_ClearAll(e);
    return code;
  }

  ULONG handle_ = 0;
};

}  // namespace numtest
