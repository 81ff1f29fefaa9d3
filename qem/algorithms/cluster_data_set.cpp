/*
 * Keeps the merges of a clustering in one tagged record and converts them to and from a flat
 * archive. Every change of record goes through hold, which pairs the record with the tag needed to
 * give it back; Init and the destructor use it with null. The accessors pass straight through to
 * the record and tolerate its absence. Archive reads through them, while Restore fills a separate
 * record and swaps it in at the end.
 */
#include "qem/algorithms/cluster_data_set.h"

#include <cstring>

#include "shared/cluster_tr.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

const char kRestoreSource[] = "ClusterDataSet::Restore";

void putWord(unsigned char* at, const void* value) { std::memcpy(at, value, 4); }

}  // namespace

ClusterDataSet::ClusterDataSet() : DataType(DT_ClusterDataSet), record_(nullptr), tag_(0) {}

ClusterDataSet::ClusterDataSet(ULONG n) : ClusterDataSet() {
  // The record is held only after its vectors for n merges exist; otherwise it goes to ShakeTag
  // and the set stays without one.
  ClusterTR* record = new ClusterTR;
  if (record && record->InitForMerges(n))
    hold(record);
  else if (record)
    record->ShakeTag();
}

ClusterDataSet::ClusterDataSet(ClusterTR* record) : ClusterDataSet() { hold(record); }

ClusterDataSet::~ClusterDataSet() { Init(); }

void ClusterDataSet::hold(ClusterTR* record) {
  // The new record is tagged before the old one is untagged, so holding the same record again
  // never leaves it untagged. A zero tag means refusal, and the set then keeps what it had.
  ULONG tag = record ? record->Tag() : 0;
  if (record && !tag) {
    record->ShakeTag();
    return;
  }
  ClusterTR* old = record_;
  ULONG oldTag = tag_;
  record_ = record;
  tag_ = tag;
  if (old) old->UnTag(oldTag);
}

bool ClusterDataSet::Init() {
  hold(nullptr);
  return true;
}

ULONG ClusterDataSet::ClusterCount() const { return record_ ? record_->NumMerges() : 0; }

float ClusterDataSet::DistMax() const { return record_ ? record_->GetDistMax() : 0.0f; }

void ClusterDataSet::DistMax_Set(float d) {
  if (record_) record_->SetDistMax(d);
}

LONG ClusterDataSet::IdxHigh(ULONG i) const { return record_ ? record_->GetIndex(ClusterTR::kHigh, i) : 0; }
void ClusterDataSet::IdxHigh_Set(ULONG i, LONG v) {
  if (record_) record_->SetIndex(ClusterTR::kHigh, i, v);
}
LONG ClusterDataSet::IdxLo(ULONG i) const { return record_ ? record_->GetIndex(ClusterTR::kLow, i) : 0; }
void ClusterDataSet::IdxLo_Set(ULONG i, LONG v) {
  if (record_) record_->SetIndex(ClusterTR::kLow, i, v);
}
LONG ClusterDataSet::NumSamps(ULONG i) const { return record_ ? record_->GetIndex(ClusterTR::kJoined, i) : 0; }
void ClusterDataSet::NumSamps_Set(ULONG i, LONG v) {
  if (record_) record_->SetIndex(ClusterTR::kJoined, i, v);
}
float ClusterDataSet::MrDist(ULONG i) const { return record_ ? record_->GetDistance(i) : 0.0f; }
void ClusterDataSet::MrDist_Set(ULONG i, float v) {
  if (record_) record_->SetDistance(i, v);
}

unsigned char* ClusterDataSet::Archive(ULONG& size) {
  ULONG n = ClusterCount();
  size = 0;
  // The bound keeps the 32-bit total from wrapping: at most 268435454 merges pass, giving
  // 4294967280 bytes.
  if (n == 0 || n > (0xFFFFFFFFu - kClusterArchiveHeadBytes) / kClusterArchiveMergeBytes) return nullptr;
  ULONG total = kClusterArchiveMergeBytes * n + kClusterArchiveHeadBytes;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (!block) return nullptr;
  float dmax = DistMax();
  putWord(block, &dmax);
  putWord(block + 4, &n);
  for (ULONG i = 0; i < n; ++i) {
    // Merge 1 of 2 starts at 16 + 16 = 32 and ends with the 48-byte block.
    unsigned char* at = block + kClusterArchiveHeadBytes + kClusterArchiveMergeBytes * i;
    LONG high = IdxHigh(i), low = IdxLo(i), joined = NumSamps(i);
    float dist = MrDist(i);
    putWord(at, &high);
    putWord(at + 4, &low);
    putWord(at + 8, &joined);
    putWord(at + 12, &dist);
  }
  size = total;
  return block;
}

unsigned char* ClusterDataSet::Archive() {
  ULONG size = 0;
  return Archive(size);
}

void ClusterDataSet::FreeArchive(unsigned char* block) {
  if (block) i_free(block);
}

// The merge count is checked against the bytes there before anything is made for it; the record
// is replaced only once the new one is whole.
bool ClusterDataSet::Restore(BoundedReader& in) {
  ULONG dmaxBits = 0, n = 0;
  // Reading goes through a copy, so a refusal leaves the caller's reader where it was.
  BoundedReader r = in;
  if (!r.ReadU32(dmaxBits) || !r.ReadU32(n) || r.Left() < 8) {
    err_Declare(kRestoreSource, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
                "The cluster archive is shorter than its head.");
    return false;
  }
  r.pos += 8;
  // Dividing the bytes left avoids the overflow that multiplying n could cause. With 40 bytes left
  // 2 merges fit, so a count of 3 is refused.
  if (n > r.Left() / kClusterArchiveMergeBytes) {
    err_Declare(kRestoreSource, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
                "The cluster archive holds fewer merges than its count.");
    return false;
  }
  ClusterTR* record = new ClusterTR;
  if (!record || !record->InitForMerges(n)) {
    if (record) record->ShakeTag();
    err_Declare(kRestoreSource, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, "No memory for the merges.");
    return false;
  }
  float dmax;
  std::memcpy(&dmax, &dmaxBits, 4);
  record->SetDistMax(dmax);
  for (ULONG i = 0; i < n; ++i) {
    ULONG words[4];
    // The count check above already proved that these 16 bytes are there.
    r.Read(words, sizeof words);
    float dist;
    std::memcpy(&dist, &words[3], 4);
    record->SetIndex(ClusterTR::kHigh, i, LONG(words[0]));
    record->SetIndex(ClusterTR::kLow, i, LONG(words[1]));
    record->SetIndex(ClusterTR::kJoined, i, LONG(words[2]));
    record->SetDistance(i, dist);
  }
  // From here on nothing can be refused, so the previous record is given up only now.
  hold(record);
  in = r;
  return true;
}
