#pragma once
// SIMCA on Eigen double matrices: one principal-component model per class, residual distances
// of any sample to every class, their thresholds, and the class and interclass statistics. A
// class c is modelled on its preprocessed block by the SVD to F_c = min(F, n_c - r, m)
// components (r the rank the centring costs); a sample's residual to c at k components is
// s = sqrt(sum e^2 / (m - k)) after c's preprocessing and projection on c's first k loadings, and
// its distance s / s0_c with s0_c = sqrt((variance_c - sum of the first k squared singular
// values) / (n_c (m - k))), the stored model's residual.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "shared/alg_enums.h"

namespace simca {

constexpr double kMissing = 1e38;
// One byte carries a factor count across the boundary.
constexpr unsigned kMostFactors = 255;

struct Settings {
  SCALING scaling = SCALING_NONE;
  unsigned maxFactors = 1;
  float probability = 0.95f;
  SCOPE scope = SCOPE_LOCAL;
};

struct ClassModel {
  double value = 0;
  std::vector<Eigen::Index> members;  // the class's rows of the run, in sample order
  Eigen::RowVectorXd offset, factor;  // the class's preprocessing (the run's under global scope)
  Eigen::MatrixXd x;                  // n_c x m, preprocessed
  Eigen::MatrixXd u, v;               // n_c x F and m x F, zero past F_c
  Eigen::VectorXd s;                  // F singular values, zero past F_c
  unsigned fitted = 0;                // F_c
  unsigned reduce = 0;                // r
  unsigned optimal = 1;
  double variance = 0;                // total sum of squares of x

  Eigen::Index Size() const { return static_cast<Eigen::Index>(members.size()); }
};

struct Projection {
  Eigen::RowVectorXd offset, factor;  // the run's scaling over all included samples
  Eigen::MatrixXd loadings;           // m x 3, zero columns past the rank
  Eigen::MatrixXd scores;             // n x 3
};

struct Run {
  Settings settings;
  unsigned factors = 0;               // F
  Eigen::MatrixXd transformed;        // n x m, before column preprocessing
  Eigen::VectorXd classOf;            // the class value of every sample
  std::vector<ClassModel> classes;    // ascending class value
  Projection global;
  Eigen::Index Variables() const { return transformed.cols(); }
};

// Fits every class and the projection. Refused with a text naming the class value or the sample:
// a sample without a class value, a class too small to model (n_c - r below 1), a class whose
// preprocessing cannot be fitted; no samples or variables, or a factor count of 0.
bool FitSimca(Eigen::MatrixXd transformed, const Eigen::VectorXd& classValues, const Settings& settings, Run& out,
              std::string& error);

// The run's scaling over all of transformed and its first three components (zero past the rank).
bool FitProjection(const Eigen::MatrixXd& transformed, SCALING scaling, Projection& out, std::string& error);

// Rows of the run (or new rows of the transformed width) in class c's preprocessed units.
Eigen::MatrixXd ClassUnits(const ClassModel& c, const Eigen::MatrixXd& rows);
// The residuals of preprocessed rows z on c's first k loadings (k at most F_c).
Eigen::MatrixXd Residuals(const ClassModel& c, const Eigen::MatrixXd& z, unsigned k);
// s of each row of residuals e at k components; 0 when no residual degree of freedom is left.
Eigen::VectorXd SampleResiduals(const Eigen::MatrixXd& e, unsigned k);
// s0 of c at k; 0 when the model leaves nothing, kMissing without degrees of freedom.
double ClassResidual(const ClassModel& c, Eigen::Index m, unsigned k);
// The residual degrees of freedom n_c - k - r, 1 when below 2.
unsigned ThresholdDof(const ClassModel& c, unsigned k);
// sqrt(F(1, d; p)), the distance a class member stays within.
double DistanceThreshold(const ClassModel& c, unsigned k, float p);
// The F(1, d) distribution function at distance squared.
double DistanceProbability(const ClassModel& c, unsigned k, double distance);

// Factor counts of every class from a parameter vector: none gives the optimal counts, one value
// every class, C values one per class; each is kept within 1..F_c. Refused: another length, a
// count below 1 or above 255, or not a number.
bool ResolveCounts(const Run& run, const std::vector<float>* given, std::vector<unsigned>& counts,
                   std::string& error);

// n x C distances of the run's samples at counts.
Eigen::MatrixXd Distances(const Run& run, const std::vector<unsigned>& counts);
// n x 2: the class value of the smallest distance within its threshold, then the next; 0 none.
Eigen::MatrixXd BestClasses(const Run& run, const Eigen::MatrixXd& distances, const std::vector<unsigned>& counts);
// C x (C + 1): row the sample's class, column the best class, the last column no match.
Eigen::MatrixXd Misclassified(const Run& run, const Eigen::MatrixXd& best);
// C x C squared interclass residuals s_ij^2: class j's samples under class i's model.
Eigen::MatrixXd InterclassSquares(const Run& run, const std::vector<unsigned>& counts);
// C x C sqrt((s_ij^2 + s_ji^2) / (s_ii^2 + s_jj^2)) - 1.
Eigen::MatrixXd InterclassDistances(const Eigen::MatrixXd& squares);
// m x 1, summed over class pairs of the same ratio per variable.
Eigen::VectorXd DiscriminatingPower(const Run& run, const std::vector<unsigned>& counts);
// m x 1, 1 - sqrt(pooled residual variance / pooled data variance).
Eigen::VectorXd TotalModelingPower(const Run& run, const std::vector<unsigned>& counts);

// The degrees of freedom the centring of a scaling takes (1 for kinds 1, 2 and 5).
unsigned CentringDof(SCALING scaling);
// m x 3 of a class at k: power, residual variance (n_c - k - centring), centred data variance.
Eigen::MatrixXd ModelingPower(const Run& run, const ClassModel& c, unsigned k);
// n_c x 3 at k: sum of t^2 / (lambda / (n_c - 1)), the residual s, its probability.
Eigen::MatrixXd OutlierDiagnostics(const Run& run, const ClassModel& c, unsigned k);
// 3 x 1 at k: the T^2 limit, the residual limit s0 sqrt(F(1, d; p)), p.
Eigen::VectorXd OutlierThresholds(const Run& run, const ClassModel& c, unsigned k);
// F x 3: squared singular value, its percent of the class variance, the running sum of those.
Eigen::MatrixXd Eigenvalues(const Run& run, const ClassModel& c);

}  // namespace simca
