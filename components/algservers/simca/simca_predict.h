#pragma once
// What the SIMCA prediction server keeps of a stored model, and the classification of new rows
// against it: the model's adjustment, then per class the class's offset and factor, the
// projection on its first f_c loadings and the residual distance s / s0 with its threshold and
// probability, as the run computes them for its own samples.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/adjustment.h"
#include "components/algservers/simca/simca_numerics.h"

class ModelSIMCA;

namespace simca {

struct SimcaPredictModel {
  SCALING scaling = SCALING_NONE;
  SCOPE scope = SCOPE_LOCAL;
  unsigned factors = 0;              // F, the stored columns of every class's U and V
  // Each class's U, S, V, offset, factor, optimal count f_c, variance and size; its members are
  // the rows of U, and x stays empty: the model keeps no training block.
  std::vector<ClassModel> classes;
  std::vector<bool> columns;         // every X variable, true for a model column
  Eigen::Index Variables() const { return classes.empty() ? 0 : classes[0].v.rows(); }
};

struct SimcaPrediction {
  Eigen::MatrixXd x;                    // n_p x m after the transforms and the adjustment
  Eigen::MatrixXd distances;            // n_p x C
  Eigen::MatrixXd probabilities;        // n_p x C
  Eigen::VectorXd thresholds;           // C
  Eigen::MatrixXd ranked;               // n_p x max(2, C)
  std::vector<Eigen::MatrixXd> scores;  // per class n_p x f_c
};

// The record's stores in double precision, then CheckPredictModel; refused with a text.
bool ReadPredictModel(const ModelSIMCA& record, SimcaPredictModel& model, std::string& error);
// Refused with a text: no class, shapes that do not fit one another, class values not ascending,
// an optimal count outside 1..F, missing or non-finite values, a zero divisor, a negative
// variance.
bool CheckPredictModel(const SimcaPredictModel& model, std::string& error);
// The model's adjustment spectra of every class, stacked, with their class values.
void AdjustmentSpectra(const ModelSIMCA& record, const SimcaPredictModel& model, Eigen::MatrixXd& rows,
                       Eigen::VectorXd& classes);

// rows: new samples after the model's transforms over the model's columns; the adjustment, when
// fitted, corrects them first. With augment each residual becomes sqrt(s^2 + s0^2 T^2 / (n_c - 1)),
// T^2 the sample's Hotelling distance in the class model. Refused with a text: p outside (0, 1),
// another column count, a missing value.
bool PredictRows(const SimcaPredictModel& model, const Adjustment& adjustment, Eigen::MatrixXd rows, float p,
                 bool augment, SimcaPrediction& out, std::string& error);
// Matrix item of class (0 the whole set). Refused with a text: an unknown item, a class that is
// not the one the item asks, the adjusted rows of an unadjusted prediction.
bool PredictMatrix(const SimcaPredictModel& model, const SimcaPrediction& done, const Adjustment& adjustment,
                   unsigned item, unsigned classIndex, Eigen::MatrixXd& out, std::string& error);
// n_p x 3: the predicted rows on offset, factor (m) and loadings (m x 3).
bool GlobalScores(const SimcaPrediction& done, const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor,
                  const Eigen::MatrixXd& loadings, Eigen::MatrixXd& out, std::string& error);
// (C + 1) x (C + 1) from the predicted samples' class values (n_p): rows the model classes, then
// the samples of no model class; columns the best class, then no match.
bool Misclassifications(const SimcaPredictModel& model, const SimcaPrediction& done, const Eigen::VectorXd& actual,
                        Eigen::MatrixXd& out, std::string& error);

}  // namespace simca
