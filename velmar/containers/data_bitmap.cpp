/*
 * Keeps a run of bits numbered from a base index in a tagged mark store, and combines, moves,
 * searches and archives such runs. Public calls take indices; subtracting the base gives the
 * position that the private at and put pass to the store. Without a store the bitmap has zero
 * bits, and Resize makes one on demand. Edits, Copy and Merge work on the held store in place, so
 * other holders of a shared store see them, while Restore switches to a new store. Operations that
 * rebuild the bits first take a copy to read from.
 */
#include "velmar/containers/data_bitmap.h"

#include <cstdint>

#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

const char kRestoreSource[] = "DataBitmap::Restore (BoundedReader &)";

// Rounds up without adding 7 first, which would wrap for counts near the 32-bit limit; 9 bits give
// 1 + 1 = 2 bytes.
ULONG bytesFor(ULONG bits) { return bits / 8 + (bits % 8 ? 1 : 0); }

// Low byte first, the order BoundedReader::ReadU32 expects.
void putWord(unsigned char* at, ULONG value) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(value >> (8 * b));
}

}  // namespace

DataBitmap::DataBitmap(ULONG n, bool value, ULONG base)
    : DataType(DT_BitMap), store_(nullptr), tag_(0), base_(base) {
  if (n == 0) return;
  adopt(newStore(n));
  if (store_ && value) store_->Fill(1);
}

DataBitmap::DataBitmap(NMark* mark, ULONG base, bool share)
    : DataType(DT_BitMap), store_(nullptr), tag_(0), base_(base) {
  if (!mark || mark->NumDimensions() != 1) return;
  ULONG n = mark->DimensionSize(0);
  if (n == 0) return;
  if (share) {
    // A record with another highest mark is not taken, and the bitmap stays without a store.
    if (mark->HighMark() == 1) adopt(mark);
    return;
  }
  adopt(newStore(n));
  if (!store_) return;
  for (ULONG k = 0; k < n; ++k)
    if (!mark->IsMarked(0, k)) put(k, true);
}

DataBitmap::DataBitmap(DataBitmap& other) : DataType(DT_BitMap), store_(nullptr), tag_(0), base_(0) {
  Copy(&other);
}

DataBitmap::~DataBitmap() { adopt(nullptr); }

// The store is tagged before the old one goes, so adopting the store already held keeps it.
void DataBitmap::adopt(NMark* store) {
  ULONG tag = store ? store->Tag() : 0;
  // A zero tag counts as a refusal and leaves the bitmap without a store. Otherwise the tag is
  // kept, because UnTag needs it when the store is given up.
  if (store && !tag) store = nullptr;
  if (store_) store_->UnTag(tag_);
  store_ = store;
  tag_ = tag;
}

NMark* DataBitmap::newStore(ULONG n) {
  NMark* store = new NMark(ULONG(1), BYTE(1));
  if (!store) return nullptr;
  if (n && !store->Resize(n)) {
    store->ShakeTag();
    return nullptr;
  }
  return store;
}

ULONG DataBitmap::NumBits() const { return store_ ? store_->DimensionSize(0) : 0; }

// On an empty bitmap the answer is false and last is base_ - 1, which wraps for base 0, so check
// the result before relying on last.
bool DataBitmap::lastIndex(ULONG& last) const {
  ULONG n = NumBits();
  last = base_ + n - 1;
  return n > 0;
}

bool DataBitmap::at(ULONG position) const { return store_ && store_->IsMarked(1, position); }

bool DataBitmap::put(ULONG position, bool value) { return store_ && store_->Set(BYTE(value ? 1 : 0), position); }

bool DataBitmap::IsBit(ULONG i) const {
  ULONG n = NumBits();
  // The sum is taken in 64 bits so that a run ending near the top of the index range does not
  // wrap.
  return n > 0 && i >= base_ && uint64_t(i) <= uint64_t(base_) + n - 1;
}

bool DataBitmap::TestBit(ULONG i) {
  if (IsBit(i)) return at(i - base_);
  err_Declare("DataBitmap::TestBit", ERR_ERROR, kDataBitmapErrIndex, 3, ERR_PARAM_UNSIGNED, unsigned(i),
              ERR_PARAM_UNSIGNED, unsigned(NumBits()), ERR_PARAM_UNSIGNED, unsigned(base_));
  return false;
}

bool DataBitmap::SetBit(ULONG i, bool value) {
  // Checks only the lower bound, which keeps the subtraction from wrapping; a position past the
  // end is left to the store's Set.
  if (!store_ || i < base_) return false;
  return put(i - base_, value);
}

bool DataBitmap::ClearBit(ULONG i) { return IsBit(i) && SetBit(i, false); }

bool DataBitmap::ToggleBit(ULONG i) { return IsBit(i) && put(i - base_, !at(i - base_)); }

void DataBitmap::SetAll() {
  if (store_) store_->Fill(1);
}

void DataBitmap::ClearAll() {
  if (store_) store_->Fill(0);
}

bool DataBitmap::ToggleAll() {
  bool result = false;
  for (ULONG k = 0; k < NumBits(); ++k) result = put(k, !at(k));
  return result;
}

