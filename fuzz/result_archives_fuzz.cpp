// The archives of result objects and cluster sets from a project file: the first byte picks the
// object (0 a result's common part, 1 a calibration sub-result, 2 a calibration result set, 3 a
// cluster set), the rest is the block. A block that restores archives again, and that archive
// restores and archives to the same size (identity blocks pack with a fresh seed, so only their
// size is fixed); a cluster set's archive comes back byte for byte.
#include "fuzz/fuzz_support.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/cluster_data_set.h"
#include "shared/alg_res_tr.h"

namespace {

DataType* make(uint8_t selector) {
  switch (selector % 4) {
    case 0: return new BaseRes(new PCAResTR);
    case 1: return new CALIBRes(false);
    case 2: return new PLSRes(false);
    default: return new ClusterDataSet;
  }
}

bool restore(DataType* value, const Bytes& bytes, size_t& used) {
  Bytes copy = bytes;  // exactly as long as the block, so a read past it shows
  unsigned char* end = value->Restore(copy.data(), static_cast<ULONG>(copy.size()));
  used = end ? static_cast<size_t>(end - copy.data()) : 0;
  return end != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::ErrorScope errors;
  DataType* value = make(data[0]);
  value->AddRef();
  size_t used = 0;
  if (restore(value, Bytes(data + 1, data + size), used)) {
    fuzz::Require(used <= size - 1, "a restore answers an address inside its block");
    Bytes first = fuzz::ArchiveOf(value);
    bool cluster = value->IsType(DT_ClusterDataSet);
    fuzz::Require(!first.empty() || cluster, "a restored result archives again");
    if (!first.empty()) {
      DataType* back = make(data[0]);
      back->AddRef();
      fuzz::Require(restore(back, first, used) && used == first.size(), "an archive restores whole");
      Bytes second = fuzz::ArchiveOf(back);
      fuzz::Require(second.size() == first.size(), "an archive restored archives to the same size");
      if (cluster) fuzz::Require(second == first, "a cluster archive comes back byte for byte");
      back->Release();
    }
  } else {
    fuzz::Require(!value->isValid() || value->IsType(DT_ClusterDataSet), "a refused result keeps no record");
  }
  value->Release();
  return 0;
}
