#pragma once
// k-nearest-neighbour classification in double precision: Euclidean distances of preprocessed
// rows, neighbours ordered by (distance, position), votes by the most frequent class with ties
// to the smallest summed distance and then to the smaller class value, and the class fit of a
// sample from its distance to the nearest member of each class. Plain functions on Eigen.
#include <string>

#include <Eigen/Dense>

namespace knn {

// Class values ascending with their counts.
struct ClassTable {
  Eigen::VectorXd values;
  Eigen::VectorXd counts;
  Eigen::Index Size() const { return values.size(); }
  // The row of value, or -1.
  Eigen::Index Find(double value) const;
};

// The k nearest reference rows of each query row, nearest first: positions in the reference
// rows and Euclidean distances, query rows by k.
struct Neighbours {
  Eigen::MatrixXi index;
  Eigen::MatrixXd distance;
};

// The class table of class values; refused with a text when a value is missing (1e38 or not
// finite) or not a whole number.
bool MakeClassTable(const Eigen::VectorXd& classes, ClassTable& table, std::string& error);

// Each row's kmax nearest other rows of x (leave-one-out: only the row itself is left out),
// and its distance to the nearest other member of each class (n x C, 1e38 when it has none).
// Candidates come from single-precision blocked products over symmetric tiles (no n x n matrix
// is held) and are measured exactly; a row whose screening cannot vouch for its neighbours is
// measured against every row.
void LeaveOneOutNeighbours(const Eigen::MatrixXd& x, const Eigen::VectorXd& classes, const ClassTable& table,
                           int kmax, Neighbours& out, Eigen::MatrixXd& nearest);
// Each query row's k nearest training rows and its distance to the nearest training member of
// each class (queries x C).
void QueryNeighbours(const Eigen::MatrixXd& train, const Eigen::VectorXd& classes, const ClassTable& table,
                     const Eigen::MatrixXd& queries, int k, Neighbours& out, Eigen::MatrixXd& nearest);

// The class voted by the first k neighbours of row r.
double Vote(const Neighbours& nb, Eigen::Index r, int k, const Eigen::VectorXd& classes);
// Votes of every row for k = 1..kmax (rows by kmax).
Eigen::MatrixXd VoteTable(const Neighbours& nb, int kmax, const Eigen::VectorXd& classes);
// Misses of each column of votes against the actual classes (kmax x 1).
Eigen::VectorXd Misses(const Eigen::MatrixXd& votes, const Eigen::VectorXd& actual);
// The smallest k (from 1) with the fewest misses.
int OptimalK(const Eigen::VectorXd& misses);
// C x C counts, rows actual, columns voted; a value outside the table counts nowhere.
Eigen::MatrixXd ConfusionTable(const Eigen::VectorXd& voted, const Eigen::VectorXd& actual, const ClassTable& table);

// C x 2: per class the mean and the standard deviation (divisor n_c - 1) of its members' near
// distances to their own class; 1e38 where fewer than two values exist.
Eigen::MatrixXd NearDistanceStats(const Eigen::MatrixXd& nearest, const Eigen::VectorXd& classes,
                                  const ClassTable& table);
// (near distance - mean) / sd per class; 1e38 where sd is 0 or a value is missing.
Eigen::MatrixXd ClassFit(const Eigen::MatrixXd& nearest, const Eigen::MatrixXd& stats);
// Per class Ttabl(df, p) with df = n_c, less 1 for autoscaling and mean-centring.
Eigen::VectorXd ClassFitThresholds(const ClassTable& table, unsigned scaling, float p);

}  // namespace knn
