#pragma once
// One unsigned 32-bit value; never archived, and refuses any block offered to it.
#include "velmar/data/data_type.h"

class VELMAR_API ScoreContribution : public DataType {
 public:
  ScoreContribution() : DataType(DT_ScoreContribution), value_(0) {}
  explicit ScoreContribution(UINT value) : DataType(DT_ScoreContribution), value_(value) {}

  unsigned char* Archive(ULONG& size) override;
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;

  ULONG* ValuePtr() { return &value_; }

 private:
  ULONG value_;
};
