#pragma once
// The one-dimensional bit set of the data model (exclusions, selections, memberships, row and
// column masks): bits addressed by index from a base index, kept in a tagged NMark store of one
// bit per mark that other holders may share. Archived as u32 base index, u32 bit count, then the
// bits eight to a byte, first bit in the most significant bit.
#include "platform/kernel/types.h"
#include "shared/n_mark.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

constexpr ULONG kNoSetBit = 0xFFFFFFFFu;
constexpr ULONG kDataBitmapArchiveHeaderBytes = 8;
// TestBit on an index outside the bitmap: index, bit count, base index.
constexpr ULONG kDataBitmapErrIndex = 20802;
// An archive block shorter than its bit count says: bit count, bytes left.
constexpr ULONG kDataBitmapErrBlock = 20803;
constexpr ULONG kDataBitmapErrNoMemory = 10151;

class VELMAR_API DataBitmap : public DataType {
 public:
  explicit DataBitmap(ULONG n = 0, bool value = false, ULONG base = 0);
  // Over the marks of a one-dimensional record: share takes a record of highest mark 1 as the
  // store itself; otherwise every non-zero mark becomes a set bit of a store of its own.
  DataBitmap(NMark* mark, ULONG base, bool share);
  DataBitmap(DataBitmap& other);
  ~DataBitmap() override;
  DataBitmap& operator=(const DataBitmap&) = delete;

  bool operator==(DataType& other) override;
  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  ULONG GetArchiveSize() override;
  // Refuses (declared error, false, bitmap and reader unchanged) a block shorter than its count.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
  bool Validate() override { return false; }
  bool Invalidate() override { return true; }
  bool isValid() const override { return true; }

  ULONG NumBits() const;
  ULONG NumBytes() const { return NumBits() / 8 + (NumBits() % 8 ? 1 : 0); }
  ULONG GetBaseIndex() const { return base_; }
  void SetBaseIndex(ULONG base) { base_ = base; }

  bool IsBit(ULONG i) const;
  bool TestBit(ULONG i);
  bool SetBit(ULONG i, bool value);
  bool ClearBit(ULONG i);
  bool ToggleBit(ULONG i);
  void SetAll();
  void ClearAll();
  bool ToggleAll();

  // False when the store cannot take n bits (the bits stay as they were).
  bool Resize(UINT n, bool value);
  bool Copy(DataBitmap* other);
  bool IsEqual(DataBitmap* other);
  bool Merge(DataBitmap* other);
  bool SetBits(DataBitmap& other) { return Merge(&other); }
  bool ClearBits(DataBitmap& other);
  ULONG Toggle(DataBitmap* other);
  // Removes the bits whose indices are set in mask; bits outside the mask's range are kept.
  ULONG DeleteBits(DataBitmap* mask);
  bool Splice(DataBitmap* other);
  bool Slide(ULONG first, ULONG last, int distance);
  bool Swap(ULONG i, ULONG j);

  ULONG FirstSetBit(ULONG from);
  ULONG LastSetBit(ULONG from);
  ULONG TotalRangeSet(ULONG first, ULONG last);
  ULONG TotalSet() { return TotalRangeSet(0, 0xFFFFFFFFu); }
  ULONG TotalUnset() { return NumBits() - TotalSet(); }
  void LogNMark(char* text);

  NMark* Store() const { return store_; }

 private:
  // Bits by position (index minus base); neither grows the store nor declares anything.
  bool at(ULONG position) const;
  bool put(ULONG position, bool value);
  bool lastIndex(ULONG& last) const;
  static NMark* newStore(ULONG n);
  void adopt(NMark* store);

  NMark* store_;
  ULONG tag_;
  ULONG base_;
};
