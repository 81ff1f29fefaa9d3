#pragma once
// The CLS prediction: a stored model's pure spectra resolve new rows under its baselines, with
// the diagnostics and error figures of the run.
#include <array>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/cls/cls_numerics.h"

namespace cls {

struct ClsModelData {
  Eigen::MatrixXd k;             // p by m
  Eigen::VectorXd ess;           // per baseline
  Eigen::RowVectorXd yMeans;     // p
  Eigen::MatrixXd yCovariance;   // p by p
  Eigen::Index samples = 0;      // training samples
  unsigned best = 1;             // 1..5
  std::vector<bool> columns;     // model columns among the data's X variables
  std::array<Augmented, kBaselines> aug;
};

// Builds the augmented spectra of every baseline at the tolerance; refused with a text when the
// parts do not fit one another.
bool PrepareModel(ClsModelData& model, double tolerance, std::string& error);

struct ClsPrediction {
  Eigen::MatrixXd x;          // n_p by m, adjusted
  Eigen::MatrixXd measured;   // n_p by the data's included Ys
  std::vector<unsigned> match;  // per model Y its 1-based measured column, 0 absent
  float probability = 0.95f;
};

// Prediction result which (ClsPredictResult) for Y argument at baseline 1..5 (0: the model's).
bool PredictResult(const ClsModelData& model, const ClsPrediction& prediction, unsigned which, unsigned argument,
                   unsigned baseline, const Eigen::MatrixXd& adjusted, Eigen::MatrixXd& out, std::string& error);

// Per matched Y (columns): RMSEP, SEP, bias, PRESS, r, slope and intercept of the estimates on
// the measured values, and the baseline.
Eigen::MatrixXd ErrorAnalysis(const Eigen::MatrixXd& measured, const Eigen::MatrixXd& estimated, unsigned baseline);

}  // namespace cls
