#pragma once
// The part the PCR and PLS prediction servers share behind their entries: the model read from
// its data-store node with its transforms and adjustment, the target read from its node, and
// the items answered from both. Each entry answers S_OK or a failing status with its text.
#include <string>

#include "components/algservers/common/adjustment.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/regression/regression_predict.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"

class RegressionPredictor {
 public:
  // algo is the model type served; name ("PCR", "PLS") goes into the texts.
  RegressionPredictor(unsigned algo, const char* name) : algo_(algo), name_(name) {}

  // The record of a model node, then the adjustment fitted with the model's adjustment
  // spectra as master and the transfer rows x (rows by the model's columns). A refusal keeps
  // the model loaded before.
  HRESULT Load(STOR_VANE_ID node, ULONG adjustType, ULONG window, float tolerance, ULONG rows, SAFEARRAY* x,
               std::string& error);
  // The included samples of a data-subset node; match may be null.
  HRESULT Predict(STOR_VANE_ID data, float p, SAFEARRAY* match, std::string& error);
  // Item which (REG_PDT numbering) of Y y at count.
  HRESULT Matrix(unsigned which, ULONG y, unsigned count, Eigen::MatrixXd& out, std::string& error) const;

  // What a fuzz target or test hands in without a store.
  HRESULT LoadRecord(TagRef* record, ULONG adjustType, ULONG window, float tolerance, ULONG rows, SAFEARRAY* x,
                     std::string& error);
  HRESULT PredictSubset(TagRef* record, float p, SAFEARRAY* match, std::string& error);

 private:
  unsigned algo_;
  std::string name_;
  RegressionPredictModel model_;
  KeptRecord transforms_;
  Adjustment adjustment_;
  RegressionPrediction prediction_;
  bool loaded_ = false, predicted_ = false;
};

// An array of rows by as many columns as its element count gives; refused with a text for no
// array, another type, or a count that is not a whole multiple of rows.
HRESULT ArrayByRows(SAFEARRAY* array, ULONG rows, Eigen::MatrixXd& out, std::string& error);
// A stored vector (a one-dimensional array) as a row.
HRESULT StoredRow(SAFEARRAY** array, Eigen::RowVectorXd& out, std::string& error);
// An array by rows when one is given; none leaves out empty.
HRESULT OptionalByRows(SAFEARRAY** array, ULONG rows, Eigen::MatrixXd& out, std::string& error);
// m handed out as a new array with its counts; declared when memory is short.
HRESULT HandMatrix(const Eigen::MatrixXd& m, ULONG* cols, ULONG* rows, SAFEARRAY** values);