bool DataBitmap::Resize(UINT n, bool value) {
  if (!store_) adopt(newStore(0));
  if (!store_) return false;
  // Set before the store is resized, so that added bits take this value.
  store_->SetFillDefault(BYTE(value ? 1 : 0));
  return store_->Resize(ULONG(n));
}

bool DataBitmap::IsEqual(DataBitmap* other) {
  if (!other) return false;
  if (other == this) return true;
  ULONG n = NumBits();
  if (n != other->NumBits() || base_ != other->base_) return false;
  for (ULONG k = 0; k < n; ++k)
    if (at(k) != other->at(k)) return false;
  return true;
}

bool DataBitmap::Copy(DataBitmap* other) {
  if (IsEqual(other)) return true;
  // A null source counts as zero bits: this bitmap is emptied and keeps its base.
  ULONG n = other ? other->NumBits() : 0;
  if (!Resize(n, false)) return false;
  if (n > 0 && !store_->Copy(*other->store_)) return false;
  if (other) base_ = other->base_;
  return true;
}

bool DataBitmap::Merge(DataBitmap* other) {
  ULONG otherLast;
  if (!other || !other->lastIndex(otherLast)) return true;
  ULONG low = base_ < other->base_ ? base_ : other->base_;
  ULONG ownLast = 0;
  lastIndex(ownLast);
  ULONG high = ownLast > otherLast ? ownLast : otherLast;
  // A span of all 2^32 indices has a bit count that would wrap to 0.
  if (high - low == 0xFFFFFFFFu) return false;
  DataBitmap copy;
  if (!copy.Copy(this)) return false;
  if (!Resize(high - low + 1, false)) return false;
  // The old bits still sit at positions counted from the old base, so they are wiped before base_
  // moves. Merging 2..4 with 6..7 gives base 2 and 6 bits, with index 5 clear.
  ClearAll();
  base_ = low;
  for (uint64_t i = low; i <= high; ++i) {
    ULONG k = ULONG(i);
    bool set = (copy.IsBit(k) && copy.at(k - copy.base_)) || (other->IsBit(k) && other->at(k - other->base_));
    if (set) put(k - low, true);
  }
  return true;
}

bool DataBitmap::ClearBits(DataBitmap& other) {
  ULONG n = other.NumBits();
  if (NumBits() < n && !Resize(n, false)) return false;
  for (ULONG k = 0; k < n; ++k) {
    ULONG i = base_ + k;
    if (other.TestBit(i)) ClearBit(i);
  }
  return true;
}

ULONG DataBitmap::Toggle(DataBitmap* other) {
  ULONG ownLast, otherLast;
  if (!other || !other->lastIndex(otherLast) || !lastIndex(ownLast)) return 0;
  ULONG first = base_ > other->base_ ? base_ : other->base_;
  ULONG last = ownLast < otherLast ? ownLast : otherLast;
  ULONG count = 0;
  // The 64-bit counter lets the loop end even when last is 0xFFFFFFFF.
  for (uint64_t i = first; i <= last; ++i)
    if (other->at(ULONG(i) - other->base_) && ToggleBit(ULONG(i))) ++count;
  return count;
}

// Closes the gaps and returns the number of bits left; 0 can mean either that nothing is left or
// that a step failed. With base 10, 6 bits and a mask setting 12 and 13, 4 bits remain and the old
// index 14 becomes 12.
ULONG DataBitmap::DeleteBits(DataBitmap* mask) {
  ULONG n = NumBits();
  ULONG ownLast, maskLast;
  if (!mask || !mask->lastIndex(maskLast) || !lastIndex(ownLast)) return n;
  ULONG first = base_ > mask->base_ ? base_ : mask->base_;
  ULONG last = ownLast < maskLast ? ownLast : maskLast;
  ULONG c = mask->TotalRangeSet(first, last);
  if (c == 0) return n;
  DataBitmap copy;
  if (!copy.Copy(this)) return 0;
  if (!Resize(n - c, false)) return 0;
  ClearAll();
  // Every bit outside the mask's range is kept, so a narrow mask never clears the rest.
  ULONG d = 0;
  for (ULONG k = 0; k < n; ++k) {
    ULONG i = base_ + k;
    if (i >= first && i <= last && mask->at(i - mask->base_)) continue;
    // A failed write puts the original bits back from the copy.
    if (!put(d++, copy.at(k))) {
      Copy(&copy);
      return 0;
    }
  }
  return n - c;
}

// Appends by position and ignores the other's base. Both counts are read before the resize, so a
// bitmap can be spliced onto itself.
bool DataBitmap::Splice(DataBitmap* other) {
  if (!other) return true;
  ULONG n = NumBits(), m = other->NumBits();
  if (uint64_t(n) + m > 0xFFFFFFFFu || !Resize(n + m, false)) return false;
  for (ULONG k = 0; k < m; ++k)
    if (!put(n + k, other->at(k))) return false;
  return true;
}

