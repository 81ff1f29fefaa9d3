// Keeping the other charts of the same data in step with the grid: the "SelChange" the grid sends
// after each change it makes, what it does with one another chart sent, and the class column
// that the selection activates.
#include <algorithm>
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/table/data_edit_view.h"
#include "qem/table/data_table.h"
#include "qem/table/info_bar.h"
#include "qem/charts/mv_plot.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/rule_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace {

constexpr ULONG kTableViewId = 6;
// Travels as packet text in the same broadcast as data names, so both receivers compare against it
// to skip steps meant for changed data.
constexpr const char* kClassActivated = "ClassVarActivated";

const char* textOf(MvName* name) { return name && name->Text() ? name->Text() : nullptr; }

// A missing name equals nothing, not even another missing one: null on either side gives false.
bool same(MvName* name, const char* text) { return textOf(name) && text && std::strcmp(textOf(name), text) == 0; }

MvDC* dcOf(ViewVerbInfo* info) { return info ? info->GetMvDC() : nullptr; }

}  // namespace

// Sends one broadcast per name of the grid's data, skipping null entries. With no id or no names,
// nothing is sent.
void DataTable::AnnounceChange() {
  MvNames* names = invId_ ? invId_->GetNames() : nullptr;
  if (!names) return;
  for (ULONG k = 0; k < names->Size(); ++k) {
    // Indices start at the list's own base: with a base of 1 and three names, the loop reads 1, 2
    // and 3.
    const char* name = names->Ref(names->GetBaseIndex() + k);
    if (!name) continue;
    BroadcastPacket packet;
    packet.SetText(name);
    // Raised just round the call, so that ReceiveSelChange ignores this grid's own message if it
    // arrives while the broadcast is running.
    ownBroadcast_ = true;
    qemCSMBroadcast("SelChange", &packet);
    ownBroadcast_ = false;
  }
}

void DataTable::RefreshAfterEdit() {
  if (ViewSetManager* views = qemVSMGetSetManager()) {
    const ULONG xcl = plot_ ? plot_->GetExclude() : 0;
    ViewInfo* view = plot_ ? plot_->GetViewInfo() : nullptr;
    views->UpdateViewSelectionGadgets(xcl, view, kTableViewId);
    views->UpdateViewSelectionMenuItems(xcl, view, kTableViewId);
  }
  qemUpdateMenuStates();
  SetDataChanged(true);
}

void DataTable::NoteValueEntered() {
  AnnounceChange();
  RefreshAfterEdit();
}

void DataTable::NoteNameEntered(ULONG row, ULONG column) {
  // This RECT holds cells, not pixels, with columns in x and rows in y: row 3, column 5 becomes
  // {5, 3, 5, 3}.
  const RECT one{static_cast<LONG>(column), static_cast<LONG>(row), static_cast<LONG>(column), static_cast<LONG>(row)};
  qemFindAlgResInvalidatedByNameEdit(one, true);
  AnnounceChange();
  RefreshAfterEdit();
}

// Works from the current selection bitmaps, so call it while colSel_ and rowSel_ still describe
// the cells concerned. The dependent results are dealt with before other charts hear of the
// change.
void DataTable::NoteExclusionChange() {
  qemFindAlgResInvalidatedByExclude(plot_ ? plot_->GetExclude() : 0, colSel_, rowSel_, true);
  AnnounceChange();
}

void DataTable::NoteInclusionChange() {
  qemFindAlgResInvalidatedByInclude(plot_ ? plot_->GetExclude() : 0, colSel_, rowSel_, true);
  AnnounceChange();
}

