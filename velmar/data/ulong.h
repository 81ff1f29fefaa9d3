#pragma once
// One unsigned 32-bit number as a value of the data model; it is never archived.
#include "platform/kernel/types.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

class VELMAR_API Ulong : public DataType {
 public:
  Ulong() : Ulong(0) {}
  explicit Ulong(ULONG value) : DataType(DT_Ulong), value_(value) {}
  ~Ulong() override;

  ULONG Get() const { return value_; }
  ULONG* ValuePtr() { return &value_; }

  unsigned char* Archive(ULONG& size) override;
  using DataType::Archive;
  bool Restore(BoundedReader&) override { return true; }
  using DataType::Restore;
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  bool isValid() const override { return true; }

 private:
  ULONG value_;
};
