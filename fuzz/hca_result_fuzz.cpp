// The archive of an HCA result from a project file. A refused block leaves the record as it was;
// a restored one holds its values within their ranges, archives again, and that archive restores
// whole and archives to the same size (identity blocks pack with a fresh seed).
#include "fuzz/fuzz_support.h"
#include "qem/drivers/hca/hca_results.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"

namespace {

struct Fields {
  long scaling, distance, linkage, samples;
  bool operator==(const Fields& o) const {
    return scaling == o.scaling && distance == o.distance && linkage == o.linkage && samples == o.samples;
  }
};

Fields fieldsOf(HCARes* res) {
  HCAResTR* r = res->GetAlgResTR();
  return {long(r->GetScaling()), r->GetDistance(), r->GetClusterMethod(), long(r->GetSmpVectors())};
}

HCARes* target() {
  auto* res = new HCARes;
  res->AddRef();
  HCAResTR* r = res->GetAlgResTR();
  r->SetScaling(static_cast<SCALING>(4));
  r->SetDistance(1);
  r->SetClusterMethod(6);
  r->SetSmpVectors(true);
  res->OMFolderName_Share(new MvName("before", 0));
  return res;
}

bool restore(HCARes* res, const Bytes& bytes, size_t& used) {
  Bytes copy = bytes;  // exactly as long as the block, so a read past it shows
  unsigned char* end = res->Restore(copy.data(), static_cast<ULONG>(copy.size()));
  used = end ? static_cast<size_t>(end - copy.data()) : 0;
  return end != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  HCARes* res = target();
  HCAResTR* record = res->GetAlgResTR();
  const Fields before = fieldsOf(res);
  size_t used = 0;
  if (restore(res, Bytes(data, data + size), used)) {
    fuzz::Require(used <= size, "a restore answers an address inside its block");
    const Fields f = fieldsOf(res);
    fuzz::Require(f.distance >= 0 && f.distance <= 2 && f.linkage >= 0 && f.linkage <= 7,
                  "restored values stay within their ranges");
    Bytes first = fuzz::ArchiveOf(res);
    fuzz::Require(!first.empty(), "a restored result archives again");
    HCARes* back = target();
    fuzz::Require(restore(back, first, used) && used == first.size(), "an archive restores whole");
    fuzz::Require(fieldsOf(back) == f, "an archive restores its values");
    fuzz::Require(fuzz::ArchiveOf(back).size() == first.size(), "an archive restored archives to the same size");
    back->Release();
  } else {
    fuzz::Require(res->GetAlgResTR() == record && fieldsOf(res) == before, "a refused block leaves the record");
  }
  res->Release();
  return 0;
}
