/*
 * Holds one counted reference to a data object, which may be null, from construction until
 * replacement or destruction.
 */
#include "qem/views/mv_selection.h"

#include "velmar/data/data_type.h"

MvSelection::MvSelection(DataType* data, const char* name) : data_(data) {
  SetName(name);
  if (data_) data_->AddRef();
}

MvSelection::~MvSelection() {
  if (data_) data_->Release();
}

void MvSelection::SetSelection(DataType* data) {
  if (data) data->AddRef();
  if (data_) data_->Release();
  data_ = data;
}
