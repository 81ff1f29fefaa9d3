/*
 * Reads a run's options node and data-subset node into matrices and record copies that the caller
 * owns. Starting from either node, the reader finds the other, takes the options first and the
 * subset second, and collects both in a local result that is moved to the caller only when
 * everything succeeded. Sample marks are applied while the blocks are copied, but X keeps its
 * excluded variables and carries a flag for each, so they can be dropped later. Records are held
 * by tags, which the holder gives back when it is emptied, reassigned or destroyed.
 */
#include "components/algservers/common/run_input.h"

#include <cstdio>

#include "components/algservers/common/big_buffers.h"

#include "shared/subset_tr.h"

// Takes over the other holder's tag without taking a new one, and empties that holder so its
// destructor does not give the same tag back. The self test matters because Drop would otherwise
// release the record being moved.
KeptRecord& KeptRecord::operator=(KeptRecord&& other) noexcept {
  if (this == &other) return *this;
  Drop();
  record_ = other.record_;
  tag_ = other.tag_;
  other.record_ = nullptr;
  other.tag_ = 0;
  return *this;
}

// The old record is let go first, so a failed call leaves the holder empty. A null record counts
// as success, and a tag of 0 means none was given.
bool KeptRecord::Keep(TagRef* record) {
  Drop();
  if (!record) return true;
  ULONG tag = record->Tag();
  if (!tag) return false;
  record_ = record;
  tag_ = tag;
  return true;
}

void KeptRecord::Drop() {
  TagRef* record = record_;
  // Cleared before UnTag, so a call that comes back into this holder meanwhile finds nothing to
  // release twice.
  record_ = nullptr;
  if (record) record->UnTag(tag_);
  tag_ = 0;
}

Eigen::MatrixXd RunInput::IncludedX() const {
  Eigen::Index kept = 0;
  for (bool in : xIncluded) kept += in ? 1 : 0;
  Eigen::MatrixXd out(x.rows(), kept);
  Eigen::Index c = 0;
  for (size_t v = 0; v < xIncluded.size(); ++v)
    if (xIncluded[v]) out.col(c++) = x.col(static_cast<Eigen::Index>(v));
  return out;
}

