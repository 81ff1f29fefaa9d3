// The packed data-type tree: a tree that reads packs again, and the packed copy reads back into
// a tree that packs to the same bytes.
#include "fuzz/fuzz_support.h"
#include "velmar/data/data_type.h"
#include "velmar/data/dt_instantiator.h"

namespace {

Bytes zip(DataType& root) {
  ULONG counter = 0;
  List* nodes = root.EnumerateDataTypes(nullptr, counter);
  uint64_t size = uint64_t(DataType::GetTOCSize(nodes)) + DataType::GetDataSize(nodes);
  DataType::FreeEnumerateDataTypes(nodes);
  unsigned char* packed = root.Zip(0);
  if (!packed) return {};
  Bytes bytes(packed, packed + size);
  DataType::FreeZip(packed);
  return bytes;
}

// The caller holds the root: packing enumerates the tree, taking and dropping a reference on each
// node, which destroys a node nobody holds.
class HeldRoot {
 public:
  HeldRoot() : root_(new DataType(DT_DataSet)) { root_->AddRef(); }
  ~HeldRoot() { root_->Release(); }
  HeldRoot(const HeldRoot&) = delete;
  HeldRoot& operator=(const HeldRoot&) = delete;
  DataType& operator*() const { return *root_; }

 private:
  DataType* root_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  HeldRoot root;
  if (!(*root).Unzip(data, static_cast<ULONG>(size), velmar::DT_Instantiator)) return 0;
  Bytes first = zip(*root);
  fuzz::Require(!first.empty(), "a tree that was read packs again");
  // A reading answers whether an entry below the root was read, so a tree whose entries were all
  // of types the instantiator does not make packs to its root alone, which answers false.
  HeldRoot copy;
  bool children = (*root).GetNumDataTypeChildren() > 0;
  fuzz::Require((*copy).Unzip(first.data(), static_cast<ULONG>(first.size()), velmar::DT_Instantiator) == children,
                "a packed tree reads back");
  fuzz::Require(zip(*copy) == first, "a packed tree read back packs to the same bytes");
  return 0;
}
