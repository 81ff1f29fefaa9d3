#pragma once
// A column of a matrix seen through a map of rows: position i of the view is row map(i) of the
// column. Maps are Buffer<ULONG> objects of base index 1 whose entries are 1-based rows. The
// first generation shares its map with the mapped matrix that made it; the second holds a
// reference map (the source rows) and an index map (the rows of the matrix shown).
#include "platform/kernel/types.h"
#include "velmar/containers/buffer.h"
#include "velmar/numerics/vector.h"
#include "velmar/velmar_api.h"

class DataBitmap;

// Entry i of a map; 0 outside it, so that reading through it answers the empty cell.
VELMAR_API ULONG MapEntry(Buffer<ULONG>* map, ULONG i);
// Drops every entry from the first one above n; the count left.
VELMAR_API ULONG LimitMap(Buffer<ULONG>* map, ULONG n);
// A new map 1..n.
VELMAR_API Buffer<ULONG>* NewIdentityMap(ULONG n);
// A new map of the 1-based positions (from x's base index) of x's clear bits, in order.
VELMAR_API Buffer<ULONG>* NewClearBitMap(DataBitmap* x);
// Whether position (1-based, from x's base index) is set in x; false without x or outside it.
VELMAR_API bool IsExcluded(DataBitmap* x, ULONG position);

class VELMAR_API MappedVector {
 public:
  MappedVector();
  MappedVector(Vector* v, Buffer<ULONG>* map);
  virtual ~MappedVector();
  MappedVector(const MappedVector&) = delete;
  MappedVector& operator=(const MappedVector&) = delete;

  virtual float Get(ULONG i);
  virtual bool Set(ULONG i, float v);
  virtual ULONG Size();
  virtual float Min();
  virtual float Max();
  virtual void SetMap(Buffer<ULONG>* map);
  virtual bool HasEmpties();

  void LimitSize(ULONG n) { LimitMap(map_, n); }
  void MarkCondensed() { condensed_ = true; }
  bool IsCondensed() const { return condensed_; }
  Vector* GetVector() const { return vector_; }

 protected:
  // The vector's row behind position i of the view.
  virtual ULONG Row(ULONG i);
  // How many positions Min, Max and HasEmpties run over.
  virtual ULONG Extent();

 private:
  Vector* vector_;
  Buffer<ULONG>* map_;
  bool condensed_;
};

class VELMAR_API NewMappedVector : public MappedVector {
 public:
  NewMappedVector(Vector* v, Buffer<ULONG>* rowRef, Buffer<ULONG>* rowIdx);
  ~NewMappedVector() override;

  ULONG Size() override;
  void SetMap(Buffer<ULONG>* map) override;

 protected:
  ULONG Row(ULONG i) override { return MapEntry(rowIdx_, i); }
  ULONG Extent() override { return rowIdx_ ? rowIdx_->Size() : 0; }

 private:
  Buffer<ULONG>* rowRef_;
  Buffer<ULONG>* rowIdx_;
};
