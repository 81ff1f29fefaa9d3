#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "components/ranking/sample_selection.h"

namespace ranking {
namespace {

using Eigen::Index;

constexpr double kExplained = 0.99;
constexpr Index kMostFactors = 8;

// The factors whose score space is cut into blocks: up to the first that brings the explained
// share past 0.99 (two at least), never more than the decomposition has.
Index factorCount(const Eigen::VectorXd& singular) {
  const Index k = singular.size();
  const double total = singular.squaredNorm();
  Index factors = std::min(kMostFactors, k) + 1;
  double share = 0;
  for (Index g = 1; g <= std::min(kMostFactors, k); ++g) {
    share += singular(g - 1) * singular(g - 1) / total;
    if (share > kExplained) {
      factors = g <= 2 ? 2 : g - 1;
      break;
    }
  }
  return std::clamp<Index>(factors, 1, k);
}

struct Member {
  std::uint64_t block;
  double distance;  // squared, to the centre of its block
  Index sample;
};

// Each sample's block and its distance to that block's centre. A factor without range puts every
// sample in its first block.
std::vector<Member> members(const Eigen::MatrixXd& scores, std::uint64_t perFactor) {
  const Eigen::RowVectorXd low = scores.colwise().minCoeff();
  const Eigen::RowVectorXd range = scores.colwise().maxCoeff() - low;
  const double blocks = static_cast<double>(perFactor);
  std::vector<Member> out;
  for (Index i = 0; i < scores.rows(); ++i) {
    Member member{0, 0, i};
    std::uint64_t weight = 1;
    for (Index j = 0; j < scores.cols(); ++j) {
      double index = 0;
      if (range(j) > 0) index = std::clamp(std::floor((scores(i, j) - low(j)) * blocks / range(j)), 0.0, blocks - 1);
      const double centre = (index + 0.5) * range(j) / blocks + low(j);
      member.distance += (scores(i, j) - centre) * (scores(i, j) - centre);
      member.block += static_cast<std::uint64_t>(index) * weight;
      weight *= perFactor;
    }
    out.push_back(member);
  }
  return out;
}

}  // namespace

Ranking SelectPCA_hyperblock(const Eigen::MatrixXd& X, int count) {
  const Index n = X.rows();
  const Index wanted = std::clamp<Index>(count, 0, n);
  Ranking result;
  if (wanted == 0 || X.cols() == 0) return result;
  const Eigen::MatrixXd centred = X.rowwise() - X.colwise().mean();
  Eigen::BDCSVD<Eigen::MatrixXd> svd(centred, Eigen::ComputeThinU);
  if (svd.info() != Eigen::Success) return Ranking::Failed("The decomposition of the data did not converge.");
  const Eigen::VectorXd singular = svd.singularValues();
  const Index factors = singular.squaredNorm() > 0 ? factorCount(singular) : 1;
  const Eigen::MatrixXd scores = svd.matrixU().leftCols(factors) * singular.head(factors).asDiagonal();
  const auto perFactor =
      static_cast<std::uint64_t>(std::ceil(std::pow(static_cast<double>(wanted), 1.0 / static_cast<double>(factors))));
  std::vector<Member> all = members(scores, std::max<std::uint64_t>(perFactor, 1));
  std::sort(all.begin(), all.end(), [](const Member& a, const Member& b) {
    return std::tie(a.block, a.distance, a.sample) < std::tie(b.block, b.distance, b.sample);
  });
  // Blocks in ascending number, each a run of members nearest its centre first; each pass takes
  // the next member of every block that still has one.
  std::vector<size_t> starts;
  for (size_t i = 0; i < all.size(); ++i)
    if (i == 0 || all[i].block != all[i - 1].block) starts.push_back(i);
  starts.push_back(all.size());
  for (size_t pass = 0; static_cast<Index>(result.positions.size()) < wanted; ++pass)
    for (size_t b = 0; b + 1 < starts.size() && static_cast<Index>(result.positions.size()) < wanted; ++b)
      if (starts[b] + pass < starts[b + 1]) result.positions.push_back(static_cast<int>(all[starts[b] + pass].sample + 1));
  return result;
}

}  // namespace ranking
