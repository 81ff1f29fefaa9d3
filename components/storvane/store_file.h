#pragma once
// The data store's file: one tree, the written node with everything under it.
//
// Layout (ours; every word u32 little-endian):
//   header  := magic "SVTR", version 1, kind (1 native, 4 binary model), nodeCount,
//              payloadSize, crc32 of the payload
//   payload := node
//   node    := type, kind, labelLength, label bytes, hasRecord (0 or 1),
//              record (the record streamer's framing) when hasRecord, childCount, node*
// On read the file must be exactly header + payload, the checksum must match, and every
// count and length must fit in what is left: node counts in nodeCount, bytes in the payload.
#include <string>
#include <vector>

#include "components/storvane/node_store.h"

constexpr ULONG kSvFileMagic = 0x52545653u;  // "SVTR"
constexpr ULONG kSvFileVersion = 1;
constexpr ULONG kSvFileHeaderSize = 24;
constexpr ULONG kSvMaxDepth = 256;
// The fewest payload bytes a node takes (its five words), which bounds any node count read.
constexpr ULONG kSvMinNodeBytes = 20;

// The message a refused file is declared with (the path as parameter).
constexpr ULONG kMsgStoreFileRefused = 10195;

ULONG SvCrc32(const BYTE* data, size_t size);

// The file's bytes for the tree of root; false when a record will not write itself or the tree
// is deeper than kSvMaxDepth.
bool EncodeStoreFile(const NodeStore& store, STOR_VANE_ID root, ULONG kind, std::vector<BYTE>& bytes);
// The tree the bytes hold and their kind, or false with tree left empty.
bool DecodeStoreFile(const BYTE* data, size_t size, ULONG* kind, DetachedNode* tree);

// Writes the tree to path through a temporary file in the same folder that replaces path only
// once it is complete. S_OK, SV_E_WRITE.
HRESULT WriteStoreFile(const NodeStore& store, STOR_VANE_ID root, ULONG kind, const std::string& path);
// S_OK with the tree and its kind; SV_E_FILE_MISSING when it cannot be opened, SV_E_BAD_FILE
// (declared with kMsgStoreFileRefused) when its contents are refused.
HRESULT ReadStoreFile(const std::string& path, ULONG* kind, DetachedNode* tree);
