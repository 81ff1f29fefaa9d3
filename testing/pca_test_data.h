#pragma once
// Data and plain reference arithmetic the PCA and SIMCA tests share: the wine table, a small fixture, the
// column preprocessing written out, and factors matched up to sign.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace pcatest {

// 178 samples by 13 variables; the class column (the first) goes to classes.
inline Eigen::MatrixXd Wine(Eigen::VectorXd* classes = nullptr) {
  std::ifstream in(std::string(SOLVARINE_EXAMPLES_DIR) + "/wine.csv");
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string f;
    std::vector<double> row;
    while (std::getline(fields, f, ',')) row.push_back(std::stod(f));
    if (!row.empty()) rows.push_back(row);
  }
  Eigen::MatrixXd x(rows.size(), rows.empty() ? 0 : rows[0].size() - 1);
  if (classes) classes->resize(x.rows());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (classes) (*classes)(i) = rows[i][0];
    for (size_t j = 1; j < rows[i].size(); ++j) x(i, j - 1) = rows[i][j];
  }
  return x;
}

// 10 samples by 4 variables, no two columns alike, no column constant.
inline Eigen::MatrixXd Small() {
  Eigen::MatrixXd x(10, 4);
  x << 2.1, 7.3, 0.4, 11.0, 3.5, 6.1, 0.9, 10.2, 1.8, 8.8, 0.2, 12.5, 4.2, 5.0, 1.4, 9.1, 2.9, 7.9, 0.7, 10.8, 3.1,
      6.6, 1.1, 9.9, 5.0, 4.2, 1.9, 8.0, 1.2, 9.5, 0.1, 13.1, 3.8, 5.7, 1.6, 9.4, 2.5, 7.0, 0.8, 11.3;
  return x;
}

// The six column preprocessings written out plainly.
inline Eigen::MatrixXd Preprocess(const Eigen::MatrixXd& x, int kind) {
  Eigen::MatrixXd out = x;
  for (Eigen::Index j = 0; j < x.cols(); ++j) {
    const double mean = x.col(j).mean();
    double ss = 0;
    for (Eigen::Index i = 0; i < x.rows(); ++i) ss += (x(i, j) - mean) * (x(i, j) - mean);
    const double sd = std::sqrt(ss / double(x.rows() - 1));
    const double lo = x.col(j).minCoeff(), hi = x.col(j).maxCoeff();
    for (Eigen::Index i = 0; i < x.rows(); ++i) {
      const double v = x(i, j);
      switch (kind) {
        case 1: out(i, j) = (v - mean) / sd; break;
        case 2: out(i, j) = v - mean; break;
        case 3: out(i, j) = (v - lo) / (hi - lo); break;
        case 4: out(i, j) = v / sd; break;
        case 5: out(i, j) = (v - mean) / std::sqrt(sd); break;
        default: break;
      }
    }
  }
  return out;
}

// Largest relative difference of columns a and b, after turning b's column to a's sign.
inline double SignedColumnError(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  double worst = 0;
  for (Eigen::Index c = 0; c < a.cols(); ++c) {
    const double sign = a.col(c).dot(b.col(c)) < 0 ? -1.0 : 1.0;
    worst = std::max(worst, (a.col(c) - sign * b.col(c)).norm() / std::max(1e-300, b.col(c).norm()));
  }
  return worst;
}

}  // namespace pcatest