namespace {

HRESULT Refuse(std::string& error, const char* text) {
  error = text;
  return E_INVALIDARG;
}

// The included samples' positions, or false when the marks do not fit the block's samples.
bool IncludedSamples(SubsetTR* subset, ULONG samples, std::vector<ULONG>& keep) {
  NMark* marks = subset->GetDimRef(0);
  keep.clear();
  keep.reserve(samples);
  for (ULONG j = 0; j < samples; ++j)
    if (!marks || marks->IsMarked(0, j)) keep.push_back(j);
  // Without marks every sample is kept. The count must agree with the subset's own, or the rows
  // would not line up with the other blocks.
  return keep.size() == subset->CountIncluded(0);
}

// A variables-by-samples record as samples by variables.
void Transposed(NVectorFloat* block, Eigen::MatrixXd& out) {
  const ULONG vars = block->DimensionSize(0), samples = block->DimensionSize(1);
  out.resize(samples, vars);
  for (ULONG v = 0; v < vars; ++v) {
    const float* row = PlainVariableRow(block, v);
    // A null row means the values cannot be read directly, and each one then goes through Get.
    for (ULONG j = 0; j < samples; ++j) out(j, v) = row ? row[j] : block->Get(v, j);
  }
}

// The included part of block k, or an empty matrix without the block.
bool IncludedBlock(SubsetTR* subset, ULONG k, Eigen::MatrixXd& out) {
  out.resize(0, 0);
  if (!subset->GetDataRef(k)) return true;
  NVectorFloat* part = subset->GetSubset(k);
  // No subset is a valid result when no variable of the block is included, and out stays empty;
  // otherwise it is a failure.
  if (!part) return subset->CountIncluded(k) == 0;
  Transposed(part, out);
  return true;
}

bool IsTable(NVectorFloat* block) {
  return block && block->GetType() == kTypeNVectorFloat && block->NumDimensions() == 2;
}

HRESULT FindNodes(IShareData* store, STOR_VANE_ID node, STOR_VANE_ID& optionsNode, STOR_VANE_ID& subsetNode,
                  std::string& error) {
  ULONG type = 0;
  HRESULT hr = store->GetNodeType(node, &type);
  if (FAILED(hr)) return Refuse(error, "The run node is not in the data store.");
  optionsNode = subsetNode = 0;
  if (type == kSvNodeRunOptions) {
    optionsNode = node;
    // An id of 0 counts as no parent even when the call succeeds. The parent's type is checked
    // too, as the caller reads its record as a subset.
    if (FAILED(store->GetParent(node, &subsetNode)) || !subsetNode ||
        FAILED(store->GetNodeType(subsetNode, &type)) || type != kSvNodeDataSubset)
      return Refuse(error, "The run-options node has no data-subset parent.");
  } else if (type == kSvNodeDataSubset) {
    subsetNode = node;
    if (FAILED(store->FindChildByType(kSvNodeRunOptions, node, &optionsNode)) || !optionsNode)
      return Refuse(error, "The data-subset node has no run-options child.");
  } else {
    char text[96];
    std::snprintf(text, sizeof text, "A node of type %u is neither run options nor a data subset.", type);
    return Refuse(error, text);
  }
  return S_OK;
}

HRESULT ReadOptions(IShareData* store, STOR_VANE_ID node, RunInput& in, std::string& error) {
  TagRef* record = nullptr;
  // The type test must come before the cast below, which checks nothing itself.
  if (FAILED(store->GetRecord(node, &record)) || !record || !IsRunOptionsType(record->GetType()))
    return Refuse(error, "The run-options node holds no run-options record.");
  auto* options = static_cast<RunOptionsBase*>(record);
  if (!in.options.Keep(CopyRunOptions(options))) return Refuse(error, "No memory for the run options.");
  if (TransformOptionsTR* xfm = options->TrnOpts()) {
    if (xfm->GetType() != kTypeTransformOptionsTR) return Refuse(error, "The run's transforms are not transform settings.");
    auto* copy = new TransformOptionsTR(xfm);
    if (!copy || !in.transforms.Keep(copy)) {
      // After a failed Keep the holder does not own the copy, so it is deleted here unless
      // something else references it.
      if (copy && !copy->IsReferenced()) delete copy;
      return Refuse(error, "No memory for the run's transforms.");
    }
  }
  if (NVectorFloat* classes = options->ValClassVar()) {
    if (classes->NumDimensions() != 1) return Refuse(error, "The class-validation values are not one-dimensional.");
    in.validationClasses.resize(classes->DimensionSize(0));
    for (ULONG i = 0; i < classes->DimensionSize(0); ++i) in.validationClasses(i) = classes->Get(i);
  }
  return S_OK;
}

HRESULT ReadSubset(IShareData* store, STOR_VANE_ID node, RunInput& in, std::string& error) {
  TagRef* record = nullptr;
  if (FAILED(store->GetRecord(node, &record)) || !record || record->GetType() != MVXTR_TYPE_DATASUBSET)
    return Refuse(error, "The data-subset node holds no data-subset record.");
  auto* subset = static_cast<SubsetTR*>(record);
  if (subset->CountIncluded(0) == 0) return Refuse(error, "No sample is included.");
  if (!ReadIncludedRows(subset, in.x)) return Refuse(error, "The X block does not fit its marks.");
  NMark* marks = subset->GetDimRef(1);
  in.xIncluded.assign(subset->NumVariables(1), false);
  ULONG kept = 0;
  // Sets the variable's flag and counts it in one step; without marks each variable is included.
  for (ULONG v = 0; v < in.xIncluded.size(); ++v) kept += (in.xIncluded[v] = !marks || marks->IsMarked(0, v)) ? 1 : 0;
  if (kept != subset->CountIncluded(1)) return Refuse(error, "The X variable marks do not fit the X block.");
  if (!IncludedBlock(subset, 3, in.y) || !IncludedBlock(subset, 2, in.classes))
    return Refuse(error, "A Y or class block does not fit its marks.");
  // An empty block is absent and passes; one with values needs a row for each row of x, since row
  // i must be the same sample in all of them.
  if ((in.y.size() && in.y.rows() != in.x.rows()) || (in.classes.size() && in.classes.rows() != in.x.rows()))
    return Refuse(error, "The blocks hold different numbers of samples.");
  return S_OK;
}

}  // namespace

bool ReadIncludedBlock(SubsetTR* subset, ULONG kind, Eigen::MatrixXd& out) {
  return subset && IncludedBlock(subset, kind, out);
}

bool ReadIncludedRows(SubsetTR* subset, Eigen::MatrixXd& x) {
  NVectorFloat* block = subset ? subset->GetDataRef(1) : nullptr;
  if (!IsTable(block)) return false;
  const ULONG vars = block->DimensionSize(0), samples = block->DimensionSize(1);
  std::vector<ULONG> keep;
  if (!IncludedSamples(subset, samples, keep)) return false;
  const Eigen::Index n = static_cast<Eigen::Index>(keep.size());
  // Reached only after the checks, so a refusal leaves x as it was.
  ResizeBig(x, n, vars);
  for (ULONG v = 0; v < vars; ++v) {
    double* out = x.col(v).data();
    if (const float* row = PlainVariableRow(block, v)) {
      // With samples 0, 2 and 5 included, keep is 0, 2, 5 and out[1] takes row[2]. Matrix columns
      // are contiguous, so out runs down one variable.
      for (Eigen::Index i = 0; i < n; ++i) out[i] = row[keep[i]];
    } else {
      for (Eigen::Index i = 0; i < n; ++i) out[i] = block->Get(v, keep[i]);
    }
  }
  return true;
}

HRESULT ReadRunNode(IShareData* store, STOR_VANE_ID node, RunInput& input, std::string& error) {
  if (!store) return Refuse(error, "No data store.");
  STOR_VANE_ID optionsNode = 0, subsetNode = 0;
  HRESULT hr = FindNodes(store, node, optionsNode, subsetNode, error);
  if (FAILED(hr)) return hr;
  // Filled in place of input; on a failure its destructor gives back the tags already taken.
  RunInput read;
  hr = ReadOptions(store, optionsNode, read, error);
  if (SUCCEEDED(hr)) hr = ReadSubset(store, subsetNode, read, error);
  if (FAILED(hr)) return hr;
  input = std::move(read);
  return S_OK;
}
