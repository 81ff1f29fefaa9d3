/*
 * Turns the eigenvalues, scores and loadings of a decomposed matrix into the variance, residual,
 * outlier and contribution tables. SZero feeds both Diagnostics and Thresholds, and both take the
 * reduction r from CompsReduce, so a sample's values and their limits rest on the same degrees of
 * freedom. The theta functions supply the sums that QLimit, called by Thresholds, turns into a
 * limit with NormalQuantile. The functions keep no state between calls and do not check that the
 * shapes of their arguments fit, which is left to the caller.
 */
#include "components/algservers/pca/pca_numerics.h"

#include <algorithm>
#include <cmath>

#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"

namespace pca {

namespace {

// Takes either sign: -1e38 counts as missing just as 1e38 does, and so do NaN and infinity.
bool Missing(double v) { return !std::isfinite(v) || std::fabs(v) >= kPcaMissing; }

// F(v1, v2; p), or 1e38 when the table refuses.
double FCritical(Eigen::Index v1, Eigen::Index v2, float p) {
  // Tested before the casts below, where a negative degree of freedom would wrap to a huge
  // unsigned one. With k = 0 the T2 threshold arrives here with v1 = 0.
  if (v1 < 1 || v2 < 1) return kPcaMissing;
  const double f = FTabl(static_cast<unsigned>(v1), static_cast<unsigned>(v2), p);
  return Missing(f) ? kPcaMissing : f;
}

double Deviation(const Eigen::VectorXd& c) {
  if (c.size() < 2) return 0;
  return std::sqrt((c.array() - c.mean()).square().sum() / double(c.size() - 1));
}

}  // namespace

double NormalQuantile(double p) {
  // Written as a negation so that a NaN is refused too.
  if (!(p > 0 && p < 1)) return kPcaMissing;
  // Acklam's rational approximation, then one Halley step on the exact distribution function.
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                             1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01,  -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                             -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  const double low = 0.02425;
  double x = 0;
  // The outer 2.425 percent on each side use the logarithmic form, the rest the polynomial in p -
  // 0.5. So 0.975 is still central, while 0.99 is a tail value.
  if (p < low || p > 1 - low) {
    const double q = std::sqrt(-2 * std::log(p < low ? p : 1 - p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    // The tail formula gives the lower, negative quantile. For p = 0.99, q = sqrt(-2 ln 0.01) =
    // 3.035 gives about -2.326, and the sign is turned to 2.326.
    if (p > 1 - low) x = -x;
  } else {
    const double q = p - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  // The error of the distribution function at x; the next line divides it by the normal density to
  // get the step. Using erfc keeps the digits of a small lower tail, which 1 + erf would cancel.
  const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
  const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

Eigen::MatrixXd VarianceTable(const Eigen::VectorXd& lambda, double total) {
  Eigen::MatrixXd table(lambda.size(), 3);
  double cumulative = 0;
  for (Eigen::Index a = 0; a < lambda.size(); ++a) {
    // The total may hold variance beyond the listed factors, so the cumulative percent need not
    // reach 100: lambdas 6 and 3 of a total of 10 give 60 and 90.
    const double percent = total > 0 ? 100.0 * lambda(a) / total : 0.0;
    cumulative += percent;
    table.row(a) << lambda(a), percent, cumulative;
  }
  return table;
}

Eigen::VectorXd ResidualSums(const Eigen::VectorXd& lambda, double total) {
  Eigen::VectorXd rss(lambda.size());
  double explained = 0;
  for (Eigen::Index a = 0; a < lambda.size(); ++a) {
    explained += lambda(a);
    rss(a) = std::max(0.0, total - explained);
  }
  return rss;
}

double SZero(double e, Eigen::Index n, Eigen::Index m, Eigen::Index k, unsigned r) {
  // r is made signed before the subtraction; left unsigned, n - r could wrap instead of going
  // negative. With e = 84, n = 10, m = 5, k = 2 and r = 1 the result is sqrt(84 / (3 * 7)) = 2.
  if (k >= m || k >= n - Eigen::Index(r) || e < 0) return 0;
  return std::sqrt(e / (double(m - k) * double(n - k - Eigen::Index(r))));
}

Eigen::MatrixXd ThetaFromSpectrum(const Eigen::VectorXd& spectrum, Eigen::Index factors, Eigen::Index n) {
  Eigen::MatrixXd theta = Eigen::MatrixXd::Zero(factors, 3);
  const double scale = n > 1 ? 1.0 / double(n - 1) : 0.0;
  for (Eigen::Index k = 1; k <= factors; ++k)
    for (Eigen::Index a = k; a < spectrum.size(); ++a) {
      const double l = std::max(0.0, spectrum(a)) * scale;
      theta.row(k - 1) += Eigen::RowVector3d(l, l * l, l * l * l);
    }
  return theta;
}

Eigen::MatrixXd ThetaFromTraces(const Eigen::MatrixXd& x, const Eigen::VectorXd& lambda, Eigen::Index factors) {
  const Eigen::Index n = x.rows();
  // Both products have the same nonzero eigenvalues, so the smaller one gives the same traces for
  // less work.
  Eigen::MatrixXd g = x.cols() <= x.rows() ? Eigen::MatrixXd(x.transpose() * x) : Eigen::MatrixXd(x * x.transpose());
  // For a symmetric g the trace, the squared norm and the sum below are the sums of its
  // eigenvalues, their squares and their cubes. Eigenvalues 3 and 1 give 4, 10 and 28; taking off
  // the first factor's 3, 9 and 27 leaves 1, 1 and 1.
  const double t1 = g.trace(), t2 = g.squaredNorm();
  const double t3 = (g * g).cwiseProduct(g).sum();
  const double scale = n > 1 ? 1.0 / double(n - 1) : 0.0;
  Eigen::MatrixXd theta(factors, 3);
  double s1 = 0, s2 = 0, s3 = 0;
  for (Eigen::Index k = 1; k <= factors; ++k) {
    const double l = lambda(k - 1);
    s1 += l;
    s2 += l * l;
    s3 += l * l * l;
    // Each difference may fall slightly below zero by rounding once the factors explain nearly
    // everything, hence the clamps.
    theta.row(k - 1) << std::max(0.0, t1 - s1) * scale, std::max(0.0, t2 - s2) * scale * scale,
        std::max(0.0, t3 - s3) * scale * scale * scale;
  }
  return theta;
}

double QLimit(double theta1, double theta2, double theta3, float p) {
  if (theta1 <= 0 || theta2 <= 0) return 0;
  // With all three thetas 1 and p = 0.95, h0 is 1/3, the base is about 1.553 and the limit is its
  // cube, about 3.75.
  const double h0 = 1.0 - 2.0 * theta1 * theta3 / (3.0 * theta2 * theta2);
  const double c = NormalQuantile(double(p));
  if (h0 <= 0 || Missing(c)) return kPcaMissing;
  const double base = c * std::sqrt(2.0 * theta2 * h0 * h0) / theta1 + 1.0 + theta2 * h0 * (h0 - 1.0) / (theta1 * theta1);
  if (base <= 0) return kPcaMissing;
  const double q = theta1 * std::pow(base, 1.0 / h0);
  return Missing(q) ? kPcaMissing : q;
}

Eigen::MatrixXd Residuals(const Eigen::MatrixXd& x, const Eigen::MatrixXd& scores, const Eigen::MatrixXd& loadings,
                          Eigen::Index k) {
  Eigen::MatrixXd e = x;
  if (k > 0) e.noalias() -= scores.leftCols(k) * loadings.leftCols(k).transpose();
  return e;
}

Eigen::MatrixXd Diagnostics(const DiagnosticInput& in) {
  const Eigen::MatrixXd& x = *in.x;
  const Eigen::Index n = x.rows(), m = x.cols(), k = in.k;
  const unsigned r = CompsReduce(in.scaling, unsigned(n), unsigned(m));
  // Signed, because many factors on few samples bring it to zero or below; the loop then takes the
  // branch without an F test.
  const Eigen::Index d = n - k - Eigen::Index(r);
  const double s0 = SZero(in.errorAtK, n, m, k, r);
  const Eigen::VectorXd q = Residuals(x, *in.scores, *in.loadings, k).rowwise().squaredNorm();
  Eigen::MatrixXd out(n, 5);
  for (Eigen::Index i = 0; i < n; ++i) {
    double t2 = 0;
    for (Eigen::Index a = 0; a < k; ++a) {
      const double s = (*in.scores)(i, a);
      // Lambda is a sum of squares, so lambda / (n - 1) is the variance of the score. One
      // eigenvalue that is not positive makes T2 missing, and it stays so for the remaining
      // factors.
      t2 = in.lambda(a) > 0 && !Missing(t2) ? t2 + s * s * double(n - 1) / in.lambda(a) : kPcaMissing;
    }
    const double si = m > k ? std::sqrt(q(i) / double(m - k)) : 0.0;
    double f = 0, prob = 0;
    if (d <= 0 || s0 <= 0) {
      // A sample the factors reproduce up to rounding has no residual.
      const bool none = q(i) <= 1e-12 * x.row(i).squaredNorm();
      f = prob = none ? 0.0 : kPcaMissing;
    } else {
      f = si * si * double(n) / (double(d) * s0 * s0);
      // Fdist takes floats; the cap keeps a huge ratio within float range instead of turning it
      // into infinity.
      prob = 1.0 - Fdist(1.0f, float(d), float(std::min(f, 1e30)));
    }
    out.row(i) << t2, si, f, prob, q(i);
  }
  return out;
}

Eigen::VectorXd Thresholds(Eigen::Index n, Eigen::Index m, Eigen::Index k, SCALING scaling, double errorAtK,
                           float p, const Eigen::RowVectorXd* thetaAtK) {
  const unsigned r = CompsReduce(scaling, unsigned(n), unsigned(m));
  const Eigen::Index d = n - k - Eigen::Index(r);
  Eigen::VectorXd out(5);
  double t2 = 0;
  if (k < n) {
    const double f = FCritical(k, n - k, p);
    // With n = 10, k = 2 and F = 4.46 this is 4.46 * 2 * 99 / (10 * 8), about 11.04.
    t2 = Missing(f) ? kPcaMissing : f * double(k) * (double(n) * double(n) - 1.0) / (double(n) * double(n - k));
  }
  // With d at 1 or below the table is asked for one degree of freedom, so an F threshold is still
  // reported while the residual threshold stays 0.
  const double fRatio = FCritical(1, d <= 1 ? 1 : d, p);
  double residual = 0;
  if (d > 0) {
    // The F ratio of Diagnostics solved for the sample residual: si = sqrt(F) * s0 * sqrt(d / n).
    residual = Missing(fRatio) ? kPcaMissing
                               : std::sqrt(fRatio) * SZero(errorAtK, n, m, k, r) * std::sqrt(double(d) / double(n));
  }
  const double q = thetaAtK ? QLimit((*thetaAtK)(0), (*thetaAtK)(1), (*thetaAtK)(2), p) : 0.0;
  out << t2, residual, fRatio, double(p), q;
  return out;
}

Eigen::VectorXd ModellingPower(const Eigen::MatrixXd& x, const Eigen::MatrixXd& e) {
  Eigen::VectorXd out(x.cols());
  for (Eigen::Index j = 0; j < x.cols(); ++j) {
    const double sx = Deviation(x.col(j));
    out(j) = sx > 0 ? 1.0 - Deviation(e.col(j)) / sx : kPcaMissing;
  }
  return out;
}

Eigen::MatrixXd FactorContribution(const Eigen::MatrixXd& x, const Eigen::MatrixXd& loadings, Eigen::Index a) {
  return x.array().rowwise() * loadings.col(a).transpose().array();
}

Eigen::MatrixXd ScoreContribution(const Eigen::MatrixXd& x, const Eigen::MatrixXd& scores,
                                  const Eigen::MatrixXd& loadings, const Eigen::VectorXd& lambda, Eigen::Index k) {
  const double n1 = double(x.rows() - 1);
  Eigen::MatrixXd weighted = scores.leftCols(k);
  // A factor without a positive eigenvalue gets weight 0 and adds nothing here, whereas
  // Diagnostics makes T2 missing for it.
  for (Eigen::Index a = 0; a < k; ++a)
    weighted.col(a) *= lambda(a) > 0 ? n1 / lambda(a) : 0.0;
  Eigen::MatrixXd product = weighted * loadings.leftCols(k).transpose();
  return x.cwiseProduct(product);
}

}  // namespace pca
