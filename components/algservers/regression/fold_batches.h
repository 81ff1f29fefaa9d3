#pragma once
// Folds that each need one product with the same symmetric operator per step are stepped
// together, so the products become one matrix product per step instead of one per fold.
#include <vector>

#include <Eigen/Dense>

// F offers Pending(), Pad(column) writing the vector it needs multiplied, and Take(product).
template <class F>
void StepTogether(const Eigen::MatrixXd& op, std::vector<F>& folds) {
  std::vector<F*> live;
  Eigen::MatrixXd in, out;
  for (;;) {
    live.clear();
    for (F& f : folds)
      if (f.Pending()) live.push_back(&f);
    if (live.empty()) return;
    in.resize(op.rows(), Eigen::Index(live.size()));
    for (size_t j = 0; j < live.size(); ++j) live[j]->Pad(in.col(Eigen::Index(j)));
    out.noalias() = op * in;
    for (size_t j = 0; j < live.size(); ++j) live[j]->Take(out.col(Eigen::Index(j)));
  }
}

// How many folds step together: enough for the product to run at matrix speed, few enough that
// their Krylov vectors stay small.
constexpr size_t kFoldBatch = 64;
