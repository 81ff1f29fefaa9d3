#pragma once
// What the PCA prediction server keeps of a stored model, and the projection of new rows on it:
// the model's adjustment, its offset and factor, then the scores on its loadings and the
// diagnostics against the model's own sample count and s0.
#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/adjustment.h"
#include "shared/alg_enums.h"

class ModelPCA;

namespace pca {

struct PcaPredictModel {
  SCALING scaling = SCALING_NONE;
  Eigen::Index samples = 0;           // n of the model
  Eigen::Index optimal = 0;           // 1..F
  Eigen::RowVectorXd offset, factor;  // m
  Eigen::MatrixXd scores;             // n x F
  Eigen::MatrixXd loadings;           // m x F
  Eigen::VectorXd lambda;             // F
  Eigen::VectorXd sZero;              // F
  Eigen::MatrixXd theta;              // F x 3; empty without the Q critical quantities
  std::vector<bool> columns;          // every X variable, true for a model column
};

struct PcaPrediction {
  Eigen::MatrixXd x;       // n_p x m, preprocessed
  Eigen::MatrixXd scores;  // n_p x F
  Eigen::VectorXd squares; // n_p, each preprocessed row's squared norm
  float probability = 0.95f;
  bool augment = false;
};

// A member of the record as rows by columns (a one-dimensional one is one column); false without it.
bool MemberMatrix(const ModelPCA& record, uint32_t member, Eigen::MatrixXd& out);
// The record's stores in double precision, then CheckPredictModel; refused with a text.
bool ReadPredictModel(const ModelPCA& record, PcaPredictModel& model, std::string& error);
// Refused with a text: shapes that do not fit one another, an optimal count outside 1..F,
// missing or non-finite values, a zero divisor.
bool CheckPredictModel(const PcaPredictModel& model, std::string& error);
// rows: new samples after the model's transforms over the model's columns; they become the
// prediction's preprocessed rows in place, so a caller hands over a table it no longer needs.
bool PredictRows(const PcaPredictModel& model, const Adjustment& adjustment, Eigen::MatrixXd rows, float p,
                 bool augment, PcaPrediction& out, std::string& error);
// Prediction matrix which at count (0: the model's optimal count). Refused with a text: an
// unknown number, a count above F, the adjusted rows of an unadjusted prediction.
bool PredictMatrix(const PcaPredictModel& model, const PcaPrediction& done, const Adjustment& adjustment,
                   unsigned which, unsigned count, Eigen::MatrixXd& out, std::string& error);

}  // namespace pca
