/*
 * Keeps its own copy of a float and hands out a pointer through which callers change it in place.
 */
#pragma once
// One float value; never archived.
#include "velmar/data/data_type.h"

class VELMAR_API Scalar : public DataType {
 public:
  Scalar() : DataType(DT_Scalar), value_(0) {}
  explicit Scalar(float& value) : DataType(DT_Scalar), value_(value) {}

  unsigned char* Archive(ULONG& size) override;

  float* ValuePtr() { return &value_; }

 private:
  float value_;
};
