#pragma once
// The HCA run server object: RunNode reads the run, prepares the objects and agglomerates them,
// keeping only the merge list, which GetClusters answers.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/hca/hca_linkage.h"
#include "interfaces/algservers/hca.h"
#include "shared/run_options_tr.h"

namespace hca {

// The objects of a run: the included samples (rows of x) or, with the samples flag 0, the
// included variables; column preprocessing first unless the distance is 1. Refused with a text:
// a linkage or distance out of range, a missing value, a preprocessing the columns refuse, or
// fewer than two objects. On a refusal objects is left as it was.
bool PrepareObjects(const RunOptionsHCA& options, Eigen::MatrixXd x, Eigen::MatrixXd& objects, std::string& error);

// The records of the wire list, 16 bytes a merge, little-endian; dmax is the largest height.
std::vector<unsigned char> WireMerges(const std::vector<Merge>& merges, float& dmax);

// A new server holding one reference; null when memory is short.
IUnknown* NewHCARun();

// The working memory a run may take at most: half the machine's memory.
size_t WorkLimit();

}  // namespace hca
