#pragma once
// The result objects of the factor regressions (PCR, PLS, PLS-DA): a result set over one of their
// set records, and the result of one Y over its sub-result record.
// CALIBRes archive: a 43-byte head (0 total size, 4 Y index, 8 chosen setting u8, 9..18 reserved
// zeros, 19 class size, 23 scaling, 27 Y mean, 31 Y norm, 35 Y minimum, 39 Y maximum) and the
// BaseRes archive.
// CALIBSETRes archive (version 5): 0 total size, 4 Ys, 8 scaling, 12 validation, 16 leave-out,
// 20 factors, 24 total sum of squares f64, 32 class variable for the Ys, 36 marker 0x1FFFF,
// 40 version, 44 calibration transfer, 48 probability threshold, 52 included X variables and
// 56 included samples of the exclusion set (written for other readers, not read back), 60 OSC
// components, 64 OSC tolerance, 68 the folder name with its terminating zero, then the BaseRes
// archive.
#include "qem/algorithms/base_res.h"

class CalibResTR;
class CalibSubResTR;
class PCRResTR;
class PLSResTR;
class PLSDAResTR;

class QEM_API CALIBRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 43;

  // Without a record a new sub-result record is made with the flag.
  explicit CALIBRes(bool prediction = false, CalibSubResTR* record = nullptr);

  void YName_Share(MvName* name);
  MvName* YName_GenRef() const;
  // The record when it is a sub-result record, else null.
  CalibSubResTR* GetAlgResTR() const;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};

class QEM_API CALIBSETRes : public BaseRes {
 public:
  static constexpr ULONG kMarker = 0x1FFFF;
  static constexpr ULONG kVersion = 5;
  static constexpr ULONG kHeadBytes = 68;

  explicit CALIBSETRes(CalibResTR* record = nullptr);

  void ClassVarName_Share(MvName* name);
  MvName* ClassVarName_GenRef() const;
  void CalibTransfer_Set(bool on);
  // The record when it is a PCR, PLS or PLS-DA set record, else null.
  CalibResTR* GetAlgResTR() const;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};

class QEM_API PCRRes : public CALIBSETRes {
 public:
  explicit PCRRes(bool prediction = false, PCRResTR* record = nullptr);
  ~PCRRes() override;
};

class QEM_API PLSRes : public CALIBSETRes {
 public:
  explicit PLSRes(bool prediction = false, PLSResTR* record = nullptr);
  ~PLSRes() override;
};

class QEM_API PLSDARes : public CALIBSETRes {
 public:
  explicit PLSDARes(bool prediction = false, PLSDAResTR* record = nullptr);
  ~PLSDARes() override;
};
