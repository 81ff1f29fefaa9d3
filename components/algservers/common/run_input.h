#pragma once
// What a server keeps of a run's data-store nodes: its own copies, in double precision, of the
// included part of the pushed data, with the run's settings, so its answers outlive the nodes.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "interfaces/storvane.h"
#include "shared/run_options_tr.h"
#include "shared/subset_tr.h"
#include "shared/transform_options_tr.h"

// A record this holder keeps by its own tag; moving hands the tag on.
class KeptRecord {
 public:
  KeptRecord() = default;
  explicit KeptRecord(TagRef* record) { Keep(record); }
  KeptRecord(KeptRecord&& other) noexcept { *this = std::move(other); }
  KeptRecord& operator=(KeptRecord&& other) noexcept;
  KeptRecord(const KeptRecord&) = delete;
  KeptRecord& operator=(const KeptRecord&) = delete;
  ~KeptRecord() { Drop(); }

  // False when no tag could be taken; the record is then not kept.
  bool Keep(TagRef* record);
  void Drop();
  TagRef* get() const { return record_; }

 private:
  TagRef* record_ = nullptr;
  ULONG tag_ = 0;
};

struct RunInput {
  // Included samples by every X variable: the rows the transforms see.
  Eigen::MatrixXd x;
  // One entry per X variable, true for an included one.
  std::vector<bool> xIncluded;
  // Included samples by included variables of the Y and class blocks; empty without the block.
  Eigen::MatrixXd y;
  Eigen::MatrixXd classes;
  // The class values of class validation, when the run gave them.
  Eigen::VectorXd validationClasses;
  // The run's algorithm fields (a copy without members), and a deep copy of its transforms.
  KeptRecord options;
  KeptRecord transforms;

  const RunOptionsBase* Options() const { return static_cast<const RunOptionsBase*>(options.get()); }
  const TransformOptionsTR* Transforms() const { return static_cast<const TransformOptionsTR*>(transforms.get()); }
  // The included X columns of x, in order.
  Eigen::MatrixXd IncludedX() const;
};

// Node types of a run's tree.
constexpr ULONG kSvNodeDataSubset = 7;
constexpr ULONG kSvNodeRunOptions = 11;

// Reads a run-options node (its parent the data-subset node) or a data-subset node (with a
// run-options child) of store into input. A refusal leaves input as it was, with the reason in
// error.
HRESULT ReadRunNode(IShareData* store, STOR_VANE_ID node, RunInput& input, std::string& error);
// The included X block of a subset record as included samples by every X variable, each value
// moved once; false for a record without a two-dimensional X block or with marks that do not fit.
bool ReadIncludedRows(SubsetTR* subset, Eigen::MatrixXd& x);
// The included part of block kind (2 class, 3 Y) of a subset record as included samples by
// included variables; empty without the block. False when the record is not a subset.
bool ReadIncludedBlock(SubsetTR* subset, ULONG kind, Eigen::MatrixXd& out);
