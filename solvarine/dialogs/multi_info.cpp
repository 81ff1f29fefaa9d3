/*
 * Carries a plot's displayable names and their show state to a dialog and takes the user's
 * selection back to the view. SetDataMembersForDlg builds the name list, the mask and an empty
 * selection, all counted from 0; the selection has to be filled before ChangeInfo turns it into
 * the view's own form. ChangeInfo ends by freeing these lists, so SetDataMembersForDlg must run
 * again before another change.
 */
#include "solvarine/dialogs/multi_info.h"

#include <string>
#include <unordered_map>

#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "shared/n_vector_int.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"

namespace {

template <class T>
void release(T*& object) {
  if (object) object->Release();
  // Setting null lets FreeData run repeatedly without a second Release.
  object = nullptr;
}

// The bit at a position counted from the bitmap's first index; clear outside it.
bool bitAt(DataBitmap* bits, ULONG position) {
  // With a base index of 1, position 0 tests bit 1.
  ULONG index = bits->GetBaseIndex() + position;
  return bits->IsBit(index) && bits->TestBit(index);
}

}  // namespace

MultiInfo::MultiInfo(MvPlot* plot) : plot_(plot), xclHandle_(kNoHandle) {
  PlotDescriptor* pd = plot_ ? plot_->GetPlotDescriptor() : nullptr;
  // Without a plot or descriptor view_ stays null, and both SetDataMembersForDlg and ChangeInfo
  // return false.
  if (pd) {
    xclHandle_ = pd->GetExclude();
    view_ = pd->GetViewInfo();
  }
  if (view_) view_->AddRef();
  SetDataMembersForDlg();
}

MultiInfo::~MultiInfo() {
  FreeData();
  release(view_);
}

ULONG MultiInfo::GetCurrentViewID() const { return plot_ ? plot_->GetViewID() : 0; }

bool MultiInfo::SetDataMembersForDlg() {
  FreeData();
  changed_ = false;
  if (!view_) return false;
  if (view_->OriginalData()) {
    avail_ = qemGenDisplayableColNamesForOriginalData(xclHandle_, true, true);
  } else {
    MvNames* axisNames = view_->AxisNamesXGenRef();
    avail_ = qemGenDisplayableColNamesForComputedObjects(axisNames, true, true);
    release(axisNames);
  }
  if (!avail_) return false;
  avail_->AddRef();
  availBase_ = avail_->GetBaseIndex();
  // Position p now means the same in the names and in the mask. FreeData puts the old base back
  // before letting the list go.
  avail_->SetBaseIndex(0);
  readMask();
  selected_ = new MvNames(ULONG{0}, ULONG{0});
  selected_->AddRef();
  return true;
}

void MultiInfo::readMask() {
  ULONG n = avail_->Size();
  mask_ = new DataBitmap(n, false, 0);
  mask_->AddRef();
  if (view_->CompSData()) {
    DataBitmap* traces = view_->TracesShownCompS_GenRef();
    for (ULONG p = 0; traces && p < n; ++p) mask_->SetBit(p, bitAt(traces, p));
    release(traces);
    return;
  }
  NVectorInt* showable = view_->SubplotsShowableIdxMultiP_Ref();
  ULONG entries = showable ? showable->NumElements() : 0;
  // A negative entry marks a hidden subplot and sets its bit.
  for (ULONG p = 0; p < n && p < entries; ++p) mask_->SetBit(p, showable->Get(p) < 0);
}

bool MultiInfo::ChangeInfo() {
  if (!view_ || !avail_ || !mask_ || !selected_) return false;
  // Looked up by text through a map, so a selection of every name stays linear.
  std::unordered_map<std::string, ULONG> position;
  for (ULONG k = 0; k < avail_->Size(); ++k) {
    const char* text = avail_->Ref(k);
    // emplace keeps the first position when a name occurs twice.
    position.emplace(text ? text : "", k);
  }
  ULONG n = mask_->NumBits();
  // Bits start set and each selected name clears its own, so an empty selection hides every
  // subplot.
  DataBitmap* shown = new DataBitmap(n, true, 0);
  shown->AddRef();
  for (ULONG k = 0; k < selected_->Size(); ++k) {
    const char* text = selected_->Ref(selected_->GetBaseIndex() + k);
    auto found = position.find(text ? text : "");
    if (found != position.end()) shown->ClearBit(found->second);
  }
  if (view_->CompSData()) {
    // The view's bitmap counts from 1, so position 0 becomes bit 1 before it is shared.
    shown->SetBaseIndex(1);
    view_->TracesShownCompS_ShareContents(shown);
  } else if (NVectorInt* showable = view_->SubplotsShowableIdxMultiP_Ref()) {
    for (ULONG p = 0; p < n && p < showable->NumElements(); ++p) {
      int32_t entry = showable->Get(p);
      bool hidden = shown->TestBit(p);
      // The sign alone carries the state: hiding turns 3 into -3, and showing turns it back. An
      // entry of 0 is left alone.
      if ((!hidden && entry < 0) || (hidden && entry > 0)) {
        showable->Set(-entry, p);
        changed_ = true;
      }
    }
    view_->SubplotsShowableIdxMultiP_Share(showable);
  }
  release(shown);
  FreeData();
  return true;
}

void MultiInfo::FreeData() {
  if (avail_) {
    avail_->RemoveTabTags();
    avail_->SetBaseIndex(availBase_);
  }
  release(avail_);
  release(mask_);
  release(selected_);
}
