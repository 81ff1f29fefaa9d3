#pragma once
// The result set of a hierarchical cluster analysis, over its HCAResTR record. Its archive:
//   0 total size, 4 0, 8 scaling, 12 distance, 16 linkage method, 20 samples flag (0/1),
//   24 0, 28 0, 32 the folder name with its terminating zero (n bytes), 32 + n the BaseRes
//   archive.
#include "platform/kernel/types.h"
#include "qem/algorithms/base_res.h"
#include "qem/qem_api.h"

class HCAResTR;

class QEM_API HCARes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 32;

  // Without a record a new one is made and tagged.
  explicit HCARes(HCAResTR* record = nullptr);
  ~HCARes() override;

  // The record when it is an HCA record, else null.
  HCAResTR* GetAlgResTR() const;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // The four fields, the folder name and the base are applied only when the whole block is
  // sound; a refused block is declared and leaves the record as it was.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};