// Returns true when the packet names the grid's own data, which tells the view to bind again.
// Selection names are handled completely in here and give false, as do own broadcasts and packets
// without text.
bool DataTable::ReceiveSelChange(BroadcastPacket* packet, MvDC* dc) {
  if (ownBroadcast_) return false;
  const char* text = packet ? textOf(packet->GetText()) : nullptr;
  if (!text) return false;
  // The window of the caller's DC comes first, then the edit bar's. With neither, the state is
  // still updated but no repaint is requested.
  HWND window = dc && dc->GetHWND() ? dc->GetHWND() : editBar_ ? editBar_->GetWindow() : 0;
  auto invalidate = [&] {
    if (window) InvalidateRect(window, &rect_, FALSE);
  };
  if (invId_ && invId_->FindID(packet->GetText())) {
    if (std::strcmp(text, kClassActivated) != 0) {
      qemDSMInvalidateData(invId_->GetHandle());
      invalidate();
    }
    return true;
  }
  // Takes over a row or column selection sent by name, provided the name is the one this grid uses
  // and it unmarshals to a bitmap. The set is copied through the row or column map into a bitmap
  // of the grid's own size.
  auto take = [&](bool columns) {
    MvName* name = columns ? colSelName_ : rowSelName_;
    auto* set = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(text));
    if (!same(name, text) || !set) return;
    DataBitmap*& mine = columns ? colSel_ : rowSel_;
    auto* fresh = new DataBitmap(columns ? data_.GetCols() : data_.GetRows(), false, 1);
    fresh->AddRef();
    CopyThroughMap(fresh, columns ? colMap_ : rowMap_, set);
    // An equal selection leaves ranges, cursor and screen alone. Otherwise the old bitmap is
    // released and the member takes its own reference, separate from the local one dropped at the
    // end.
    if (!fresh->IsEqual(mine)) {
      ranges_->Clear();
      mine->Release();
      mine = fresh;
      mine->AddRef();
      if (!(columns ? ColumnRangesFromBitmap(mine) : RowRangesFromBitmap(mine))) SelectAllQuiet();
      if (!ranges_->FirstListNode()) SetCursor(nullptr, cursorRow_, cursorCol_);
      recountSelection();
      invalidate();
    }
    fresh->Release();
  };
  take(false);
  take(true);
  return false;
}

// Class columns follow the independent variables, and columns count from 1. With 3 independent and
// 2 class variables, columns 4 and 5 are tested and give 1 or 2; 0 means none is selected.
ULONG DataTable::FirstSelectedClass() const {
  const ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars();
  for (ULONG i = 1; i <= c; ++i)
    if (IsColumnSelected(x + i)) return i;
  return 0;
}

bool DataTable::CanActivateClass() const { return FirstSelectedClass() != 0; }

void DataTable::RedrawSelection(MvDC& dc) {
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const auto* r = static_cast<const TableRange*>(n->Content());
    // Negative bounds are raised to 0 before the cast, since -1 as a ULONG would become a huge
    // index.
    InvalidateRange(dc, ULONG(std::max(r->firstCol, 0)), ULONG(std::max(r->firstRow, 0)), ULONG(std::max(r->lastCol, 0)),
                    ULONG(std::max(r->lastRow, 0)));
  }
  DrawCursor(dc);
}

void DataEditView::ReceiveSelChange(ViewVerbInfo* info) {
  BroadcastPacket* packet = info ? info->GetBroadcast() : nullptr;
  // A true result also guarantees a packet with text, so packet is used below without another null
  // test.
  if (!grid_ || !grid_->ReceiveSelChange(packet, dcOf(info))) return;
  SetPlotData();
  ViewInfo* view = ViewInfoRef();
  MvName* name = packet->GetText();
  if (view && !same(name, kClassActivated) && view->NamesXModAllowed()) {
    DataType* selection = qemSELGet(exclusion(), textOf(name), GetSampleMap());
    if (Ulong* count = dynamic_cast<Ulong*>(selection)) {
      // This reference is owned here and released after the names are shared back to the view.
      MvNames* names = view->AxisNamesXGenRef();
      TagAxisName(names, name, count->Get());
      view->AxisNamesXShareContents(names);
      if (names) names->Release();
    }
    if (selection) selection->Shake();
  }
  // Bound again as the first binding did, now with the component-data flag.
  MvNames* xNames = view ? view->AxisNamesXGenRef() : nullptr;
  MvNames* yNames = view ? view->AxisNamesYGenRef() : nullptr;
  const bool original = view && view->OriginalData();
  const ULONG h = exclusion();
  // The selection bitmaps are passed only for original data; other data is bound with null for
  // both. The name references taken above are released only after this call.
  grid_->SetData(data_, xNames, yNames, static_cast<LabelNamesType>(view ? view->NamesTypeX() : 0),
                 static_cast<LabelNamesType>(view ? view->NamesTypeY() : 0), original ? qemXSMColBitmap(h) : nullptr,
                 original ? qemXSMRowBitmap(h) : nullptr, original, view && view->CompSData());
  if (xNames) xNames->Release();
  if (yNames) yNames->Release();
  if (view) view->SelectionsChangedMark(true);
}

void DataEditView::ActivateClass(MvDC* dc) {
  if (!grid_) return;
  // Class numbers start at 1, so 0 skips the activation, yet the cursor is still refreshed.
  if (ULONG first = grid_->FirstSelectedClass()) {
    qemACActivate(first);
    if (qemACGet()) {
      qemUpdateMenuStates();
      // Set after the general menu update, so that update cannot override it.
      EnableMenuItem("NoClass", 1);
    }
  }
  RefreshCursor(dc);
}
