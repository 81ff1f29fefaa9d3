#pragma once
// The result set of a KNN run or prediction, over its KNNResTR record, with the predicted
// class-variable name of a prediction (kept in memory only). Its archive, little-endian:
//   0 total size, 4 included X variables, 8 included samples (of the result's exclusion set
//   when archived), 12 classes, 16 maximum neighbours, 20 chosen neighbours, 24 calibration
//   transfer, 28 scaling, 32 class-variable index, 36 0, 40 the folder name with its
//   terminating zero (n bytes), 40 + n the BaseRes archive.
#include "platform/kernel/types.h"
#include "qem/algorithms/base_res.h"
#include "qem/qem_api.h"

class KNNResTR;
class MvName;

class QEM_API KNNRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 40;

  // Without a record a new one is made with the prediction flag and tagged.
  explicit KNNRes(bool prediction = false, KNNResTR* record = nullptr);
  ~KNNRes() override;

  // The record when it is a KNN record, else null.
  KNNResTR* GetAlgResTR() const;

  // Null clears it; the name gets a reference, the old one is released.
  void SetPdtCVarName(MvName* name);
  MvName* GetPdtCVarName() const { return pdtCVarName_; }

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // A refused block (short, a folder name without its zero, a refused base) is declared with
  // "KNNRes BaseRes Restore failure." and the record is dropped.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;

 private:
  bool Refuse(const char* why);

  MvName* pdtCVarName_ = nullptr;
};
