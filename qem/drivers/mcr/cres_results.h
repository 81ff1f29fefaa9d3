#pragma once
// The result set of an MCR run or prediction, over its MCRResTR record. Its archive,
// little-endian: 0 total size, 4 included X variables, 8 included samples (of the result's
// exclusion set when archived, every one when it is gone), 12 scaling, 16 number of sources,
// 20 number of solution positions, 24 chosen position, 28 the folder name with its terminating
// zero (n bytes), 28 + n the BaseRes archive.
#include "platform/kernel/types.h"
#include "qem/algorithms/base_res.h"
#include "qem/qem_api.h"

class MCRResTR;

class QEM_API CRESRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 28;

  // Without a record a new one is made with the prediction flag and tagged.
  explicit CRESRes(bool prediction = false, MCRResTR* record = nullptr);
  ~CRESRes() override;

  // The record when it is an MCR record, else null.
  MCRResTR* GetAlgResTR() const;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // A refused block (short, a folder name without its zero, a refused base) is declared with
  // "CResRes BaseRes Restore failure." and the record is dropped.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;

 private:
  bool Refuse(const char* why);
};
