#pragma once
// The result set of an ALS curve resolution, over its ALSResTR record. Its archive:
//   0 total size, 4 included X variables, 8 included samples (of the result's exclusion set, or
//   all when it is gone; not read back), 12 scaling, 16 the maximum sources, 20 the chosen
//   sources, 24 unimodality of amounts, 28 of profiles, 32 non-negativity of amounts, 36 of
//   profiles, 40 closure, 44 initial-estimates source, 48 maximum iterations, 52 iterations,
//   56 tolerance (float), 60 convergence (float), 64 the folder name with its terminating zero
//   (n bytes), 64 + n the BaseRes archive.
#include "platform/kernel/types.h"
#include "qem/algorithms/base_res.h"
#include "qem/qem_api.h"

class ALSResTR;

class QEM_API ALSRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 64;

  // Without a record a new one is made for a run or a prediction and tagged.
  explicit ALSRes(bool prediction = false, ALSResTR* record = nullptr);
  ~ALSRes() override;

  // The record when it is an ALS record, else null.
  ALSResTR* GetAlgResTR() const;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // A block shorter than its head or with an unterminated folder name is declared and leaves the
  // record as it was; a base that cannot be restored withdraws the record ("ALSRes BaseRes
  // Restore failure." in the log), and the result is then no longer valid.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};
