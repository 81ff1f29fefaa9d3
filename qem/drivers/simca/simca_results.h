#pragma once
// The result objects of a SIMCA run or prediction: the result set over its SIMResTR record and
// the result of one class over its SIMSubResTR record.
// SIMSETRes archive: 0 total size, 4 calibration transfer, 8 classes, 12 included X variables and
// 28 included samples of the exclusion set (for other readers, not read back), 16 scope,
// 20 preprocessing, 24 validation, 32 maximum factors u8, 33 class variable index, 37 probability
// threshold f32, 41 the folder name with its terminating zero, then the BaseRes archive.
// SIMRes archive: 0 total size, 4 class index, 8 class value f32, 12 class size, 16 0, 20 the
// maximum-factors byte of the set archived last u8, 21 chosen factor count u8, 22 0, 23 class
// variance f64, 31 2, 35 preprocessing, then the BaseRes archive.
#include "qem/algorithms/base_res.h"

class MvName;
class SIMResTR;
class SIMSubResTR;

class QEM_API SIMSETRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 41;

  // Without a record a new one is made with the prediction flag.
  explicit SIMSETRes(SIMResTR* record = nullptr, bool prediction = false);

  // The record when it is a SIMCA set record, else null.
  SIMResTR* GetAlgResTR() const;
  // A new name of the class variable kept in the record (one reference for the caller); null
  // without a record or a name.
  MvName* GenClassVarName() const;
  // The record keeps the name's store; none clears it.
  void SetClassVarName(MvName* name);

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // Refuses a block shorter than its head or than it says, or a folder name without its end
  // (declared); a base block that does not restore posts its failure. Either way the record is
  // withdrawn. The fields are set only from a sound block.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};

class QEM_API SIMRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 39;

  // A sub-model result; without a record a new one is made with the prediction flag.
  explicit SIMRes(SIMSubResTR* record = nullptr, bool prediction = false);

  SIMSubResTR* GetAlgResTR() const;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};

// The maximum-factors byte of the result set archived last in this process (0 before any); each
// class result archived afterwards carries it.
QEM_API BYTE SimcaArchivedMaxFactors();
