#pragma once
// What the KNN run server keeps of a run or a reload, and the answers it gives from it.
#include <string>

#include <Eigen/Dense>

#include "components/algservers/knn/knn_numerics.h"
#include "platform/com/safearray.h"

namespace knn {

struct KnnRun {
  unsigned scaling = 0;
  int kmax = 0;
  int best = 0;
  ClassTable table;
  Eigen::VectorXd classes;   // n
  Eigen::MatrixXd votes;     // n x kmax
  Eigen::VectorXd misses;    // kmax
  Eigen::MatrixXd nearest;   // n x C: distance to the nearest other member of each class
  Eigen::MatrixXd stats;     // C x 2
  Eigen::MatrixXd transformed, scaled;  // n x m
  Eigen::RowVectorXd offset, factor;    // m
  bool Empty() const { return kmax == 0; }
};

// The arrays a reload is given, as rows by columns.
struct StoredRun {
  Eigen::MatrixXd classValues, classInfo, votes;
  Eigen::RowVectorXd offset, factor;
  int k = 0;
};

// The largest number of neighbours n samples allow: min(n - 1, 255).
int NeighbourLimit(Eigen::Index samples);
// Refused with a text for kmax 0 or above NeighbourLimit, missing X values or class values.
bool CheckRun(const Eigen::MatrixXd& scaled, const Eigen::VectorXd& classes, unsigned kmax, std::string& error);

// A leave-one-out run on scaled rows (transformed: the same before the scaling).
bool FitRun(Eigen::MatrixXd transformed, Eigen::MatrixXd scaled, Eigen::RowVectorXd offset, Eigen::RowVectorXd factor,
            const Eigen::VectorXd& classes, unsigned scaling, unsigned kmax, KnnRun& run, std::string& error);
// A run rebuilt from the transformed rows and a run's stored arrays: nothing is voted again.
// Refused with a text, run unchanged, when the arrays do not fit the rows or one another.
bool ReloadRun(const Eigen::MatrixXd& transformed, const StoredRun& stored, unsigned scaling, unsigned kmax,
               KnnRun& run, std::string& error);

// The reload's arrays as the server is handed them (any may be null), checked against the
// sizes the rows, the run options and the caller give, then ReloadRun.
struct ReloadArrays {
  SAFEARRAY* classValues = nullptr;
  SAFEARRAY* classInfo = nullptr;
  SAFEARRAY* votes = nullptr;
  SAFEARRAY* offset = nullptr;
  SAFEARRAY* factor = nullptr;
};
bool ReloadFromArrays(const Eigen::MatrixXd& transformed, const ReloadArrays& arrays, unsigned classes, unsigned k,
                      unsigned scaling, unsigned kmax, KnnRun& run, std::string& error);

// Run matrix which (KnnMatrix) at k (0: the optimal k).
bool RunMatrix(const KnnRun& run, unsigned which, unsigned k, Eigen::MatrixXd& out, std::string& error);

}  // namespace knn
