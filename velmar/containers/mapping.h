#pragma once
// Tells receivers of a broadcast how element indices change when rows or columns are deleted,
// inserted or reordered: a table of index entries addressed from a base index, optionally split
// into divisions (consecutive runs of entries whose sizes add up to the entry count). How entries
// read is the sender's convention: for a deletion, entry i is the new index of old index i or
// kMappingDropped; for a reordering, entry i is the old index now found at position i.
#include "platform/kernel/types.h"
#include "velmar/data/info_packet.h"

constexpr ULONG kMappingDropped = 0xFFFFFFFF;
constexpr ULONG kMappingErrNoMemory = 10151;
constexpr ULONG kMappingErrDivisions = 10175;

class VELMAR_API Mapping : public InfoPacket {
 public:
  // Copies count entries, or makes the identity table (entry k = base + k) when entries is null.
  Mapping(UINT count, const UINT* entries, UINT base);
  ~Mapping() override;

  // The caller keeps i within the table.
  ULONG& operator[](ULONG i) { return entries_[static_cast<LONG>(i) - base_]; }

  ULONG FindNewIndex(ULONG value) const;
  ULONG GetNumValids() const;
  ULONG MaxMap() const;
  // n division sizes follow as unsigned 32-bit arguments; they must add up to the entry count.
  bool SetDivisions(ULONG n, ...);
  ULONG GetDivision(ULONG i) const { return i < divisionCount_ ? divisions_[i] : 0; }
  ULONG GetNumDivisions() const { return divisionCount_; }
  // Moves the entries first .. last by distance places, those passed over filling the gap.
  bool Shift(ULONG first, ULONG last, int distance);

  LONG GetBaseIndex() const { return base_; }
  ULONG GetCount() const { return count_; }

 private:
  LONG base_;
  ULONG count_;
  ULONG* entries_;
  ULONG divisionCount_;
  ULONG* divisions_;
};
