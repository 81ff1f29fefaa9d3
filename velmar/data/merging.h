#pragma once
// The description of new data to be merged into the main data table, carried by the broadcast
// that announces merged data: the new data split into its independent, class and dependent
// variable blocks, the names of its samples and of each block's variables, the direction of the
// merge and the sizes of the data before it. The packet holds one reference on every block and
// name list it keeps.
#include "platform/kernel/types.h"
#include "velmar/data/info_packet.h"
#include "velmar/velmar_api.h"

class Matrix;
class MvNames;
class NStringChar;
class NVectorFloat;

enum MergeDir : int32_t {
  MergeSamples = 0,    // new samples below the old ones; variable blocks matched by position
  MergeVariables = 1,  // new variables right of each block's old ones; samples matched by position
};

class VELMAR_API Merging : public InfoPacket {
 public:
  // Splits data column-wise into blocks of nx, nc and ny variables; an empty packet when the
  // counts do not add up to the data's columns. Neither data nor variableNames is kept.
  Merging(Matrix* data, MvNames* sampleNames, MvNames* variableNames, ULONG nx, ULONG nc, ULONG ny,
          MergeDir direction);
  // Blocks over the given stores (shared); names from copies of the name stores, base 1. A name
  // store whose block is absent is ignored.
  Merging(NVectorFloat* x, NVectorFloat* c, NVectorFloat* y, NStringChar* sampleNames, NStringChar* xNames,
          NStringChar* cNames, NStringChar* yNames, MergeDir direction);
  ~Merging() override;
  Merging(const Merging&) = delete;
  Merging& operator=(const Merging&) = delete;

  void Init();

  // Held objects, no reference added; null when absent.
  Matrix* GetMergeXData() const { return x_; }
  Matrix* GetMergeCData() const { return c_; }
  Matrix* GetMergeYData() const { return y_; }
  MvNames* GetSampleNames() const { return sampleNames_; }
  MvNames* GetXVariableNames() const { return xNames_; }
  MvNames* GetCVariableNames() const { return cNames_; }
  MvNames* GetYVariableNames() const { return yNames_; }
  MergeDir GetDirection() const { return direction_; }

  // Rows of the first block present, else the number of sample names.
  ULONG GetSampleCount() const;
  void GetVariableCounts(ULONG& x, ULONG& c, ULONG& y) const;
  void SetOldDataParams(ULONG x, ULONG c, ULONG y, ULONG samples);
  void GetOldDataParams(ULONG& x, ULONG& c, ULONG& y, ULONG& samples) const;
  // The sizes after the merge; outputs unchanged for a direction that is neither.
  void GetNewDataParams(ULONG& x, ULONG& c, ULONG& y, ULONG& samples) const;

 private:
  // A new block of columns first .. first + n - 1 of data, and its names from index from on.
  void Split(Matrix* data, MvNames* names, ULONG first, ULONG n, ULONG from, Matrix*& block, MvNames*& blockNames);
  void Hold(NVectorFloat* store, NStringChar* names, Matrix*& block, MvNames*& blockNames);

  Matrix* x_;
  Matrix* c_;
  Matrix* y_;
  MvNames* sampleNames_;
  MvNames* xNames_;
  MvNames* cNames_;
  MvNames* yNames_;
  MergeDir direction_;
  ULONG oldX_;
  ULONG oldC_;
  ULONG oldY_;
  ULONG oldSamples_;
};
