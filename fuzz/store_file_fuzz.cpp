// The data store's file. The header's payload size and checksum are set from the input, so the
// fuzzer reaches the tree instead of the checksum. A tree that reads, put in a store, writes a
// file that reads back into a tree that writes the same bytes.
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"

namespace {

// The file bytes of the tree once it is the root of a store of its own; empty when refused.
Bytes encodeInStore(DetachedNode&& tree, ULONG kind) {
  NodeStore store;
  STOR_VANE_ID root = 0;
  if (FAILED(store.Create(0, 0, &root)) || FAILED(store.Graft(root, std::move(tree)))) return {};
  std::vector<BYTE> bytes;
  if (!EncodeStoreFile(store, root, kind, bytes)) return {};
  return Bytes(bytes.begin(), bytes.end());
}

bool holdsCertificate(const DetachedNode& node) {
  if (fuzz::HoldsCertificate(node.record)) return true;
  for (const DetachedNode& child : node.children)
    if (holdsCertificate(child)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  Bytes input = fuzz::WithSoundStoreHeader(data, size);
  ULONG kind = 0;
  DetachedNode tree;
  if (!DecodeStoreFile(input.data(), input.size(), &kind, &tree)) return 0;
  // A certificate's bytes change at every write (see fuzz_support.h); its texts are checked by
  // the tagged-record target.
  bool exact = !holdsCertificate(tree);
  Bytes first = encodeInStore(std::move(tree), kind);
  fuzz::Require(!first.empty(), "a tree that was read writes again");
  DetachedNode back;
  ULONG backKind = 0;
  fuzz::Require(DecodeStoreFile(first.data(), first.size(), &backKind, &back), "a written tree reads back");
  fuzz::Require(backKind == kind, "a written tree reads back with its kind");
  Bytes second = encodeInStore(std::move(back), backKind);
  fuzz::Require(!second.empty(), "a tree read back writes again");
  if (exact) fuzz::Require(second == first, "a tree read back writes the same bytes");
  return 0;
}
