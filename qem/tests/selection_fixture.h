#pragma once
// A table workspace with the selection sets and their receptor subscribed after the exclusion
// sets' (the delivery order does not matter to them), and helpers to read bitmaps.
#include <vector>

#include "qem/tests/table_fixture.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "velmar/containers/data_bitmap.h"

namespace qemtest {

// The selection sets and their receptor, subscribed to the workspace's hub; and their end.
inline void StartSelections() {
  LibraryState& s = qemLibraryState();
  s.selections = new SelectionSetManager;
  s.selections->AddRef();
  s.selectionReceptor = new SSMReceptor(s.selections);
  s.selectionReceptor->AddRef();
  s.selectionReceptor->Subscribe(s.hub);
}
inline void EndSelections() {
  LibraryState& s = qemLibraryState();
  s.selectionReceptor->Release();
  s.selectionReceptor = nullptr;
  s.selections->Release();
  s.selections = nullptr;
}

class SelectionFixture : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    StartSelections();
  }
  void TearDown() override {
    EndSelections();
    TableFixture::TearDown();
  }
  SelectionSetManager* selections() const { return qemLibraryState().selections; }
  // A base-0 bitmap of n bits with those 0-based positions set.
  static DataBitmap* bitmap(ULONG n, std::vector<ULONG> set) {
    DataBitmap* b = new DataBitmap(n, false, 0);
    for (ULONG p : set) b->SetBit(p, true);
    return b;
  }
  // The bits of a bitmap from its base index on, as 0 and 1; releases a bitmap nobody holds.
  static std::vector<int> read(DataType* data) {
    DataBitmap* b = dynamic_cast<DataBitmap*>(data);
    std::vector<int> out;
    for (ULONG k = 0; b && k < b->NumBits(); ++k) out.push_back(b->TestBit(b->GetBaseIndex() + k) ? 1 : 0);
    if (data) data->Shake();
    return out;
  }
};

}  // namespace qemtest
