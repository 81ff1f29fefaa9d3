// The dendrogram's sample selection, mirrored from the workspace's stored selection, and the
// change notices of the data and the selection behind the view.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/views/dendrogram.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "platform/user/window.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"

namespace {
template <class T>
void hold(T*& slot, T* value) {
  // The new object gains its reference before the old one loses its own, so passing the object
  // already held cannot destroy it. Either side may be null.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}
}  // namespace

// Writes the flags from selBase_ on, the base readStoredSelection took from the stored bitmap, so
// a selection goes back under the numbering it came with. The broadcast follows the store so that
// listeners read the new bits.
void Dendrogram::StoreSelection() {
  if (!selName_ || !selName_->Text()) return;
  const ULONG n = LeafCount();
  DataBitmap* bits = new DataBitmap(n, false, selBase_);
  bits->AddRef();
  for (ULONG i = 0; i < n; ++i) bits->SetBit(selBase_ + i, selected_[i]);
  qemSELSet(descriptor_ ? descriptor_->GetExclude() : 0, selName_->Text(), bits, nullptr);
  bits->Release();
  BroadcastPacket packet;
  packet.SetText(selName_->Text());
  qemCSMBroadcast("SelChange", &packet);
}

// Replaces the flags and the base together and reports whether either differed, which lets
// SelChange skip needless repaints.
bool Dendrogram::readStoredSelection() {
  const ULONG n = LeafCount();
  std::vector<bool> bits(n, false);
  ULONG base = 1;
  if (selName_ && selName_->Text()) {
    DataType* got = qemSELGet(descriptor_ ? descriptor_->GetExclude() : 0, selName_->Text(), nullptr);
    if (got) got->AddRef();
    // A name with nothing stored reads as no leaf selected.
    if (auto* stored = dynamic_cast<DataBitmap*>(got)) {
      base = stored->GetBaseIndex();
      // A shorter stored bitmap leaves the remaining leaves unselected.
      for (ULONG i = 0; i < n && i < stored->NumBits(); ++i) bits[i] = stored->TestBit(base + i);
    }
    if (got) got->Release();
  }
  bool changed = bits != selected_ || base != selBase_;
  selected_ = bits;
  selBase_ = base;
  return changed;
}

void Dendrogram::SetSelectionName(MvName* name) {
  hold(selName_, name);
  readStoredSelection();
}

void Dendrogram::SetInvalidateID(InvID* ids) { hold(invId_, ids); }

// Returns 1 only when the name matched an invalidation ID and the data was invalidated; a changed
// selection repaints but still returns 0.
int Dendrogram::SelChange(const char* name, HWND window) {
  if (!name) return 0;
  if (invId_ && invId_->GetNames()) {
    MvName probe(name, 0);
    if (invId_->FindID(&probe)) {
      qemDSMInvalidateData(invId_->GetHandle());
      if (window) InvalidateRect(window, &zoomPane_, FALSE);
      return 1;
    }
  }
  // The stored selection is read before the window is tested, so the flags stay current even
  // without a window.
  if (selName_ && selName_->Text() && std::strcmp(selName_->Text(), name) == 0 && readStoredSelection() && window)
    InvalidateRect(window, &zoomPane_, FALSE);
  return 0;
}
