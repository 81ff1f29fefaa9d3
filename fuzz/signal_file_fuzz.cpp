// Spectral data files through the data store's readers. The first byte chooses the reader: 'j'
// JCAMP-DX, anything else SPC. A refused file leaves the tree empty; a read one has names that
// fit its blocks, and when it can be written again, the written file reads back into a tree that
// writes the same bytes.
#include "components/storvane/jcamp_reader.h"
#include "components/storvane/jcamp_writer.h"
#include "components/storvane/spc_reader.h"
#include "components/storvane/spc_writer.h"
#include "fuzz/fuzz_support.h"

namespace {

using Decode = bool (*)(const BYTE*, size_t, DetachedNode*, std::string*);
using Encode = bool (*)(const NodeStore&, STOR_VANE_ID, std::vector<BYTE>&, std::string*);

// The bytes the tree writes as, once it is the root of a store of its own; false when refused.
bool encodeInStore(DetachedNode&& tree, Encode encode, std::vector<BYTE>& bytes) {
  NodeStore store;
  STOR_VANE_ID root = 0;
  if (FAILED(store.Create(0, 0, &root)) || FAILED(store.Graft(root, std::move(tree)))) return false;
  return encode(store, root, bytes, nullptr);
}

void check(const uint8_t* data, size_t size, Decode decode, Encode encode) {
  DetachedNode tree;
  std::string reason;
  if (!decode(data, size, &tree, &reason)) {
    fuzz::Require(tree.children.empty() && !tree.record, "a refused file gives no tree");
    fuzz::Require(!reason.empty(), "a refusal says why");
    return;
  }
  fuzz::Require(tree.type == 1 && tree.children.size() >= 2, "a read file gives a data set");
  std::vector<BYTE> first, second;
  if (!encodeInStore(std::move(tree), encode, first)) return;
  DetachedNode back;
  fuzz::Require(decode(first.data(), first.size(), &back, nullptr), "a written file reads back");
  fuzz::Require(encodeInStore(std::move(back), encode, second), "a file read back writes again");
  fuzz::Require(second == first, "a file read back writes the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size == 0) return 0;
  if (data[0] == 'j')
    check(data + 1, size - 1, DecodeJcamp, EncodeJcamp);
  else
    check(data + 1, size - 1, DecodeSpc, EncodeSpc);
  return 0;
}
