#pragma once
// Plain reference arithmetic of the KNN tests: the wine table, the column scalings written out,
// and leave-one-out votes by measuring every distance and sorting.
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace knntest {

// 178 samples by 13 variables as single-precision values (what the store holds); the class
// column (the first) goes to classes.
inline Eigen::MatrixXd Wine(Eigen::VectorXd& classes) {
  std::ifstream in(std::string(SOLVARINE_EXAMPLES_DIR) + "/wine.csv");
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string f;
    std::vector<double> row;
    while (std::getline(fields, f, ',')) row.push_back(double(float(std::stod(f))));
    if (!row.empty()) rows.push_back(row);
  }
  Eigen::MatrixXd x(rows.size(), rows.empty() ? 0 : rows[0].size() - 1);
  classes.resize(x.rows());
  for (size_t i = 0; i < rows.size(); ++i) {
    classes(i) = rows[i][0];
    for (size_t j = 1; j < rows[i].size(); ++j) x(i, j - 1) = rows[i][j];
  }
  return x;
}

// kind 1 autoscale, 5 Pareto.
inline Eigen::MatrixXd Scale(const Eigen::MatrixXd& x, int kind) {
  Eigen::MatrixXd out = x;
  for (Eigen::Index j = 0; j < x.cols(); ++j) {
    const double mean = x.col(j).mean();
    double ss = 0;
    for (Eigen::Index i = 0; i < x.rows(); ++i) ss += (x(i, j) - mean) * (x(i, j) - mean);
    const double sd = std::sqrt(ss / double(x.rows() - 1));
    for (Eigen::Index i = 0; i < x.rows(); ++i) out(i, j) = (x(i, j) - mean) / (kind == 5 ? std::sqrt(sd) : sd);
  }
  return out;
}

inline double Distance(const Eigen::MatrixXd& a, Eigen::Index i, const Eigen::MatrixXd& b, Eigen::Index j) {
  double s = 0;
  for (Eigen::Index v = 0; v < a.cols(); ++v) s += (a(i, v) - b(j, v)) * (a(i, v) - b(j, v));
  return std::sqrt(s);
}

// Every reference row by (distance, position); skip leaves one position out (-1: none).
inline std::vector<std::pair<double, Eigen::Index>> Ordered(const Eigen::MatrixXd& ref, const Eigen::MatrixXd& q,
                                                            Eigen::Index i, Eigen::Index skip) {
  std::vector<std::pair<double, Eigen::Index>> d;
  for (Eigen::Index j = 0; j < ref.rows(); ++j)
    if (j != skip) d.emplace_back(Distance(q, i, ref, j), j);
  std::sort(d.begin(), d.end());
  return d;
}

// The most frequent class of the first k; a tie to the smallest summed distance, then to the
// smaller class value.
inline double VoteOf(const std::vector<std::pair<double, Eigen::Index>>& order, int k, const Eigen::VectorXd& classes) {
  std::map<double, std::pair<int, double>> tally;
  for (int t = 0; t < k; ++t) {
    auto& e = tally[classes(order[t].second)];
    e.first += 1;
    e.second += order[t].first;
  }
  double best = 0;
  int count = -1;
  double sum = 0;
  for (const auto& [value, e] : tally)  // ascending values: a full tie keeps the smaller
    if (e.first > count || (e.first == count && e.second < sum)) best = value, count = e.first, sum = e.second;
  return best;
}

// Leave-one-out votes, samples by kmax.
inline Eigen::MatrixXd LooVotes(const Eigen::MatrixXd& x, const Eigen::VectorXd& classes, int kmax) {
  Eigen::MatrixXd votes(x.rows(), kmax);
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    const auto order = Ordered(x, x, i, i);
    for (int k = 1; k <= kmax; ++k) votes(i, k - 1) = VoteOf(order, k, classes);
  }
  return votes;
}

// Distance of query row i to the nearest row of class c in ref, leaving position skip out.
inline double NearestOfClass(const Eigen::MatrixXd& ref, const Eigen::VectorXd& classes, double c,
                             const Eigen::MatrixXd& q, Eigen::Index i, Eigen::Index skip) {
  double best = 1e300;
  for (Eigen::Index j = 0; j < ref.rows(); ++j)
    if (j != skip && classes(j) == c) best = std::min(best, Distance(q, i, ref, j));
  return best;
}

}  // namespace knntest
