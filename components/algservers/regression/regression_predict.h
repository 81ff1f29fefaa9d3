#pragma once
// What the PCR and PLS prediction servers keep of a stored regression model, and the prediction
// of new rows with it. Both models hold per Y the right vectors V, the upper triangular S
// (diagonal for PCR, bidiagonal for PLS) and UY with X~ V = U S, so at k factors the scores of
// a preprocessed row are t = x~ V_k, its sample-space coordinates u = t S_k^-1, its prediction
// u UY_k (in preprocessed units of y) and its reconstruction u L_k', L = V S' (for PLS the
// columns of X~'U up to the last factor, whose direction past the model is not kept).
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/adjustment.h"
#include "shared/alg_enums.h"

class ModelFBReg;

struct RegressionPredictY {
  Eigen::MatrixXd v;          // m x K
  Eigen::MatrixXd s;          // K x K upper triangular
  Eigen::VectorXd uy;         // K
  Eigen::MatrixXd scores;     // n x K training scores; empty when the model has none
  Eigen::MatrixXd errors;     // K x 6 (or the 5 columns of old files)
  Eigen::VectorXd residual;   // K model residual; empty without
  Eigen::MatrixXd eigen;      // K x 3 variance table; empty without
  Eigen::MatrixXd oscWeights, oscLoadings;  // m x c; empty without OSC
  unsigned best = 1;
  Eigen::Index Factors() const { return v.cols(); }
};

struct RegressionPredictModel {
  SCALING scaling = SCALING_NONE;
  VALIDATING validation = VALIDATING_NONE;
  Eigen::Index samples = 0;                     // n of the model
  Eigen::RowVectorXd xOffset, xFactor;          // m
  Eigen::RowVectorXd yOffset, yFactor;          // one per Y
  Eigen::MatrixXd adjustSpectra;                // N x m; empty without
  std::vector<bool> columns;                    // every X variable, true for a model column
  std::vector<RegressionPredictY> ys;
  Eigen::Index Columns() const { return xOffset.size(); }
};

struct RegressionPrediction {
  Eigen::MatrixXd x;         // n_p x m, preprocessed (before any OSC correction)
  Eigen::MatrixXd measured;  // n_p x Ys: the matched measured values, 1e38 for none
  std::vector<bool> matched; // per model Y
  std::vector<Eigen::MatrixXd> scores;  // per model Y, n_p x K: the corrected rows times V
  std::vector<Eigen::VectorXd> squares;  // per model Y, n_p: each corrected row's squared norm
  float probability = 0.95f;
};

// Prediction items, the PCR numbers (PLS gives the score statistics as 12).
enum RegressionPredictItem : unsigned {
  REG_PDT_ERROR_ANALYSIS = 0,
  REG_PDT_SCORES = 1,
  REG_PDT_OUTLIER_DIAGNOSTICS = 2,
  REG_PDT_OUTLIER_THRESHOLDS = 3,
  REG_PDT_Y = 4,
  REG_PDT_Y_FIT = 5,
  REG_PDT_X_RESIDUALS = 6,
  REG_PDT_X_RECONSTRUCTED = 7,
  REG_PDT_ADJUSTED_X = 8,
  REG_PDT_X_OSC = 9,
  REG_PDT_CONTRIBUTION_SCORES = 10,
  REG_PDT_SCORE_STATS = 11,
};

// The record's stores in double precision (the record's own getters), then
// CheckRegressionModel; algo is the model type the server serves. Refused with a text.
bool ReadRegressionModel(const ModelFBReg& record, unsigned algo, RegressionPredictModel& model, std::string& error);
// Refused with a text: no Y, shapes that do not fit one another, a chosen count outside 1..K,
// missing or non-finite values, a zero divisor, a singular S.
bool CheckRegressionModel(const RegressionPredictModel& model, std::string& error);

// rows: the new samples after the model's transforms over the model's columns; measured: the
// target's included Y (samples by Ys, may be empty); match: per model Y 0 or the 1-based column
// of measured (empty: none matched). Refused with a text, out unchanged.
bool PredictRegressionRows(const RegressionPredictModel& model, const Adjustment& adjustment, Eigen::MatrixXd rows,
                           const Eigen::MatrixXd& measured, const std::vector<unsigned>& match, float p,
                           RegressionPrediction& out, std::string& error);

// Item which of model Y y (from 0) at count (0: the Y's chosen count). Refused with a text: an
// unknown item or Y, a count above K, the adjusted rows of an unadjusted prediction, the score
// statistics of a model without training scores.
bool RegressionPredictMatrix(const RegressionPredictModel& model, const RegressionPrediction& done,
                             const Adjustment& adjustment, unsigned which, unsigned y, unsigned count,
                             Eigen::MatrixXd& out, std::string& error);

// The eight prediction figures of predicted against measured: RMSEP, SEP, Bias, PRESS, r, the
// factor count, and Slope and Intercept of predicted regressed on measured; 1e38 for each
// figure that needs more samples than given.
Eigen::VectorXd PredictionErrorAnalysis(const Eigen::VectorXd& predicted, const Eigen::VectorXd& measured,
                                        unsigned factors);
