#pragma once
// One data table outside the workspace, as a file gives it: the matrix, its variable and sample
// names and the split of the columns into X, class and Y blocks (in that order). Column names may
// carry the marks of the data files: a leading '*' for a class variable, '$' for a Y variable.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class Matrix;
class MvNames;

// The fixed part of the global block: total, the five counts, the three archive sizes and the
// reserved word.
constexpr ULONG kSlvDataBlockFixedBytes = 40;
// A global block whose sizes do not add up.
constexpr ULONG kSlvDataErrBlock = 10192;

class QEM_API SlvData : public RefClass {
 public:
  SlvData();
  // The holder of a global block (GlobalRestore); empty when the block is refused.
  explicit SlvData(HGLOBAL block);
  ~SlvData() override;
  SlvData(const SlvData&) = delete;
  SlvData& operator=(const SlvData&) = delete;

  // Releases the members and zeroes the counts.
  void Destroy();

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
  ULONG GetReserved() const { return reserved_; }
  void SetReserved(ULONG value) { reserved_ = value; }

  // True when the list is missing or every name in it is empty.
  bool AreSampleNamesBlank() const;
  bool AreVariableNamesBlank() const;
  // Every element becomes value; a columns x rows matrix is made when there is none.
  bool SetDefaultValues(float value);
  // Names "<prefix><index>" ("var" and "smp" without a prefix) from index first (0: the list's
  // base) to the last; a missing list is made with one name per column or row, base 1.
  bool SetDefaultColNames(const char* prefix, ULONG first);
  bool SetDefaultRowNames(const char* prefix, ULONG first);

  // With tag, class column names get a leading '*' and Y column names a leading '$'.
  virtual bool TagVariables(bool tag);
  // Orders the columns X, class, Y by their name marks (stably), strips the marks and sets the
  // counts; values of class columns that are not small integers become missing. The inverse of
  // TagVariables.
  virtual bool PartitionVariables();
  // With flag, texts are made safe for space- and comma-separated files: an empty name becomes
  // 0x02, spaces 0x02 and commas 0x03; without it those two are turned back.
  void TreatNames(bool flag);
  static void TreatOneNames(MvNames* names, bool flag);

  // A new fixed global block (the caller frees it), 0 when a member cannot be archived.
  HGLOBAL GlobalArchive() const;
  // The holder becomes what the block holds; false with a declared error (holder unchanged) when
  // its sizes do not add up or an archive is refused.
  bool GlobalRestore(HGLOBAL block);

 private:
  bool setDefaultNames(MvNames*& names, ULONG count, const char* text, ULONG first);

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
