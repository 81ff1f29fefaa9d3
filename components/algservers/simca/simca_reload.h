#pragma once
// A stored SIMCA run rebound to its data: the included X after the run's transforms and the
// class membership come from the pushed data, the projection and every class model from the
// stored arrays (VT_R4, column after column), so each item answers as after the run.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/simca/simca_numerics.h"
#include "platform/com/safearray.h"

namespace simca {

// A reload in progress: the run taking shape and the next class to load (1-based).
struct PendingReload {
  Run run;
  size_t next = 0;
  bool Complete() const { return !run.classes.empty() && next == run.classes.size(); }
};

// The stored arrays and counts of one class.
struct StoredClass {
  SAFEARRAY* u = nullptr;       // n_c x F
  SAFEARRAY* s = nullptr;       // F x F
  SAFEARRAY* v = nullptr;       // m x F
  SAFEARRAY* offset = nullptr;  // m
  SAFEARRAY* factor = nullptr;  // m
  unsigned maxFactors = 0, size = 0, chosen = 0;
  float variance = 0;
};

// Classes in ascending value from the class values of transformed's rows, the projection from
// offset, factor and loadings (m, m, m x 3), or fitted again when all three are null. Refused
// with a text: a sample without a class value, some but not all of the arrays, arrays of another
// shape, missing values or a zero divisor, no samples or variables, a factor count of 0.
bool BeginReload(Eigen::MatrixXd transformed, const Eigen::VectorXd& classValues, const Settings& settings,
                 SAFEARRAY* offset, SAFEARRAY* factor, SAFEARRAY* loadings, PendingReload& out, std::string& error);
// Class classIndex (1-based, the next one due) from its stored arrays. Refused with a text, the
// reload unchanged: another class than the next, a class size or F other than the run's, arrays
// of another shape, missing values, a zero divisor, a chosen count outside 1..F or a negative
// variance.
bool LoadStoredClass(PendingReload& reload, unsigned classIndex, const StoredClass& stored, std::string& error);

}  // namespace simca
