#pragma once
// One named selection of the workspace: a name and the data object it holds, counted.
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class DataType;

class QEM_API MvSelection : public Element {
 public:
  // Takes a reference on the data.
  MvSelection(DataType* data, const char* name);
  ~MvSelection() override;
  MvSelection(const MvSelection&) = delete;
  MvSelection& operator=(const MvSelection&) = delete;

  DataType* GetSelection() const { return data_; }
  // Takes a reference on the new data before dropping the old, so the same object may be given.
  void SetSelection(DataType* data);

 private:
  DataType* data_;
};
