#pragma once
// The settings of one view of a plot; what the workspace reads of them is whether the view shows
// the original data table.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class QEM_API ViewInfo : public RefClass {
 public:
  explicit ViewInfo(ULONG kind) : kind_(kind), originalData_(false) {}
  ULONG GetKind() const { return kind_; }
  bool OriginalData() const { return originalData_; }
  void SetOriginalData(bool shows) { originalData_ = shows; }

 private:
  ULONG kind_;
  bool originalData_;
};
