// The archive of an MCR result from a project file. A refused block drops the record; a
// restored one archives again, and that archive restores whole, to the same values and size.
#include "fuzz/fuzz_support.h"
#include "qem/drivers/mcr/cres_results.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"

namespace {

struct Fields {
  ULONG scaling, sources, positions, chosen;
  bool operator==(const Fields& o) const {
    return scaling == o.scaling && sources == o.sources && positions == o.positions && chosen == o.chosen;
  }
};

Fields fieldsOf(CRESRes* res) {
  MCRResTR* r = res->GetAlgResTR();
  return {ULONG(r->GetScaling()), r->GetComponents(), r->GetOptimalSolution(), ULONG(r->GetThingySetting())};
}

CRESRes* target() {
  auto* res = new CRESRes;
  res->AddRef();
  MCRResTR* r = res->GetAlgResTR();
  r->SetComponents(2);
  r->SetOptimalSolution(21);
  r->SetThingySetting(11);
  res->OMFolderName_Share(new MvName("before", 0));
  return res;
}

bool restore(CRESRes* res, const Bytes& bytes, size_t& used) {
  Bytes copy = bytes;  // exactly as long as the block, so a read past it shows
  unsigned char* end = res->Restore(copy.data(), static_cast<ULONG>(copy.size()));
  used = end ? static_cast<size_t>(end - copy.data()) : 0;
  return end != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  CRESRes* res = target();
  size_t used = 0;
  if (restore(res, Bytes(data, data + size), used)) {
    fuzz::Require(used <= size, "a restore answers an address inside its block");
    const Fields f = fieldsOf(res);
    fuzz::Require(f.chosen <= 255, "the chosen position is one byte");
    Bytes first = fuzz::ArchiveOf(res);
    fuzz::Require(!first.empty(), "a restored result archives again");
    CRESRes* back = target();
    fuzz::Require(restore(back, first, used) && used == first.size(), "an archive restores whole");
    fuzz::Require(fieldsOf(back) == f, "an archive restores its values");
    fuzz::Require(fuzz::ArchiveOf(back).size() == first.size(), "an archive restored archives to the same size");
    back->Release();
  } else {
    fuzz::Require(res->GetAlgResTR() == nullptr, "a refused block drops the record");
  }
  res->Release();
  return 0;
}
