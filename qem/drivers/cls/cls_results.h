#pragma once
// The result objects of CLS: the whole result set over its CLSResTR record, and the result of one
// Y variable over its CLSSubResTR record.
// CLSSETRes archive, little-endian: 0 total size, 4 included X variables, 8 included samples (of
// the result's exclusion set when archived), 12 components, 16 validation u16, 18 leave-out u16,
// 20 probability threshold f32, 24 chosen setting f32, 28 0, 32 0x1FFFF, 36 2, 40 calibration
// transfer, 44 the folder name with its terminating zero (n bytes), 44 + n the BaseRes archive.
// CLSRes archive: 0 total size, 4 sub-result index, 8 0, 12 the BaseRes archive.
#include "platform/kernel/types.h"
#include "qem/algorithms/base_res.h"
#include "qem/qem_api.h"

class CLSResTR;
class CLSSubResTR;
class MvName;

class QEM_API CLSSETRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 44;
  static constexpr ULONG kMarker = 0x1FFFF;

  // Without a record a new one is made with the prediction flag and tagged.
  explicit CLSSETRes(bool prediction = false, CLSResTR* record = nullptr);
  ~CLSSETRes() override;

  // The record when it is a CLS record, else null.
  CLSResTR* GetResTR() const;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // A refused block (short, a folder name without its zero, a refused base) posts
  // "CLSRes BaseRes Restore failure." and the record is dropped.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};

class QEM_API CLSRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 12;

  explicit CLSRes(bool prediction = false, CLSSubResTR* record = nullptr);
  ~CLSRes() override;

  // The record when it is a CLS sub-result record, else null.
  CLSSubResTR* GetResTR() const;
  // A new name with one reference for the caller; null without a record or a name.
  MvName* GenYVarName() const;
  // The record keeps the store behind the name and its entry; null clears it.
  void SetYVarName(MvName* name);

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};
