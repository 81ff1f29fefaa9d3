#pragma once
// What the KNN prediction server keeps of a stored model, and the classification of new rows
// against it: the model's adjustment, then its offset and factor on both the new rows and the
// training rows, then votes among the k nearest training rows.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/adjustment.h"
#include "components/algservers/knn/knn_numerics.h"

namespace knn {

struct KnnModelData {
  int k = 0;
  unsigned scaling = 0;
  Eigen::RowVectorXd offset, factor;  // m
  Eigen::MatrixXd train;              // training rows after the transforms, n x m
  Eigen::VectorXd classes;            // n
  ClassTable table;
  Eigen::MatrixXd stats;              // C x 2 near-distance mean and sd; empty without class fit
  std::vector<bool> columns;          // every X variable, true for a model column
};

struct KnnPrediction {
  Eigen::VectorXd votes;      // n_p
  Eigen::MatrixXd classFit;   // n_p x C; empty without the model's class fit
  Eigen::VectorXd thresholds; // C; empty without class fit
};

// Refused with a text: shapes that do not fit one another, a k outside 1..n, training classes
// outside the class table, missing values.
bool CheckModel(const KnnModelData& model, std::string& error);
// rows: new samples after the model's transforms over the model's columns. The adjustment, when
// fitted, corrects them first.
bool PredictRows(const KnnModelData& model, const Adjustment& adjustment, Eigen::MatrixXd rows, float p,
                 KnnPrediction& out, std::string& error);

}  // namespace knn
