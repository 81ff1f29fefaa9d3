#pragma once
// The most distant pair of samples, shared by Kennard-Stone and Duplex.
#include <Eigen/Core>
#include <vector>

namespace ranking {

// Samples as the columns of T (centred, so the Gram products keep their precision).
// Which of several equally distant pairs wins: the scan that reaches it first.
enum class PairScan {
  BySmaller,  // smaller member ascending, then larger ascending
  ByLarger,   // larger member ascending, then smaller ascending
};

struct SamplePair {
  Eigen::Index smaller = -1, larger = -1;  // 0-based; -1 when fewer than two samples qualify
};

// skip, when given, holds true for the samples that take no part.
SamplePair FarthestPair(const Eigen::MatrixXd& T, const std::vector<char>* skip, PairScan scan);

// T's columns: the rows of X less the column means.
Eigen::MatrixXd CentredSamples(const Eigen::MatrixXd& X);

}  // namespace ranking
