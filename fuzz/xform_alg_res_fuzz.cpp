// The archive of a transform result from a project file. A block that restores archives again,
// and that archive restores whole and archives to the same size (the identity block packs with a
// fresh seed, so only its size is fixed); a refused block leaves no record behind.
#include "fuzz/fuzz_support.h"
#include "qem/drivers/xform/xform_results.h"

namespace {

bool restore(DataType* value, const Bytes& bytes, size_t& used) {
  Bytes copy = bytes;  // exactly as long as the block, so a read past it shows
  unsigned char* end = value->Restore(copy.data(), static_cast<ULONG>(copy.size()));
  used = end ? static_cast<size_t>(end - copy.data()) : 0;
  return end != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  auto* value = new XFormAlgRes;
  value->AddRef();
  size_t used = 0;
  if (restore(value, Bytes(data, data + size), used)) {
    fuzz::Require(used <= size, "a restore answers an address inside its block");
    Bytes first = fuzz::ArchiveOf(value);
    fuzz::Require(!first.empty(), "a restored result archives again");
    auto* back = new XFormAlgRes;
    back->AddRef();
    fuzz::Require(restore(back, first, used) && used == first.size(), "an archive restores whole");
    fuzz::Require(fuzz::ArchiveOf(back).size() == first.size(), "an archive restored archives to the same size");
    back->Release();
  } else {
    fuzz::Require(!value->isValid(), "a refused result keeps no record");
  }
  value->Release();
  return 0;
}
