#pragma once
// The data-subset record of a run: the full X, class and Y blocks pushed to the data store, the
// marks of their excluded samples and variables, and the included part of each block, made on
// first request and kept. The algorithm servers read it in memory by this layout: thirteen
// members, each a record followed by the tag this record holds on it, in the order marks 0-4,
// data 1-4, subsets 1-4. It is never written to a stream.
#include "shared/held_record.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"

constexpr ULONG MVXTR_TYPE_DATASUBSET = 25;
constexpr ULONG kSubsetBlocks = 4;  // 1 X, 2 class, 3 Y, 4 unused

class VELMAR_API SubsetTR : public TagRef {
 public:
  HeldRecord m_Marks[kSubsetBlocks + 1];  // 0 the samples, k the variables of block k
  HeldRecord m_Data[kSubsetBlocks];       // block k at k - 1: variables by samples
  HeldRecord m_Subset[kSubsetBlocks];     // included part of block k at k - 1

  SubsetTR() { Init(); }
  void Init();

  // Marks k (0 to 4) or data k (1 to 4); other k are ignored. Mark 1 excludes, 0 includes.
  // A record of another type than the member's is refused (false), as is a change of type.
  bool SetDimRef(ULONG k, NMark* marks);
  bool SetDataRef(ULONG k, NVectorFloat* block);
  bool SetSubsetRef(ULONG k, NVectorFloat* subset);
  NMark* GetDimRef(ULONG k) const;
  NVectorFloat* GetDataRef(ULONG k) const;

  ULONG NumVariables(ULONG k) const;
  // k 0: included samples; k 1 to 4: included variables of block k; else 0.
  ULONG CountIncluded(ULONG k) const;
  // The included part of block k: the block itself when nothing is excluded, otherwise a new
  // variables-by-samples record kept for later calls; null when nothing is included.
  NVectorFloat* GetSubset(ULONG k);
  // Variable v of the class block for every included sample, in sample order: a new untagged
  // one-dimensional record, or null without the class block or for v outside it.
  NVectorFloat* IncludedClassValues(ULONG v) const;
  // The 32-bit wrapping sum of the bit patterns of the X block's values.
  ULONG DataSignature() const;

  bool SubsetTRDestructor();

 private:
  static bool Included(NMark* marks, ULONG i) { return !marks || marks->IsMarked(0, i); }
  NVectorFloat* BuildSubset(ULONG k, ULONG rows, ULONG samples) const;
};

VELMAR_API bool SUBDestructor(TagRef* record);

// A contiguous run of the values of variable v of a plain two-dimensional record, or null when
// the record is a view, transposed or holds no data there.
VELMAR_API const float* PlainVariableRow(NVectorFloat* block, ULONG v);
