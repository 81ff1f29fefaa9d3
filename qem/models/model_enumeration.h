#pragma once
// A counted list of models handed to the host: each entry holds a reference on its model.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/containers/buffer.h"

class MvModel;

class QEM_API ModelEnumeration : public Buffer<MvModel*> {
 public:
  ModelEnumeration() = default;
  ~ModelEnumeration() override;
  ModelEnumeration(const ModelEnumeration&) = delete;
  ModelEnumeration& operator=(const ModelEnumeration&) = delete;

  // Appends the model with a reference; answers the new count (the old one when it cannot grow).
  ULONG Add(MvModel* model);
  ULONG GetCount() const { return used_; }
  MvModel* GetModel(ULONG i) { return i < used_ ? (*this)[Begin() + static_cast<INT>(i)] : nullptr; }
  void ReleaseContents();
  bool Invalidate() override;

 private:
  ULONG used_ = 0;
};

// The one empty list of the library's life.
QEM_API ModelEnumeration* qemEmptyModelEnumeration();
