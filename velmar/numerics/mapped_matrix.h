#pragma once
// Read-and-write views of a Matrix through maps of included columns and rows, so that plots,
// the table view and the charts address mapped column c, row r while the values stay in the full
// matrix. Maps are Buffer<ULONG> objects of base index 1 holding 1-based positions; exclusion
// sets are DataBitmaps whose set bits exclude. A view is never archived.
//
// OldMappedMatrix: one column map and one row map, shared by the column vectors it owns; columns
// and rows drop out by the exclusion bitmaps and, unless kept, by holding empty cells (1e38).
// MappedMatrix: reference maps (the source positions of the matrix's columns and rows) and index
// maps (the matrix's columns and rows shown), shared with copies.
#include "platform/kernel/types.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/data_type.h"
#include "velmar/numerics/mapped_vector.h"
#include "velmar/numerics/matrix.h"
#include "velmar/velmar_api.h"

class DataBitmap;

class VELMAR_API OldMappedMatrix : public DataType {
 public:
  OldMappedMatrix();
  OldMappedMatrix(Matrix* m, DataBitmap* colX, DataBitmap* rowX, int keepColsWithEmpties, int keepRowsWithEmpties);
  OldMappedMatrix(OldMappedMatrix& other);
  ~OldMappedMatrix() override;
  OldMappedMatrix& operator=(const OldMappedMatrix&) = delete;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override { return nullptr; }
  bool Restore(BoundedReader&) override { return false; }
  using DataType::Restore;
  bool Validate() override { return false; }
  bool Invalidate() override { return false; }
  bool isValid() const override { return false; }

  virtual float Get(ULONG c, ULONG r);
  // The vector of mapped column col; null outside the view.
  virtual MappedVector* GetCol(ULONG col);
  virtual ULONG GetCols();
  virtual ULONG GetRows();
  virtual float Min();
  virtual float Max();
  virtual float MinByCol(ULONG first, ULONG last);
  virtual float MaxByCol(ULONG first, ULONG last);
  virtual Matrix* GetMatrix();
  // The source position of mapped column (row) i; 0 outside the view.
  virtual ULONG GetSourceCol(ULONG i);
  virtual ULONG GetSourceRow(ULONG i);
  virtual bool Set(ULONG c, ULONG r, float v);
  // New bitmaps of the source counts, base 1, with the mapped positions clear (set = excluded).
  virtual DataBitmap* GenColumnMap();
  virtual DataBitmap* GenRowMap();
  // New arrays {count, source position 1, ...}; the caller frees them with delete[].
  virtual ULONG* GenColumnIndexMap();
  virtual ULONG* GenRowIndexMap();
  virtual bool IsTransposed();
  virtual void SetTransposed(bool transposed);

  // x is indexed by mapped position from its base index; set bits drop out of the view.
  void ApplyRowExclusions(DataBitmap* x);
  void ApplyColExclusions(DataBitmap* x);
  // Keeps the mapped columns (rows) up to the first whose source position exceeds n (m).
  void LimitSize(ULONG n, ULONG m);
  bool HasEmpties();
  void MarkCondensed();
  bool IsCondensed() const { return condensed_; }

  ULONG GetSourceCols() const { return sourceCols_; }
  ULONG GetSourceRows() const { return sourceRows_; }

 protected:
  bool transposed_;
  ULONG sourceCols_;
  ULONG sourceRows_;

 private:
  void makeVectors();
  void deleteVectors();
  DataBitmap* emptyMask(DataBitmap* x, ULONG n, bool byColumn, DataBitmap* colX, DataBitmap* rowX, bool keep);
  DataBitmap* genMap(ULONG sourceCount, ULONG mapped, bool columns);
  ULONG* genIndexMap(ULONG mapped, bool columns);

  Matrix* matrix_;
  bool condensed_;
  Buffer<MappedVector*>* vectors_;
  Buffer<ULONG>* colMap_;
  Buffer<ULONG>* rowMap_;
};

class VELMAR_API MappedMatrix : public OldMappedMatrix {
 public:
  // Missing reference maps are the identity of the matrix's counts; missing index maps the
  // identity of their reference map.
  MappedMatrix(Matrix* m, Buffer<ULONG>* colRef, Buffer<ULONG>* rowRef, Buffer<ULONG>* colIdx, Buffer<ULONG>* rowIdx);
  // Reference maps from the clear bits of colRef and rowRef (over the source), index maps from
  // the clear bits of colIdx and rowIdx (over the matrix); a missing bitmap excludes nothing.
  MappedMatrix(Matrix* m, DataBitmap* colRef, DataBitmap* rowRef, DataBitmap* colIdx, DataBitmap* rowIdx);
  // Shares the four maps; the view reads its own copy of the matrix.
  MappedMatrix(MappedMatrix& other);
  ~MappedMatrix() override;

  MappedVector* GetCol(ULONG col) override;
  ULONG GetCols() override { return colIdx_ ? colIdx_->Size() : 0; }
  ULONG GetRows() override { return rowIdx_ ? rowIdx_->Size() : 0; }
  Matrix* GetMatrix() override { return matrix_; }
  ULONG GetSourceCol(ULONG i) override { return MapEntry(colRef_, MapEntry(colIdx_, i)); }
  ULONG GetSourceRow(ULONG i) override { return MapEntry(rowRef_, MapEntry(rowIdx_, i)); }

  void BuildReferenceMaps(DataBitmap* colX, DataBitmap* rowX);
  void BuildIndexMaps(DataBitmap* colX, DataBitmap* rowX);
  // The position in the column (row) reference map whose entry is src; 0 when none.
  ULONG MapColIndex(ULONG src) { return positionOf(colRef_, src); }
  ULONG MapRowIndex(ULONG src) { return positionOf(rowRef_, src); }
  void ClearTransposed() { transposed_ = false; }

 private:
  void hold(Matrix* m);
  void makeVectors();
  static ULONG positionOf(Buffer<ULONG>* map, ULONG src);
  static void replace(Buffer<ULONG>*& member, Buffer<ULONG>* map);

  Matrix* matrix_;
  Buffer<NewMappedVector*>* vectors_;
  Buffer<ULONG>* colRef_;
  Buffer<ULONG>* rowRef_;
  Buffer<ULONG>* colIdx_;
  Buffer<ULONG>* rowIdx_;
};