bool DataBitmap::Slide(ULONG first, ULONG last, int distance) {
  if (distance == 0) return true;
  // Signed 64-bit positions let an index below the base show up as negative and be refused.
  int64_t f = int64_t(first) - base_, l = int64_t(last) - base_;
  if (l < f || f + distance < 0 || l + distance >= int64_t(NumBits())) return false;
  int64_t m = l - f + 1;
  DataBitmap copy;
  if (!copy.Copy(this)) return false;
  // The swaps carry the bits in the way across to the other side of the moved run, starting at the
  // end farthest from the target.
  if (distance < 0) {
    for (int64_t p = l; p >= l + distance + 1; --p)
      if (!Swap(ULONG(base_ + p), ULONG(base_ + p - m))) return false;
  } else {
    for (int64_t p = f; p <= f + distance - 1; ++p)
      if (!Swap(ULONG(base_ + p), ULONG(base_ + p + m))) return false;
  }
  // The swaps can leave the run itself rotated, so it is rewritten from the copy. Sliding
  // positions 0..1 by 3 turns a b c d e into c d e b a, and this step makes it c d e a b.
  for (int64_t k = 0; k < m; ++k) put(ULONG(f + distance + k), copy.at(ULONG(f + k)));
  return true;
}

bool DataBitmap::Swap(ULONG i, ULONG j) {
  if (!IsBit(i) || !IsBit(j)) return false;
  bool a = at(i - base_), b = at(j - base_);
  put(i - base_, b);
  return put(j - base_, a);
}

ULONG DataBitmap::FirstSetBit(ULONG from) {
  ULONG n = NumBits();
  if (n == 0) return kNoSetBit;
  ULONG start = (from > base_ ? from : base_) - base_;
  for (ULONG k = start; k < n; ++k)
    if (at(k)) return base_ + k;
  return kNoSetBit;
}

ULONG DataBitmap::LastSetBit(ULONG from) {
  ULONG n = NumBits();
  if (n == 0) return kNoSetBit;
  ULONG start = from - base_;  // below the base this wraps, so the scan starts at the last bit
  if (start > n - 1) start = n - 1;
  // Testing before the decrement lets the unsigned counter reach position 0 and stop there.
  for (ULONG k = start + 1; k-- > 0;)
    if (at(k)) return base_ + k;
  return kNoSetBit;
}

// Clamps the range to the bitmap, so TotalSet can pass the full index range; a range that misses
// the bitmap counts 0.
ULONG DataBitmap::TotalRangeSet(ULONG first, ULONG last) {
  ULONG ownLast;
  if (!lastIndex(ownLast)) return 0;
  ULONG lo = first > base_ ? first : base_;
  ULONG hi = last < ownLast ? last : ownLast;
  ULONG count = 0;
  for (uint64_t i = lo; i <= hi; ++i)
    if (at(ULONG(i) - base_)) ++count;
  return count;
}

void DataBitmap::LogNMark(char* text) {
  if (store_) store_->Log1D(text);
}

bool DataBitmap::operator==(DataType&) { return false; }

ULONG DataBitmap::GetArchiveSize() { return kDataBitmapArchiveHeaderBytes + NumBytes(); }

unsigned char* DataBitmap::Archive() {
  ULONG size;
  return Archive(size);
}

unsigned char* DataBitmap::Archive(ULONG& size) {
  size = GetArchiveSize();
  if (size < kDataBitmapArchiveHeaderBytes + NumBytes()) return nullptr;
  // The block starts zeroed, so only set bits are written and the spare bits of the last byte stay
  // 0. Bit 10 goes to byte 1 as 0x80 >> 2 = 0x20.
  auto* block = static_cast<unsigned char*>(i_malloc0(size, 0));
  if (!block) return nullptr;
  ULONG n = NumBits();
  putWord(block, base_);
  putWord(block + 4, n);
  unsigned char* bits = block + kDataBitmapArchiveHeaderBytes;
  for (ULONG k = 0; k < n; ++k)
    if (at(k)) bits[k / 8] |= static_cast<unsigned char>(0x80u >> (k % 8));
  return block;
}

bool DataBitmap::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  ULONG base = 0, n = 0;
  // The count is checked against the bytes present before a store is made, so a short block cannot
  // ask for a huge one.
  if (!in.ReadU32(base) || !in.ReadU32(n) || bytesFor(n) > in.Left()) {
    in.pos = start;
    err_Declare(kRestoreSource, ERR_ERROR, kDataBitmapErrBlock, 2, ERR_PARAM_UNSIGNED, unsigned(n),
                ERR_PARAM_UNSIGNED, unsigned(in.Left()));
    return false;
  }
  NMark* store = newStore(n);
  if (!store) {
    in.pos = start;
    err_Declare(kRestoreSource, ERR_ERROR, kDataBitmapErrNoMemory, 0);
    return false;
  }
  const uint8_t* bits = in.pos;
  for (ULONG k = 0; k < n; ++k)
    if (bits[k / 8] & (0x80u >> (k % 8))) store->Set(BYTE(1), k);
  in.pos += bytesFor(n);
  // Adopted only once it is filled, so the failures above leave the old bits and base untouched.
  adopt(store);
  base_ = base;
  return true;
}
