/*
 * Spreads a sample selection over the space of the leading principal components. The data are
 * mean-centred and decomposed, the scores of a few factors are kept, and each factor's range is
 * cut into B equal intervals, which together form the blocks. Samples are sorted within their
 * block by distance to its centre, then taken one per block in repeated passes until enough are
 * chosen.
 */
#include "ondrel/selection/hyperblock.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"
#include "velmar/numerics/svd.h"
#include "velmar/numerics/vector.h"

namespace ondrel {
namespace {

// The factors kept: the first g whose cumulative share of the variance passes 0.99 gives 2 for
// g <= 2 and g - 1 beyond, else one more than the factors looked at; never more than there are.
ULONG factorCount(SVD& svd, ULONG k) {
  const ULONG look = std::min<ULONG>(8, k);
  const double total = svd.GetTotalVar();
  double share = 0;
  ULONG v = look + 1;
  for (ULONG g = 1; g <= look; ++g) {
    const double s = svd.GetS()->Get(g, g);
    share += s * s / total;
    if (share > 0.99) {
      // Cumulative shares 0.90, 0.98, 0.995 pass at g = 3 and give 2 factors.
      v = g <= 2 ? 2 : g - 1;
      break;
    }
  }
  return std::min(v, k);
}

// Each block's samples, nearest its centre first (lower sample number on a tie).
using Blocks = std::map<uint64_t, std::vector<std::pair<double, ULONG>>>;

// Only occupied blocks get an entry. The number reads the interval indices as digits in base B,
// first factor lowest: with B = 4, indices 3 and 1 give 3 + 1 * 4 = 7.
Blocks groupIntoBlocks(const Eigen::MatrixXd& scores, ULONG B) {
  const Eigen::RowVectorXd lo = scores.colwise().minCoeff(), range = scores.colwise().maxCoeff() - lo;
  Blocks blocks;
  for (Eigen::Index i = 0; i < scores.rows(); ++i) {
    uint64_t number = 0, weight = 1;
    double distance = 0;
    for (Eigen::Index j = 0; j < scores.cols(); ++j, weight *= B) {
      ULONG index = 0;
      if (range(j) > 0) {
        index = static_cast<ULONG>(std::floor((scores(i, j) - lo(j)) * B / range(j)));
        // The highest score of a factor computes to index B and belongs in the last interval.
        if (index >= B) index = B - 1;
      }
      const double centre = (index + 0.5) * range(j) / B + lo(j), e = scores(i, j) - centre;
      distance += e * e;
      number += index * weight;
    }
    blocks[number].emplace_back(distance, static_cast<ULONG>(i + 1));
  }
  for (auto& block : blocks) std::sort(block.second.begin(), block.second.end());
  return blocks;
}

}  // namespace

Vector* SelectPCA_hyperblock(Matrix* X, unsigned c) {
  if (!X) return nullptr;
  Matrix centred(X);
  if (!centred.ColMeanCenter(nullptr)) return nullptr;
  const ULONG n = centred.GetRows(), w = std::min<ULONG>(c, n), k = std::min(centred.GetCols(), n);
  SVD svd(&centred, k);
  if (!svd.Run(true)) return nullptr;
  const ULONG v = factorCount(svd, k);
  std::unique_ptr<Matrix> scores(svd.GetBestiScores(v));
  if (!scores) return nullptr;
  // Smallest B whose v-th power reaches w: 10 samples on 2 factors give 4, so 16 blocks. For w = 0
  // this is 0, which the call below raises to 1.
  const ULONG B = static_cast<ULONG>(std::ceil(std::pow(double(w), 1.0 / v)));
  Blocks blocks = groupIntoBlocks(matrix_eigen::ToDouble(*scores), std::max<ULONG>(B, 1));
  auto result = std::make_unique<Vector>(w, 0);
  std::vector<size_t> taken(blocks.size(), 0);
  // Ends because w is at most n and the blocks together hold all n samples; used-up blocks are
  // skipped.
  for (ULONG chosen = 0; chosen < w;) {
    size_t b = 0;
    for (auto it = blocks.begin(); it != blocks.end() && chosen < w; ++it, ++b)
      if (taken[b] < it->second.size()) result->Set(++chosen, static_cast<float>(it->second[taken[b]++].second));
  }
  return result.release();
}

}  // namespace ondrel
