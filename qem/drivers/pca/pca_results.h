#pragma once
// The result object of a PCA run or prediction, over its PCAResTR record. Its archive,
// little-endian and packed:
//   0 total size, 4 included X variables and 8 included samples of the exclusion set when
//   archived (not read back), 12 scaling, 16 rotation type, 20 maximum factors, 24 rotated
//   factors (u8), 25 validation, 29 leave-out (u8), 30 0, 34 Q-threshold flag, 38 chosen factors
//   (u8), 39 marker 0x1FFFF, 43 version 3, 47 calibration-transfer flag, 51 probability
//   threshold (f32), 55 the folder name with its terminating zero (n bytes), 55 + n the BaseRes
//   archive.
#include "platform/kernel/types.h"
#include "qem/algorithms/base_res.h"
#include "qem/qem_api.h"

class PCAResTR;

class QEM_API PCARes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 55;
  static constexpr ULONG kMarker = 0x1FFFF;
  static constexpr ULONG kVersion = 3;

  // Without a record a new one of that kind is made and tagged.
  explicit PCARes(bool prediction = false, PCAResTR* record = nullptr);
  ~PCARes() override;

  // The record when it is a PCA record, else null.
  PCAResTR* GetPCAResTR() const;
  void SetAdjustInfoFlag(bool on);

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // A block shorter than it says, an older layout, a folder name without its end or a base block
  // that does not restore is refused with its text posted; the record is then dropped.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};
