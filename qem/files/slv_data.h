#pragma once
// One data table outside the workspace, as a file gives it: the matrix, its variable and sample
// names and the split of the columns into X, class and Y blocks (in that order).
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class Matrix;
class MvNames;

class QEM_API SlvData : public RefClass {
 public:
  SlvData();
  ~SlvData() override;
  SlvData(const SlvData&) = delete;
  SlvData& operator=(const SlvData&) = delete;

  // The member itself (no reference added) or, with copy, a new copy nobody holds yet; a copy of
  // a name list is sized to the matrix's rows (samples) or columns (variables). Null when missing.
  Matrix* GetData(bool copy = false) const;
  MvNames* GetSampleNames(bool copy = false) const;
  MvNames* GetVariableNames(bool copy = false) const;
  // Without copy the holder takes a reference on the object, with it a copy; the old one is
  // released. False (holder unchanged) when a copy finds no memory.
  bool SetData(Matrix* matrix, bool copy);
  bool SetSampleNames(MvNames* names, bool copy);
  bool SetVariableNames(MvNames* names, bool copy);
  // Columns and rows from the matrix; a split that does not add up to the columns becomes all X.
  void SetDimensions();
  void SetNumVars(ULONG x, ULONG c, ULONG y);

  ULONG GetNumColumns() const { return columns_; }
  ULONG GetNumRows() const { return rows_; }
  ULONG GetNumIndepVars() const { return numX_; }
  ULONG GetNumClassVars() const { return numClass_; }
  ULONG GetNumDepVars() const { return numY_; }

  // The column-name marks of class ('*') and Y ('$') variables; the data-file readers bring them.
  virtual bool TagVariables(bool tag);
  virtual bool PartitionVariables();

 private:
  ULONG columns_;
  ULONG rows_;
  ULONG numX_;
  ULONG numClass_;
  ULONG numY_;
  Matrix* matrix_;
  MvNames* varNames_;
  ULONG reserved_;
  MvNames* sampleNames_;
};
