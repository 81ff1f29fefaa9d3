#pragma once
// The transforms of a run's preprocessing as plain functions on Eigen rows: each row of x is one
// sample over every X variable, in double precision. These functions assume rows without missing
// values unless they say otherwise; ApplyTransforms guards them. A function that can meet a row
// it cannot transform answers that row's index (kNoRow when all rows were done) and leaves x as
// it was.
#include <vector>

#include <Eigen/Dense>

namespace xform {

// The missing-value mark of the data, and the bound from which a single-precision cell counts
// as one (1e38 read back through a float is a little below 1e38).
constexpr double kMissing = 1e38;
constexpr double kMissingFloor = 9.99e37;
constexpr Eigen::Index kNoRow = -1;

inline bool IsMissing(double v) { return !(v < kMissingFloor); }
// The first row holding a missing value (or NaN), else kNoRow.
Eigen::Index FirstRowWithMissing(const Eigen::MatrixXd& x);

// Savitzky-Golay with a quadratic fit over an odd window of at least 3 points (at most the row
// length): 0 smooth, 1 first derivative, 2 second derivative, per unit of variable spacing. The
// first and last window/2 points take the fit of the first and last full window.
enum class SgOutput { Smooth = 0, First = 1, Second = 2 };
bool SgWindowFits(Eigen::Index window, Eigen::Index length);
void SavitzkyGolay(Eigen::MatrixXd& x, Eigen::Index window, SgOutput output);

// log10 of every value; a value not above 0 becomes kMissing, a missing one stays.
void Log10(Eigen::MatrixXd& x);
// Missing cells stay missing; a missing factor makes the cell missing.
void MultiplyByValue(Eigen::MatrixXd& x, double factor);
void MultiplyByRow(Eigen::MatrixXd& x, const Eigen::RowVectorXd& factors);
void SubtractValue(Eigen::MatrixXd& x, double value);
// Each row's own value at a 0-based column subtracted from the row.
void SubtractAtColumn(Eigen::MatrixXd& x, Eigen::Index column);

// Each row scaled to a sum of absolute values equal to target; refuses a row summing to 0.
Eigen::Index NormalizeRows(Eigen::MatrixXd& x, double target);

// What each row is divided by: 0 1-norm, 1 2-norm, 2 maximum, 3 range (over the masked
// columns when a mask is given), 4 the row's value at one column, 5 and 6 elementwise by a row
// (a sample's values or the mean row). A zero divisor refuses its row.
enum class Divisor { OneNorm = 0, TwoNorm = 1, Max = 2, Range = 3, AtColumn = 4, ByRow = 5, ByMeanRow = 6 };
// A zero in an elementwise divisor refuses every row: the answer is row 0.
Eigen::Index DivideRows(Eigen::MatrixXd& x, Divisor how, const std::vector<Eigen::Index>& mask, Eigen::Index column,
                        const Eigen::RowVectorXd& byRow);

// Multiplicative scatter correction: each row fitted as a + b·ideal over the masked columns (all
// when the mask is empty) and replaced by (row − a)/b; a row with b = 0 is refused.
Eigen::Index Msc(Eigen::MatrixXd& x, const Eigen::RowVectorXd& ideal, const std::vector<Eigen::Index>& mask);

// The least-squares polynomial of order 1 to 3 in the 1-based column position, fitted to each
// row over the masked columns (all when empty), subtracted from the whole row. The mask must
// hold more columns than the order.
void SubtractPolynomialBaseline(Eigen::MatrixXd& x, int order, const std::vector<Eigen::Index>& mask);

// Standard normal variate: each row less its mean, over its standard deviation (n − 1); a row
// without spread is refused.
Eigen::Index Snv(Eigen::MatrixXd& x);

// Whittaker asymmetric least squares: the baseline z minimising Σ w (x − z)² + λ Σ (Δ²z)²,
// reweighted ten times with w = p above the baseline and 1 − p below, subtracted from each row.
// A banded solve, linear in the row length; rows of at least 3 values.
void WhittakerBaseline(Eigen::MatrixXd& x, double lambda, double p);
// One row's baseline, for tests and for the transform above.
Eigen::VectorXd WhittakerRowBaseline(const Eigen::VectorXd& row, double lambda, double p);

// Align: the 1-based position of the largest value within ±window/2 of a 1-based centre,
// refined by the parabola through it and its neighbours.
double PeakPosition(const Eigen::Ref<const Eigen::RowVectorXd>& row, double centre, Eigen::Index window);
// Warps a row piecewise-linearly, ends fixed, so that the values at the found positions land on
// the targets (both 1-based, one per anchor), and resamples it linearly at the columns. False
// when the pairs, ordered by target, do not rise strictly inside the row.
bool WarpRow(Eigen::RowVectorXd& row, const Eigen::RowVectorXd& found, const Eigen::RowVectorXd& targets);

}  // namespace xform
