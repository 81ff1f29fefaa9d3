/*
 * Converts a stored tree to the bytes of a store file and back. Encoding walks the nodes depth
 * first, parent before children, and fills in the header's count, size and checksum once the
 * payload is known. Decoding checks the header and checksum first, then rebuilds the nodes while
 * counting down the number the header promised. Records pass through small stream proxies, so the
 * record streamer works directly on the byte buffer in both directions. The path-based functions
 * add whole-file reading and replacing around this.
 */
#include "components/storvane/store_file.h"

#include <cstdio>

#include "components/storvane/file_bytes.h"
#include "platform/kernel/config_folder.h"
#include "shared/record_streamer.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/errors/error_manager.h"

namespace {

void put32(std::vector<BYTE>& out, ULONG w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(w >> (8 * i)));
}

// Overwrites a word already in the buffer, for header fields known only after the payload is
// written.
void set32(std::vector<BYTE>& out, size_t at, ULONG w) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<BYTE>(w >> (8 * i));
}

// Records write their blocks through this into the file's bytes.
struct AppendProxy : StreamProxy {
  std::vector<BYTE>* out;
  explicit AppendProxy(std::vector<BYTE>& to) : StreamProxy(nullptr, nullptr, nullptr, append), out(&to) {}
  // The streamer calls back with the base proxy, so the buffer is reached by a downcast. The
  // product is widened to size_t first, as two ULONGs could overflow.
  static ULONG append(StreamProxy* p, void* buffer, ULONG size, ULONG count) {
    const BYTE* from = static_cast<const BYTE*>(buffer);
    static_cast<AppendProxy*>(p)->out->insert(static_cast<AppendProxy*>(p)->out->end(), from,
                                              from + static_cast<size_t>(size) * count);
    return count;
  }
};

// Records read their blocks through this, never past the payload's end.
struct ReaderProxy : StreamProxy {
  BoundedReader* reader;
  explicit ReaderProxy(BoundedReader& from) : StreamProxy(nullptr, nullptr, take, nullptr), reader(&from) {}
  // Gives whole elements only: with 10 bytes left, a request for 3 elements of 4 bytes yields 2,
  // and the short count tells the streamer. A size of 0 must leave early because of the division.
  static ULONG take(StreamProxy* p, void* buffer, ULONG size, ULONG count) {
    BoundedReader* r = static_cast<ReaderProxy*>(p)->reader;
    if (size == 0) return 0;
    if (count > r->Left() / size) count = static_cast<ULONG>(r->Left() / size);
    r->Read(buffer, static_cast<size_t>(size) * count);
    return count;
  }
};

// Appends the node and everything under it, and counts the nodes written. On false, out keeps a
// partial payload that the caller must not use.
bool encodeNode(const NodeStore& store, STOR_VANE_ID id, ULONG depth, std::vector<BYTE>& out, ULONG& count) {
  const SvNode* node = store.Find(id);
  // The root has depth 0, so kSvMaxDepth itself is still allowed. An id the store does not know
  // fails the whole encoding.
  if (!node || depth > kSvMaxDepth || node->label.size() > 0xFFFFFFFFu || count == 0xFFFFFFFFu) return false;
  ++count;
  put32(out, node->type);
  put32(out, node->kind);
  put32(out, static_cast<ULONG>(node->label.size()));
  out.insert(out.end(), node->label.begin(), node->label.end());
  put32(out, node->record ? 1 : 0);
  if (node->record) {
    AppendProxy proxy(out);
    if (!RecordStreamWrite(node->record, &proxy)) return false;
  }
  put32(out, static_cast<ULONG>(node->children.size()));
  for (STOR_VANE_ID child : node->children)
    if (!encodeNode(store, child, depth + 1, out, count)) return false;
  return true;
}

// budget: the nodes the header still allows.
bool decodeNode(BoundedReader& in, ULONG depth, ULONG& budget, DetachedNode& node) {
  ULONG length = 0, hasRecord = 0, children = 0;
  // Testing budget before the decrement keeps it from wrapping. The budget is shared by the whole
  // tree, so each node uses up one, whatever its depth.
  if (depth > kSvMaxDepth || budget == 0) return false;
  --budget;
  // The label's length is checked against the remaining bytes before the label is copied and pos
  // moved, so pos cannot pass the end.
  if (!in.ReadU32(node.type) || !in.ReadU32(node.kind) || !in.ReadU32(length) || length > in.Left()) return false;
  node.label.assign(reinterpret_cast<const char*>(in.pos), length);
  in.pos += length;
  if (!in.ReadU32(hasRecord) || hasRecord > 1) return false;
  if (hasRecord) {
    ReaderProxy proxy(in);
    TagRef* record = RecordStreamRead(&proxy);
    if (!record) return false;
    if (!node.Take(record)) {
      record->ShakeTag();
      return false;
    }
  }
  // Both limits come before the resize, so a damaged count cannot request a huge vector: 100 bytes
  // left allow at most 5 children of 20 bytes.
  if (!in.ReadU32(children) || children > budget || children > in.Left() / kSvMinNodeBytes) return false;
  node.children.resize(children);
  for (DetachedNode& child : node.children)
    if (!decodeNode(in, depth + 1, budget, child)) return false;
  return true;
}

}  // namespace

