#pragma once
// What the PLS-DA prediction server keeps and does behind its entries: a stored PLS-DA model
// (its class values the numbers in its Y names) with its transforms, the prediction of a data
// subset with the target's class column, and the items and class tables of that prediction.
// Each call answers S_OK or a failing status with its text, and a refusal keeps what was there.
#include <string>

#include <Eigen/Dense>

#include "components/algservers/common/run_input.h"
#include "components/algservers/regression/regression_predict.h"
#include "platform/com/safearray.h"

namespace plsda {

class PlsDaPredictor {
 public:
  HRESULT Load(TagRef* record, std::string& error);
  // classes: one value per included sample, or null.
  HRESULT Predict(TagRef* record, SAFEARRAY* classes, float p, std::string& error);
  // Item which of the server's numbering, class cls (from 0), at count (0: its chosen count).
  HRESULT Matrix(unsigned which, unsigned long cls, unsigned count, Eigen::MatrixXd& out, std::string& error) const;
  // Class table 9 or 10 at one count per class.
  HRESULT Table(unsigned which, SAFEARRAY* factors, Eigen::MatrixXd& out, std::string& error) const;
  bool Loaded() const { return loaded_; }
  bool Predicted() const { return predicted_; }
  Eigen::Index Classes() const { return values_.size(); }

 private:
  RegressionPredictModel model_;
  Eigen::VectorXd values_;
  KeptRecord transforms_;
  Adjustment adjustment_;
  RegressionPrediction prediction_;
  Eigen::VectorXd actual_;
  bool loaded_ = false, predicted_ = false;
};

}  // namespace plsda
