#pragma once
// Curve resolution by alternating least squares: X (samples by variables) = C S^T, with C the
// amounts (samples by sources) and S the profiles (variables by sources), each solved in turn
// under the run's constraints. Plain functions on double matrices.
#include <string>
#include <vector>

#include <Eigen/Dense>

namespace als {

// The purity offset: 5% of the largest column mean keeps near-zero columns from looking pure.
constexpr double kPurityOffset = 0.05;

// The first count purest columns of x (0-based, in pick order): purity sd / (mean + offset),
// each candidate weighted by the determinant of the correlation-about-origin matrix of it with
// the columns picked before. Fewer when fewer columns carry any signal.
std::vector<Eigen::Index> PureColumns(const Eigen::MatrixXd& x, Eigen::Index count);

// min ||A z - b|| over z >= 0, given A^T A and A^T b (Bro and de Jong's active-set method on the
// cross-products, so one product serves every right-hand side).
Eigen::VectorXd FastNnls(const Eigen::MatrixXd& ata, const Eigen::VectorXd& atb, double tolerance = 0);

// FastNnls for every row of products (one right-hand side a row), on one gram.
Eigen::MatrixXd NnlsRows(const Eigen::MatrixXd& gram, const Eigen::MatrixXd& products);

// The least-squares fit to y that rises to the position of y's maximum and falls after it.
Eigen::VectorXd UnimodalFit(const Eigen::VectorXd& y);

enum Closure { kClosureNone = 0, kClosureAmounts = 1, kClosureProfiles = 2 };

struct Constraints {
  bool nonNegAmounts = false, nonNegProfiles = false;
  bool unimodAmounts = false, unimodProfiles = false;
  int closure = kClosureNone;
};

struct StopRule {
  unsigned maxIterations = 60;
  double tolerancePercent = 0.1;  // a change in lack of fit below this percent of itself ends the loop
};

struct Solution {
  Eigen::MatrixXd profiles;         // variables by s
  Eigen::MatrixXd amounts;          // samples by s
  Eigen::MatrixXd initialProfiles;  // variables by s
  Eigen::MatrixXd initialAmounts;   // samples by s
  unsigned iterations = 0;
  double convergence = 0;  // the last relative change in lack of fit
  double lackOfFit = 0;    // 100 sqrt(sum E^2 / sum X^2)
};

// Rows of amounts summing to 1 (a zero row stays), or unit-length profile columns with the scale
// moved into the amounts.
void CloseAmounts(Eigen::MatrixXd& amounts);
void CloseProfiles(Eigen::MatrixXd& profiles, Eigen::MatrixXd& amounts);

double LackOfFit(const Eigen::MatrixXd& x, const Eigen::MatrixXd& amounts, const Eigen::MatrixXd& profiles);

// Initial estimates from the pure picks: picked columns of x are amounts ("from Columns"),
// picked rows are profiles ("from Rows"); the other factor by least squares.
void InitialEstimates(const Eigen::MatrixXd& x, const std::vector<Eigen::Index>& picks, bool fromColumns,
                      Eigen::MatrixXd& profiles, Eigen::MatrixXd& amounts);

// The alternating loop from the initial estimates of out (set by InitialEstimates); fromColumns
// says which factor is solved first. Refused for a rank-deficient start.
bool Resolve(const Eigen::MatrixXd& x, bool fromColumns, const Constraints& constraints, const StopRule& stop,
             Solution& out, std::string& error);

}  // namespace als
