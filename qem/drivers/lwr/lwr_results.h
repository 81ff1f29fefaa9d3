#pragma once
// The result set of an LWR run or prediction, over its LWRResTR record, with the name of its one
// Y variable (kept in memory only; set again on reload). Its archive, little-endian:
//   0 total size, 4 included X variables, 8 included samples (of the result's exclusion set when
//   archived), 12 scaling, 16 factors, 20 neighbours, 24 local regression id, 28 0, 32 the folder
//   name with its terminating zero (n bytes), 32 + n the BaseRes archive.
#include "platform/kernel/types.h"
#include "qem/algorithms/base_res.h"
#include "qem/qem_api.h"

class LWRResTR;
class MvName;

class QEM_API LWRRes : public BaseRes {
 public:
  static constexpr ULONG kHeadBytes = 32;

  // Without a record a new one is made with the prediction flag and tagged.
  explicit LWRRes(bool prediction = false, LWRResTR* record = nullptr);
  ~LWRRes() override;

  // The record when it is an LWR record, else null.
  LWRResTR* GetResTR() const;

  // The name gets a reference, the old one is released; null clears it.
  void SetYVarName(MvName* name);
  MvName* GetYVarName() const { return yName_; }

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // A refused block (short, a folder name without its zero, a refused base) posts
  // "LWRRes BaseRes Restore failure." and the record is dropped.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;

 private:
  bool Refuse(const char* why);

  MvName* yName_ = nullptr;
};
