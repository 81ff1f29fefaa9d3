#pragma once
// Validated PCR predictions for scaling none or mean-centring without refitting from the data.
// The cross-products are formed once: the sample kernel X X' (or X'X when there are more
// samples than variables), and each fold's centred training kernel or cross-product is cut
// and centred from it. Its K leading eigenpairs are found by block subspace iteration with
// Rayleigh-Ritz steps, started from the whole fit's factors, until every residual
// |A q - theta q| is at most 1e-12 of the largest theta (a dense solver when it does not get
// there, or at once for a side of at most 200, where the dense solver is the cheaper); a fold's
// predictions are then those of a refit of the fold. Leave-one-out folds are the roots of a
// secular equation in the whole data's eigenbasis instead (pcr_leave_one_out.h), the iteration
// their fallback.
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/validation_folds.h"

struct PcrFoldResults {
  std::vector<Eigen::MatrixXd> predicted;  // per Y, n x count, in the units of y
  std::vector<Eigen::MatrixXd> mahal;      // per Y, n x count: the left-out rows' T2 at k
};

// x the transformed X (n x m), y the measured Y (n x ny); centre says whether each fold is
// mean-centred by its training rows; wholeU (n x b) and wholeV (m x b), b >= count, are the
// leading factors of the whole preprocessed X, the start of every fold.
PcrFoldResults PcrKernelValidated(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y, bool centre,
                                  const std::vector<Fold>& folds, Eigen::Index count, const Eigen::MatrixXd& wholeU,
                                  const Eigen::MatrixXd& wholeV);

struct LeadingEigen {
  Eigen::VectorXd values;   // descending
  Eigen::MatrixXd vectors;  // one column each
  int iterations = 0;       // -1: the dense solver gave them
};

// The count leading eigenpairs of positive semi-definite a by block subspace iteration from
// start (a.rows() x b, b >= count, need not be orthonormal): Rayleigh-Ritz steps, the converged
// leading pairs locked, the rest through a Chebyshev filter that damps the unwanted part of
// the spectrum.
LeadingEigen LeadingEigenpairs(const Eigen::MatrixXd& a, Eigen::Index count, const Eigen::MatrixXd& start,
                               double tolerance = 1e-12);