// The common reflected CRC-32: the register starts as all ones and is inverted at the end, so
// empty input gives 0. The table is built on the first call and then reused.
ULONG SvCrc32(const BYTE* data, size_t size) {
  static const auto table = [] {
    std::vector<ULONG> t(256);
    for (ULONG i = 0; i < 256; ++i) {
      ULONG c = i;
      // Eight shifts work out in advance what one byte does to the register, so the main loop
      // needs one lookup per byte.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  ULONG crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

bool EncodeStoreFile(const NodeStore& store, STOR_VANE_ID root, ULONG kind, std::vector<BYTE>& bytes) {
  bytes.clear();
  // The last three words are placeholders for the node count, payload size and checksum, patched
  // at offsets 12, 16 and 20 below.
  for (ULONG w : {kSvFileMagic, kSvFileVersion, kind, 0u, 0u, 0u}) put32(bytes, w);
  ULONG count = 0;
  if (!encodeNode(store, root, 0, bytes, count)) return false;
  size_t payload = bytes.size() - kSvFileHeaderSize;
  if (payload > 0xFFFFFFFFu) return false;
  set32(bytes, 12, count);
  set32(bytes, 16, static_cast<ULONG>(payload));
  // The checksum covers the payload only; the header's fields are checked by value on reading.
  set32(bytes, 20, SvCrc32(bytes.data() + kSvFileHeaderSize, payload));
  return true;
}

bool DecodeStoreFile(const BYTE* data, size_t size, ULONG* kind, DetachedNode* tree) {
  BoundedReader header(data, size);
  ULONG magic = 0, version = 0, fileKind = 0, nodes = 0, payload = 0, crc = 0;
  if (!header.ReadU32(magic) || !header.ReadU32(version) || !header.ReadU32(fileKind) ||
      !header.ReadU32(nodes) || !header.ReadU32(payload) || !header.ReadU32(crc))
    return false;
  // The order matters: the payload size must equal the bytes really left before the checksum runs
  // over that many.
  if (magic != kSvFileMagic || version != kSvFileVersion ||
      (fileKind != kSvFileNative && fileKind != kSvFileBinaryModel) || header.Left() != payload ||
      nodes > payload / kSvMinNodeBytes || SvCrc32(header.pos, payload) != crc)
    return false;
  // Decodes into a local tree, so a refusal leaves the caller's tree and kind untouched.
  DetachedNode read;
  // Counted down to exactly 0, nodes shows that the header's count was true, and no bytes may
  // follow the last node.
  if (!decodeNode(header, 0, nodes, read) || nodes != 0 || header.Left() != 0) return false;
  *tree = std::move(read);
  *kind = fileKind;
  return true;
}

HRESULT WriteStoreFile(const NodeStore& store, STOR_VANE_ID root, ULONG kind, const std::string& path) {
  std::vector<BYTE> bytes;
  // The tree is encoded fully in memory first, so a record that fails to write leaves the old file
  // as it was.
  if (!EncodeStoreFile(store, root, kind, bytes)) return SV_E_WRITE;
  return ReplaceWholeFile(platform::NativePath(path.c_str()), bytes) ? S_OK : SV_E_WRITE;
}

HRESULT ReadStoreFile(const std::string& path, ULONG* kind, DetachedNode* tree) {
  FileBytes bytes;
  bool opened = false;
  // The limit is the largest file a 32-bit payload size can describe, header included.
  if (ReadWholeFile(platform::NativePath(path.c_str()), kSvFileHeaderSize + 0xFFFFFFFFull, bytes, opened) &&
      DecodeStoreFile(bytes.Data(), bytes.Size(), kind, tree))
    return S_OK;
  // If the file was opened, any failure, in reading or decoding, counts as bad contents.
  if (!opened) return SV_E_FILE_MISSING;
  err_Declare("Storvane::OpenFile", ERR_ERROR, kMsgStoreFileRefused, 1, ERR_PARAM_STRING, path.c_str());
  return SV_E_BAD_FILE;
}
