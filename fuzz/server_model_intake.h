#pragma once
// What the prediction-server intakes share: the data store a server reaches as the process's
// own, a model file read into it from the input's bytes, the walk over its records of one type,
// and a data-subset node of made samples to predict.
#include <cstddef>
#include <cstdint>
#include <functional>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "components/storvane/share_data.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "velmar/memory/heap_manager.h"

namespace fuzz {

// Made once and kept: the servers find it where the host's store would be.
inline IShareData* ProcessStore() {
  static IShareData* store = [] {
    IShareData* made = NewShareData();
    if (made) i_SvInterfaceSet(made);
    return made;
  }();
  return store;
}

// The bytes as a model file (kind 4) read under a new root of the store; 0 when refused.
inline STOR_VANE_ID ReadModelFile(IShareData* sv, const uint8_t* data, size_t size) {
  const Bytes file = WithSoundStoreHeader(data, size);
  const std::string path = ScratchPath("model.svm");
  STOR_VANE_ID root = 0, handle = 0;
  ULONG kind = 0;
  if (!WriteFile(path, file) || FAILED(sv->CreateNode(0, 3, &root))) return 0;
  if (FAILED(sv->OpenFile(root, path.c_str(), 0, &kind, &handle)) || kind != kSvFileBinaryModel) {
    sv->DeleteNode(root);
    return 0;
  }
  sv->CloseFile(handle);
  return root;
}

// Every node below root holding a record of the type, depth first, at most limit of them.
inline void ForEachRecord(IShareData* sv, STOR_VANE_ID root, ULONG type, int limit,
                          const std::function<void(STOR_VANE_ID, TagRef*)>& visit) {
  std::vector<STOR_VANE_ID> pending = {root};
  while (!pending.empty() && limit > 0) {
    const STOR_VANE_ID node = pending.back();
    pending.pop_back();
    TagRef* record = nullptr;
    if (SUCCEEDED(sv->GetRecord(node, &record)) && record && record->GetType() == type) {
      --limit;
      visit(node, record);
    }
    STOR_VANE_ID child = 0;
    if (SUCCEEDED(sv->FirstChild(node, &child)))
      while (child) {
        pending.push_back(child);
        if (FAILED(sv->NextSibling(child, &child))) break;
      }
  }
}

// The samples (rows) as the data-subset node of a pushed tree, every variable included; the
// tree's root goes to root for the caller to delete.
inline STOR_VANE_ID PushSamples(IShareData* sv, const Eigen::MatrixXd& x, STOR_VANE_ID& root) {
  auto* block = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) block->Set(float(x(j, v)), ULONG(v), ULONG(j));
  const RunTree t = PushRunTree(sv, block, nullptr, nullptr, nullptr, ExclusionMarks(ULONG(x.cols()), {}), nullptr);
  root = t.root;
  return t.subset;
}

// A prediction matrix as rows by columns; false when the server refuses it.
template <typename Server>
bool PredictMatrix(Server* server, BYTE which, Eigen::MatrixXd& out) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  if (FAILED(server->GetPredictMatrix(which, 0, &cols, &rows, &a)) || !a) return false;
  std::string error;
  const bool read = SUCCEEDED(SafeArrayToMatrix(a, cols, rows, out, error));
  SafeArrayDestroy(a);
  return read;
}

}  // namespace fuzz
