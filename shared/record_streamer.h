#pragma once
// Drives a tagged record's block callbacks to write it, with its sub-records, to a stream and to
// build it again from one; the data store persists its node records the same way.
//
// Framing (ours, all u32 little-endian):
//   record     := typeId, blockCount, block*, subCount, sub*
//   block      := size, size bytes      (size = SizeOfBlock(b); WriteBlock(b) must write exactly that)
//   sub        := present (0 or 1), record if present
//
// Reading builds the record by its type id (CreateTagRefByType), hands each block to ReadBlock
// through a proxy bounded to that block's bytes (a record cannot read into the next block; what
// it leaves unread is skipped), hands each child to SetSubTagRef (which tags it), checks that the
// block count is the one the record reports once block 0 has set its version, and runs
// FinalizeRead last. Any failure is declared and the half-built record is dropped.
#include "shared/stream_proxy.h"
#include "shared/tag_ref.h"

// Writes record (null: nothing is written, false) through proxy.
VELMAR_API bool RecordStreamWrite(TagRef* record, StreamProxy* proxy);
// A new, untagged record, or null.
VELMAR_API TagRef* RecordStreamRead(StreamProxy* proxy);
