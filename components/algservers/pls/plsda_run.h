#pragma once
// What the PLS-DA run server keeps of a run: the PLS run of the dummy Ys of the chosen class
// variable, the classes and each sample's class value; and the class tables it answers.
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/pls/pls_run.h"
#include "components/algservers/pls/plsda_classes.h"

namespace plsda {

struct DaRun {
  pls::PlsRun pls;
  ClassCoding classes;
  Eigen::VectorXd actual;  // the class value of every included sample
  bool Empty() const { return pls.Empty(); }
};

// Column classVar (from 1) of the included class block. Refused with a text.
bool ClassColumn(const RunInput& input, unsigned long classVar, Eigen::VectorXd& column, std::string& error);

// The classes of column classVar and the run of their dummy Ys; refused with a text, run unchanged.
bool FitDaRun(const RunInput& input, Eigen::MatrixXd transformed, unsigned long classVar,
              const pls::Settings& settings, DaRun& run, std::string& error);

// Class table which (PlsDaTable) at one count per class (0: its optimal count). Refused with a text.
bool DaClassTable(DaRun& run, unsigned which, const Eigen::VectorXd& factors, Eigen::MatrixXd& out,
                  std::string& error);

}  // namespace plsda
