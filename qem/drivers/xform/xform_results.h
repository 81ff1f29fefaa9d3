#pragma once
// The result object of a transform run: a result set around one transform result record.
// Archive: 0 total size, 4 included X variables and 8 included samples of the result's exclusion
// set at archive time (for other readers; not read back), 12 the folder name with its
// terminating zero (no bytes at all when the name is empty), then the BaseRes archive.
#include "qem/algorithms/base_res.h"

class XfmResTR;

class QEM_API XFormAlgRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 12;

  // Without a record a new one is made and tagged.
  explicit XFormAlgRes(XfmResTR* record = nullptr);
  ~XFormAlgRes() override;

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // Refuses a block shorter than its head, a folder name without its end, or a base block that
  // does not restore; the record is then dropped.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
};

// The included X variables and samples of an exclusion set; false, with the whole table's
// counts, when the set is gone.
QEM_API bool IncludedCountsOf(ULONG hXcl, ULONG& xVars, ULONG& samples);
