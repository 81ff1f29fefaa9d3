// The archive of an ALS result from a project file. A block too short for its head or name
// leaves the record as it was; one whose base cannot be restored withdraws the record; a
// restored one archives again, and that archive restores whole to the same values.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qem/drivers/als/als_results.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"

namespace {

std::vector<double> fieldsOf(ALSRes* res) {
  ALSResTR* r = res->GetAlgResTR();
  return {double(r->GetScaling()), double(r->GetComponents()), double(r->GetThingySetting()),
          double(r->GetUnimodalityOfAmounts()), double(r->GetUnimodalityOfProfiles()),
          double(r->GetNonNegativityOfAmounts()), double(r->GetNonNegativityOfProfiles()),
          double(r->GetClosureChoice()), double(r->GetInitialEstimatesSource()), double(r->GetMaxIterations()),
          double(r->GetIterations())};
}

ALSRes* target() {
  auto* res = new ALSRes;
  res->AddRef();
  res->GetAlgResTR()->SetComponents(4);
  res->OMFolderName_Share(new MvName("before", 0));
  return res;
}

bool restore(ALSRes* res, const Bytes& bytes, size_t& used) {
  Bytes copy = bytes;  // exactly as long as the block, so a read past it shows
  unsigned char* end = res->Restore(copy.data(), static_cast<ULONG>(copy.size()));
  used = end ? static_cast<size_t>(end - copy.data()) : 0;
  return end != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  ALSRes* res = target();
  ALSResTR* record = res->GetAlgResTR();
  const std::vector<double> before = fieldsOf(res);
  size_t used = 0;
  if (restore(res, Bytes(data, data + size), used)) {
    fuzz::Require(used <= size, "a restore answers an address inside its block");
    const std::vector<double> f = fieldsOf(res);
    Bytes first = fuzz::ArchiveOf(res);
    fuzz::Require(!first.empty(), "a restored result archives again");
    ALSRes* back = target();
    fuzz::Require(restore(back, first, used) && used == first.size(), "an archive restores whole");
    fuzz::Require(fieldsOf(back) == f, "an archive restores its values");
    back->Release();
  } else if (res->GetAlgResTR()) {
    fuzz::Require(res->GetAlgResTR() == record && fieldsOf(res) == before, "a refused head leaves the record");
  } else {
    fuzz::Require(!res->isValid(), "a withdrawn record leaves the result invalid");
  }
  res->Release();
  return 0;
}
